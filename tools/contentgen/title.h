#pragma once

#include <cstdint>
#include <filesystem>

#include "contentgen/image.h"
#include "contentgen/source_file.h"

namespace korv::contentgen {

// The game copies the strip over the backdrop at this place and size.
constexpr int kTitleWidth = 320;
constexpr int kTitleHeight = 80;
constexpr int kTitleBackdropY = 16;

struct TitleResult {
    Image picture;
    std::uint64_t seed = 0;  // of the dither when the strip is saved
};

// `backdrop` is the backdrop as the game will see it (decoded from the
// JPEG), so the strip's background matches it pixel for pixel.
TitleResult RenderTitle(const SourceFile& source, const std::filesystem::path& fontFile,
                        const Image& backdrop);

}  // namespace korv::contentgen
