/*
 * Implements Surface as one row-major vector of 0x00RRGGBB pixels, whose width_ and height_ can
 * grow past the nominal size when a larger picture is taken. Alongside it are free functions that
 * clip rectangles before they touch pixels. CopyRect and CombineRect share Clip, so their loops
 * index rows without any further checks. FillRect clamps its own inclusive corners, and
 * OutlineRect is built from four one-pixel FillRects. EnlargeInto writes an integer-scaled copy
 * into a buffer the caller provides.
 */
#include "gfx/surface.h"

#include <algorithm>
#include <cstring>

namespace korv {

Surface::Surface(int width, int height, Color background)
    : width_(width),
      height_(height),
      nominalWidth_(width),
      nominalHeight_(height),
      background_(background),
      pixels_(static_cast<size_t>(width) * height, background.Pixel()) {}

void Surface::Clear() {
    width_ = nominalWidth_;
    height_ = nominalHeight_;
    // This drops any growth TakePicture made, so row() strides by the nominal width again.
    pixels_.assign(static_cast<size_t>(width_) * height_, background_.Pixel());
}

void Surface::TakePicture(const uint32_t* pixels, int w, int h) {
    // Example: a 640x480 surface given an 800x300 picture becomes 800x480, or stays 640x480 when
    // fixed.
    const int newWidth = fixedSize_ ? nominalWidth_ : std::max(nominalWidth_, w);
    const int newHeight = fixedSize_ ? nominalHeight_ : std::max(nominalHeight_, h);
    // Made whole before anything changes: running out of memory here leaves
    // the surface as it was.
    std::vector<uint32_t> taken(static_cast<size_t>(newWidth) * newHeight, background_.Pixel());
    // Only the overlap is copied: source rows are w pixels apart, and rows of the new buffer are
    // newWidth apart.
    const int cw = std::min(w, newWidth), ch = std::min(h, newHeight);
    for (int y = 0; y < ch; ++y)
        std::copy_n(pixels + static_cast<size_t>(y) * w, cw,
                    taken.data() + static_cast<size_t>(y) * newWidth);
    width_ = newWidth;
    height_ = newHeight;
    pixels_ = std::move(taken);
}

namespace {

struct Span {
    int sx, sy, dx, dy, w, h;
};

// Cuts a copy to what lies inside both surfaces; w or h end up <= 0 when nothing does.
Span Clip(const Surface& src, int sx, int sy, int w, int h, const Surface& dest, int dx, int dy) {
    // A negative start on either side moves both starts forward by the same amount and shortens
    // len. For example, sx=-3, dx=5, len=10 becomes sx=0, dx=8, len=7. After that, len is capped
    // by what remains in each surface.
    auto cut = [](int& s, int& d, int& len, int srcLimit, int destLimit) {
        if (s < 0) d -= s, len += s, s = 0;
        if (d < 0) s -= d, len += d, d = 0;
        len = std::min({len, srcLimit - s, destLimit - d});
    };
    cut(sx, dx, w, src.width(), dest.width());
    cut(sy, dy, h, src.height(), dest.height());
    return {sx, sy, dx, dy, w, h};
}

}  // namespace

void CopyRect(const Surface& src, int sx, int sy, int w, int h, Surface& dest, int dx, int dy) {
    const Span s = Clip(src, sx, sy, w, h, dest, dx, dy);
    if (s.w <= 0 || s.h <= 0) return;
    // memmove and a bottom-up walk keep a copy within one surface right when
    // the rectangles overlap.
    const bool bottomUp = &src == &dest && s.sy < s.dy;
    for (int i = 0; i < s.h; ++i) {
        const int y = bottomUp ? s.h - 1 - i : i;
        std::memmove(dest.row(s.dy + y) + s.dx, src.row(s.sy + y) + s.sx, sizeof(uint32_t) * s.w);
    }
}

void CombineRect(const Surface& src, int sx, int sy, int w, int h, Surface& dest, int dx, int dy,
                 RasterOp op) {
    const Span s = Clip(src, sx, sy, w, h, dest, dx, dy);
    if (s.w <= 0 || s.h <= 0) return;
    for (int y = 0; y < s.h; ++y) {
        const uint32_t* from = src.row(s.sy + y) + s.sx;
        uint32_t* to = dest.row(s.dy + y) + s.dx;
        // Any op other than Or is applied as And.
        if (op == RasterOp::Or)
            for (int x = 0; x < s.w; ++x) to[x] |= from[x];
        else
            for (int x = 0; x < s.w; ++x) to[x] &= from[x];
    }
}

void FillRect(Surface& s, int x1, int y1, int x2, int y2, Color c) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    x1 = std::max(x1, 0), y1 = std::max(y1, 0);
    x2 = std::min(x2, s.width() - 1), y2 = std::min(y2, s.height() - 1);
    // After clamping, a rectangle lying wholly outside the surface ends with x1 > x2 or y1 > y2,
    // and nothing is drawn.
    if (x1 > x2 || y1 > y2) return;
    for (int y = y1; y <= y2; ++y) std::fill(s.row(y) + x1, s.row(y) + x2 + 1, c.Pixel());
}

void OutlineRect(Surface& s, int x1, int y1, int x2, int y2, Color c) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    // Each edge is a one-pixel-thick fill clipped by FillRect, and the corners are written twice
    // with the same colour.
    FillRect(s, x1, y1, x2, y1, c);
    FillRect(s, x1, y2, x2, y2, c);
    FillRect(s, x1, y1, x1, y2, c);
    FillRect(s, x2, y1, x2, y2, c);
}

void EnlargeInto(const Surface& src, int factor, uint32_t* dest, size_t destPitch) {
    const size_t wide = static_cast<size_t>(src.width()) * factor;
    for (int y = 0; y < src.height(); ++y) {
        // Source row y starts y * factor rows down in dest; with factor 3 and pitch 1000, source
        // row 2 begins at pixel 6000.
        uint32_t* first = dest + static_cast<size_t>(y) * factor * destPitch;
        const uint32_t* in = src.row(y);
        for (int x = 0; x < src.width(); ++x) std::fill_n(first + x * factor, factor, in[x]);
        // The other rows of the square are the same row again.
        for (int r = 1; r < factor; ++r) std::copy_n(first, wide, first + r * destPitch);
    }
}

}  // namespace korv
