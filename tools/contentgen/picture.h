// Jackets, stage backgrounds and note pictures: a picture painted from a
// list of items in file order (syntax in backdrop.cpp). Items:
//
//   image     width= height= seed=N [quality=1..100] [keep-clear="x y w h"]
//             [corner=PX]   the size; the seed of every random choice and
//                           of the dither; the JPEG quality, needed for a
//                           .jpg; an area that no lettering may enter;
//                           corners rounded off to transparency (a .png
//                           only, such as an icon)
//   sky nebula glow stars vignette      the shared layers of layers.h
//   lanes rungs             the backdrop's lanes (lanes.h)
//   shape                   outlines, filled or stroked (shape_layer.h)
//   plait                   woven bands (plait.h)
//   grain     strength=0..1 scale=PX [offset=N]
//                           fractal noise that darkens and lightens, like
//                           paper or wood
//   text      font=NAME ... lettering (lettering.cpp) in one of the fonts
//                           given to the generator by name
//   surround  circle="cx cy r" color=#..
//                           paints every pixel whose centre lies farther
//                           than r from the centre, exactly in the colour
//                           (the outside of a note must be pure white)
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "contentgen/image.h"
#include "contentgen/source_file.h"

namespace korv::contentgen {

using FontTable = std::map<std::string, std::filesystem::path>;

struct PictureResult {
    Image picture;
    std::uint64_t seed = 0;
    int jpegQuality = 0;  // 0 when the source gives none
    double corner = 0.0;  // radius of the transparent rounded corners; 0: none
};

PictureResult RenderPicture(const SourceFile& source, const FontTable& fonts);

// "name=path,name=path": the fonts a picture may name.
FontTable ParseFontTable(const std::string& text);

}  // namespace korv::contentgen
