# The song manifest, content/songs.csv, as the build reads it: the one place
# where each song of the built-in table is written down. The game's table
# (src/songs), the music, the charts and the pictures (content/) are all made
# from it. The format is described in tools/chartgen/manifest.h, whose
# reader the tools and the tests share; this is the build's reader of the
# same file, and refuses what that one refuses.

set(KORV_SONG_COLUMNS
    row title code chart hard jacket genre level bpm unlocked music background object)

# korv_read_song_manifest(FILE)
#
# Reads FILE and sets, in the caller's scope, KORV_SONG_ROWS (the row numbers,
# 0 up, in file order) and KORV_SONG_<row>_<column> for every field. A
# malformed manifest stops the configuration with the line it is on. FILE
# becomes a configure dependency: editing it configures again.
function(korv_read_song_manifest file)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(STRINGS ${file} lines ENCODING UTF-8)
  list(JOIN KORV_SONG_COLUMNS "," header)
  list(POP_FRONT lines first)
  if(NOT first STREQUAL header)
    message(FATAL_ERROR "${file}:1: the first line must be ${header}")
  endif()
  list(LENGTH KORV_SONG_COLUMNS width)
  set(rows)
  set(number 1)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line STREQUAL "")
      continue()
    endif()
    # A field holds no character that a C++ string, a CMake list or the
    # chart's header would take for something else.
    if(line MATCHES "[;\"\\\\]")
      message(FATAL_ERROR "${file}:${number}: a field holds a ; \" or \\")
    endif()
    string(REPLACE "," ";" fields "${line}")
    # A trailing empty field (no note picture) is still a field.
    if(line MATCHES ",$")
      list(APPEND fields "")
    endif()
    list(LENGTH fields count)
    if(NOT count EQUAL width)
      message(FATAL_ERROR "${file}:${number}: a row has ${width} fields, this one ${count}")
    endif()
    list(GET fields 0 row)
    list(LENGTH rows expected)
    if(NOT row STREQUAL "${expected}")
      message(FATAL_ERROR "${file}:${number}: row \"${row}\" where row ${expected} comes next")
    endif()
    foreach(i RANGE 1 ${width})
      if(i EQUAL width)
        break()
      endif()
      list(GET KORV_SONG_COLUMNS ${i} column)
      list(GET fields ${i} value)
      set(KORV_SONG_${row}_${column} "${value}" PARENT_SCOPE)
      set(${column} "${value}")
    endforeach()
    foreach(flag hard unlocked)
      if(NOT ${flag} MATCHES "^[01]$")
        message(FATAL_ERROR "${file}:${number}: ${flag} is 0 or 1, not \"${${flag}}\"")
      endif()
    endforeach()
    if(NOT level MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${file}:${number}: the level \"${level}\" is not a number")
    endif()
    foreach(needed title code chart jacket music)
      if(${needed} STREQUAL "")
        message(FATAL_ERROR "${file}:${number}: the ${needed} is empty")
      endif()
    endforeach()
    list(APPEND rows ${row})
  endforeach()
  if(NOT rows)
    message(FATAL_ERROR "${file}: no songs")
  endif()
  set(KORV_SONG_ROWS ${rows} PARENT_SCOPE)
endfunction()

# korv_write_song_table(MANIFEST OUTPUT)
#
# Writes the rows of the game's built-in song table, as C++ initialisers in
# the order of src/songs/song_table.cpp's BuiltInSong, from MANIFEST into
# OUTPUT; OUTPUT is rewritten only when its text changes, so an edit of the
# manifest that leaves the table alone compiles nothing.
function(korv_write_song_table manifest output)
  korv_read_song_manifest(${manifest})
  set(text "// Made by the build from content/songs.csv; edit that file, not this one.\n")
  foreach(row IN LISTS KORV_SONG_ROWS)
    set(s KORV_SONG_${row})
    string(APPEND text
           "{\"${${s}_title}\", \"${${s}_code}\", \"${${s}_chart}\", ${${s}_hard}, "
           "\"${${s}_jacket}\", \"${${s}_genre}\", \"${${s}_level}\", \"${${s}_bpm}\", "
           "${${s}_unlocked}},\n")
  endforeach()
  file(WRITE ${output}.new "${text}")
  configure_file(${output}.new ${output} COPYONLY)
  file(REMOVE ${output}.new)
endfunction()
