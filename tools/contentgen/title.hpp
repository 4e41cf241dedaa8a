#pragma once

#include <filesystem>

#include "image.hpp"
#include "source_file.hpp"

namespace contentgen {

// The game copies the strip over the backdrop at this place and size.
constexpr int title_width = 320;
constexpr int title_height = 80;
constexpr int title_backdrop_y = 16;

// `backdrop` is the backdrop as the game will see it (decoded from the
// JPEG), so the strip's background matches it pixel for pixel.
Image render_title(const SourceFile& source, const std::filesystem::path& font_file,
                   const Image& backdrop);

}  // namespace contentgen
