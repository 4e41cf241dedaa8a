// The steps of the pictures that SVG cannot say; librsvg renders every picture
// itself (content/CMakeLists.txt). Both steps read their PNG input with
// SDL_image and give the same bytes for the same input.
#pragma once

#include <filesystem>

namespace korv::contentgen {

// The game copies the title strip over the backdrop at this row.
constexpr int kTitleBackdropRow = 16;

// Encodes the PNG render `png` as a baseline JPEG of that quality (1..100),
// without chroma subsampling, so thin coloured lines keep their colour. A
// render that is not opaque everywhere is refused: a JPEG has no
// transparency, so a pixel the picture left uncovered would turn black.
void EncodeJpeg(const std::filesystem::path& png, int quality, const std::filesystem::path& out);

// Lays the lettering `lettering` (a PNG with transparency) over the part of
// the backdrop that it will cover in the game, from kTitleBackdropRow down,
// reading the backdrop as the game does (SDL_image), and writes the result
// as an opaque PNG: the strip's background matches the backdrop pixel for
// pixel, so the lettering seems printed on it.
void LayTitle(const std::filesystem::path& lettering, const std::filesystem::path& backdrop,
              const std::filesystem::path& out);

}  // namespace korv::contentgen
