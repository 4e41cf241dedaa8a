// A persistent picture: the window's image and each off-screen surface is one.
// Pixels are 0x00RRGGBB so that the raster operations are plain bitwise ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/colors.h"

namespace korv {

class Surface {
  public:
    Surface() = default;
    Surface(int width, int height, Color background);

    int width() const { return width_; }
    int height() const { return height_; }
    Color background() const { return background_; }
    uint32_t* row(int y) { return pixels_.data() + static_cast<size_t>(y) * width_; }
    const uint32_t* row(int y) const { return pixels_.data() + static_cast<size_t>(y) * width_; }
    uint32_t At(int x, int y) const { return row(y)[x]; }
    void Set(int x, int y, uint32_t p) { row(y)[x] = p; }
    const std::vector<uint32_t>& pixels() const { return pixels_; }

    // Back to the size it was made with, all in its background colour.
    void Clear();
    // Takes a picture of w by h pixels (0x00RRGGBB rows). A surface never gets
    // smaller than the size it was made with, so a small picture leaves the
    // rest of the surface in the background colour; a fixed surface keeps its
    // size and shows only the picture's top-left part.
    void TakePicture(const uint32_t* pixels, int w, int h);
    void SetFixedSize(bool fixed) { fixedSize_ = fixed; }

  private:
    int width_ = 0, height_ = 0;
    int nominalWidth_ = 0, nominalHeight_ = 0;
    bool fixedSize_ = false;
    Color background_{};
    std::vector<uint32_t> pixels_;
};

// Rectangle operations with clipping against both surfaces. Rectangles that
// reach outside are cut to the part that lies inside both.
void CopyRect(const Surface& src, int sx, int sy, int w, int h, Surface& dest, int dx, int dy);
enum class RasterOp { Or, And };
void CombineRect(const Surface& src, int sx, int sy, int w, int h, Surface& dest, int dx, int dy,
                 RasterOp op);
// Both corners inclusive, in either order.
void FillRect(Surface& s, int x1, int y1, int x2, int y2, Color c);
void OutlineRect(Surface& s, int x1, int y1, int x2, int y2, Color c);

// Writes src enlarged by a whole factor: each pixel becomes a factor by
// factor square, so the picture stays sharp. dest holds rows of
// src.width() * factor pixels, destPitch pixels apart.
void EnlargeInto(const Surface& src, int factor, uint32_t* dest, size_t destPitch);

}  // namespace korv
