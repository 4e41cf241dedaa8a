# What every build of the game's libraries needs (the game's own and the fuzz
# build), and helpers shared by every folder of the build.

# The system libraries they link, and the font the game draws its texts with.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2 SDL2_mixer SDL2_image SDL2_ttf)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
find_file(KORVANTHE_FONT_FILE ipag.ttf
  PATHS /usr/share/fonts/opentype/ipafont-gothic /usr/share/fonts/truetype/fonts-japanese-gothic
  NO_DEFAULT_PATH REQUIRED)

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

# korv_content(OUTPUT FILE TOOL TOOL [ARGS arg...] [DEPENDS file...])
#
# Declares one file of the game's content, FILE relative to the build's bin
# folder (data/x.png, wav/01.wav), with the tool that makes it and what it is
# made from. A full path as FILE declares a file on the way that the game
# does not read (a WAV rendered from MIDI before it is encoded as MP3); put it
# under CMAKE_CURRENT_BINARY_DIR. TOOL is a target of this build (korvanthe-contentgen,
# korvanthe-chart), a program found on the PATH (abc2midi, fluidsynth,
# lame), or a program's full path (${CMAKE_COMMAND}). In ARGS, @OUTPUT@
# stands for the output's full path. DEPENDS names the sources, relative to
# the current source folder, or any full path (such as another output). The file is written straight into the bin folder,
# beside the programs; korv_content_layout() makes the target that builds
# every declared file, so call it once, after the last korv_content.
function(korv_content)
  cmake_parse_arguments(C "" "OUTPUT;TOOL" "ARGS;DEPENDS" ${ARGN})
  if(NOT C_OUTPUT OR NOT C_TOOL)
    message(FATAL_ERROR "korv_content needs OUTPUT and TOOL")
  endif()
  get_filename_component(out "${C_OUTPUT}" ABSOLUTE BASE_DIR ${KORVANTHE_BIN_DIR})
  if(TARGET ${C_TOOL})
    set(command $<TARGET_FILE:${C_TOOL}>)
    set(tool_depends ${C_TOOL})
  elseif(IS_ABSOLUTE "${C_TOOL}")
    set(command ${C_TOOL})
    set(tool_depends)
  else()
    find_program(KORVANTHE_TOOL_${C_TOOL} ${C_TOOL} REQUIRED)
    set(command ${KORVANTHE_TOOL_${C_TOOL}})
    set(tool_depends ${KORVANTHE_TOOL_${C_TOOL}})
  endif()
  # The tool writes a file of its own beside the output, which then replaces
  # the output in one rename: a test or a game reading the bin folder while a
  # build runs beside it never meets a half-written file. The name keeps the
  # extension, from which some tools take the format.
  get_filename_component(folder ${out} DIRECTORY)
  get_filename_component(name ${out} NAME)
  set(partial "${folder}/.partial-${name}")
  list(TRANSFORM C_ARGS REPLACE "@OUTPUT@" "${partial}")
  set(depends)
  foreach(d IN LISTS C_DEPENDS)
    get_filename_component(d "${d}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND depends "${d}")
  endforeach()
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${command} ${C_ARGS}
    COMMAND ${CMAKE_COMMAND} -E rename ${partial} ${out}
    DEPENDS ${tool_depends} ${depends}
    COMMENT "Making ${C_OUTPUT}"
    VERBATIM)
  set_property(DIRECTORY APPEND PROPERTY KORVANTHE_CONTENT_OUTPUTS ${out})
endfunction()

# korv_content_layout()
#
# The target korvanthe_layout, which builds every file that korv_content
# declared in this folder. Every program of the game and every test depends
# on it, so data/ and wav/ are in place beside them. The files the game reads
# (those in the bin folder) are installed into share/games/lumo-korvanthe/,
# by name: a save file or a lock that a run left in the build's data folder
# never goes into a package. Their names, one a line, go to
# KORVANTHE_CONTENT_LIST for the package's tests.
function(korv_content_layout)
  get_property(outputs DIRECTORY PROPERTY KORVANTHE_CONTENT_OUTPUTS)
  add_custom_target(korvanthe_layout ALL DEPENDS ${outputs})
  set(names)
  foreach(out IN LISTS outputs)
    string(FIND "${out}" "${KORVANTHE_BIN_DIR}/" at)
    if(at EQUAL 0)
      file(RELATIVE_PATH relative ${KORVANTHE_BIN_DIR} ${out})
      get_filename_component(folder ${relative} DIRECTORY)
      install(FILES ${out} DESTINATION share/games/lumo-korvanthe/${folder})
      list(APPEND names ${relative})
    endif()
  endforeach()
  list(SORT names)
  list(JOIN names "\n" text)
  set(KORVANTHE_CONTENT_LIST ${CMAKE_BINARY_DIR}/content-files.txt CACHE INTERNAL
      "The game's content files, relative to the bin folder")
  file(WRITE ${KORVANTHE_CONTENT_LIST} "${text}\n")
endfunction()
