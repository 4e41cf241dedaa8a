#pragma once

#include "image.hpp"
#include "source_file.hpp"

namespace contentgen {

// The menu backdrop; its size is fixed by the game.
constexpr int backdrop_width = 320;
constexpr int backdrop_height = 320;

struct BackdropResult {
    Image picture;
    int jpeg_quality = 92;
    std::uint64_t seed = 0;
};

BackdropResult render_backdrop(const SourceFile& source);

}  // namespace contentgen
