// Text on a fixed grid. Every half-width character advances by one cell and
// every full-width character by exactly two, at every size, so that columns
// of numbers and the name-entry underline line up the way the screens were
// laid out. The face's own advances are not used: at odd pixel sizes they
// would drift off the grid.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/colors.h"

namespace korv {

class Surface;

// Pixel height of the em square for a size in points on a 96 dpi screen.
int PointsToPixels(int points);
// Width in pixels of one half-width cell at a size in points.
int CellWidth(int points);
int LineHeight(int points);
// The characters that take one cell: ASCII and the half-width katakana.
bool IsHalfWidth(char32_t cp);
// Decodes UTF-8; a malformed sequence becomes U+FFFD.
std::u32string DecodeUtf8(std::string_view utf8);
// Width of a text in pixels on the grid.
int TextWidth(std::u32string_view text, int points);

class TextRenderer {
  public:
    explicit TextRenderer(std::string fontFile);
    ~TextRenderer();

    // Blends the glyphs into the surface with the top-left of the first cell
    // at (x, y). Pixels between the glyph strokes are left as they were.
    // Returns the advance in pixels.
    int Draw(Surface& target, int x, int y, int points, bool bold, Color c,
             std::u32string_view text);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The font the build found; the game draws all its text with it.
const std::string& DefaultFontFile();

}  // namespace korv
