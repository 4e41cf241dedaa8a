# Helpers shared by every folder of the build.

# korv_include_root(TARGET PREFIX)
#
# Gives TARGET an include root of its own, a folder in the build holding one
# link, PREFIX -> the current source folder. "PREFIX/x.h" is then found by
# TARGET and by the targets that link it, and by nothing else, so an include
# always shows a real dependency and an include of a library that a target
# does not link (an upward one) fails to compile.
function(korv_include_root target prefix)
  set(root ${CMAKE_BINARY_DIR}/include-roots/${target})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${prefix} SYMBOLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
