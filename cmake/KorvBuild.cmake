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

# korv_test(NAME SOURCES... LIBS lib... [ONE_TEST] [TIMEOUT s])
#
# Builds one GoogleTest binary linked with the libraries it tests and the
# shared test support, and registers its tests with CTest, each on its own
# (ONE_TEST: the whole binary as one test, for tests that share an expensive
# start, such as the soundfont). Tests run with SDL's dummy drivers; they find
# the build's programs and content, and the shared test files, through
# tests/support.
function(korv_test name)
  cmake_parse_arguments(T "ONE_TEST" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} korv_test_support GTest::gtest GTest::gtest_main
                        GTest::gmock)
  target_compile_definitions(${name} PRIVATE KORVANTHE_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  add_dependencies(${name} korvanthe_layout korvanthe-sim)
  set(environment "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
  if(T_ONE_TEST)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
    if(T_TIMEOUT)
      set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
    endif()
  else()
    gtest_discover_tests(${name} PROPERTIES ENVIRONMENT "${environment}")
  endif()
endfunction()
