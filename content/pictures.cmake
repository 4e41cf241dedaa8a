# The jackets, stage backgrounds and note pictures, each drawn by the content
# generator from its source in jackets/, stages/ or notes/ (the syntax is in
# tools/contentgen/picture.h). Included by content/CMakeLists.txt.

# The faces of the jackets' lettering, by the names the sources use: the
# game's own gothic and display faces from Debian's font packages
# (scripts/install-deps.sh), each looked for where its package puts it.
set(picture_fonts gothic=${KORVANTHE_FONT_FILE})
set(picture_font_files ${KORVANTHE_FONT_FILE})
foreach(face
    "slavonic truetype/triod-postnaja TriodPostnaja.ttf"
    "park opentype/national-park NationalPark-Heavy.otf"
    "lobster opentype/lobster lobster.otf"
    "leckerli truetype/leckerli-one LeckerliOne-Regular.ttf"
    "bubble opentype/cherrybomb CherryBomb-Regular.otf"
    "roman opentype/quattrocento Quattrocento-Regular.otf"
    "celtic truetype/klaudia-berenika Klaudia-Bold.ttf"
    "berenika truetype/klaudia-berenika Berenika-Bold.ttf")
  separate_arguments(face)
  list(GET face 0 name)
  list(GET face 1 folder)
  list(GET face 2 file)
  find_file(KORVANTHE_FONT_${name} ${file} PATHS /usr/share/fonts/${folder} NO_DEFAULT_PATH
            REQUIRED)
  string(APPEND picture_fonts ",${name}=${KORVANTHE_FONT_${name}}")
  list(APPEND picture_font_files ${KORVANTHE_FONT_${name}})
endforeach()

# The tests run the generator with the same fonts.
set(KORVANTHE_PICTURE_FONTS "${picture_fonts}" CACHE INTERNAL "The fonts of the pictures")

# korv_picture(OUTPUT SOURCE): data/OUTPUT from SOURCE, PNG or JPEG by the
# output's ending.
function(korv_picture output source)
  korv_content(OUTPUT data/${output} TOOL korvanthe-contentgen
    ARGS picture --source ${CMAKE_CURRENT_SOURCE_DIR}/${source} --fonts ${picture_fonts}
         --out @OUTPUT@
    DEPENDS ${source} ${picture_font_files})
endfunction()

# The jackets of the song table, one per tune; both Green rows show grs.png.
foreach(jacket tro tou fle thi kir rom lng grs scb isk usm)
  korv_picture(${jacket}.png jackets/${jacket}.txt)
endforeach()

# The stage backgrounds and note pictures that the charts name (songs.csv).
foreach(stage tro_bg.jpg tou_bg.jpg fle_bg.jpg thi_bg.png kir_bg.png rom_bg.jpg lng_bg.png
              grn_bg.jpg scb_bg.png isk_bg.jpg usm_bg.jpg)
  get_filename_component(name ${stage} NAME_WLE)
  korv_picture(${stage} stages/${name}.txt)
endforeach()
foreach(note kir_note thi_note lng_note)
  korv_picture(${note}.png notes/${note}.txt)
endforeach()
