#pragma once

#include "contentgen/image.h"
#include "contentgen/source_file.h"

namespace korv::contentgen {

// The menu backdrop; its size is fixed by the game.
constexpr int kBackdropWidth = 320;
constexpr int kBackdropHeight = 320;

struct BackdropResult {
    Image picture;
    int jpegQuality = 92;
    std::uint64_t seed = 0;
};

BackdropResult RenderBackdrop(const SourceFile& source);

}  // namespace korv::contentgen
