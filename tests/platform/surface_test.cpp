// Rectangle copies, masked chips and boxes on the software surfaces.
#include "gfx/surface.h"

#include <gtest/gtest.h>

#include <vector>

namespace korv {
namespace {

// Pixels as 0xRRGGBB values, compared directly with what Surface::At returns.
constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;

// A 4x4 source whose pixel (x, y) is 0x0100 * y + x + 1, so every pixel is unique.
Surface Numbered() {
    Surface s(4, 4, kBlack);
    // The black fill is overwritten everywhere and no value here is 0; (3, 2), for instance, is
    // 0x204.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) s.Set(x, y, 0x100 * y + x + 1);
    return s;
}

struct CopyCase {
    const char* name;
    int sx, sy, w, h, dx, dy;
};

TEST(BltCopy, ClipsAgainstBothSurfacesAndKeepsPixelCorrespondence) {
    const CopyCase cases[] = {
        {"inside", 0, 0, 4, 4, 2, 2},
        {"dest off the left and top", 0, 0, 4, 4, -2, -1},
        {"dest off the right and bottom", 0, 0, 4, 4, 6, 7},
        {"source off the left and top", -2, -1, 4, 4, 3, 3},
        {"source off the right and bottom", 2, 3, 4, 4, 0, 0},
        {"larger than both", -5, -5, 20, 20, -3, 0},
        {"entirely outside the source", 4, 0, 2, 2, 0, 0},
        {"entirely outside the dest", 0, 0, 4, 4, 8, 0},
        {"empty", 0, 0, 0, 3, 1, 1},
    };
    const Surface src = Numbered();
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        Surface dest(8, 8, Color::FromPixel(kRed));
        // CopyRect clips against both surfaces but keeps the source-to-dest offset. With the
        // source at (-2, -1) and the dest at (3, 3), source (0, 0) lands at dest (5, 4), since 5 -
        // 3 - 2 = 0 and 4 - 3 - 1 = 0.
        CopyRect(src, c.sx, c.sy, c.w, c.h, dest, c.dx, c.dy);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // Every destination pixel either comes from the matching source
                // pixel inside the requested rectangle, or is untouched.
                const int ox = x - c.dx + c.sx, oy = y - c.dy + c.sy;
                const bool covered = x - c.dx >= 0 && x - c.dx < c.w && y - c.dy >= 0 &&
                                     y - c.dy < c.h && ox >= 0 && ox < 4 && oy >= 0 && oy < 4;
                EXPECT_EQ(dest.At(x, y), covered ? src.At(ox, oy) : kRed) << x << "," << y;
            }
    }
}

TEST(BltCopy, OverlappingCopyWithinOneSurface) {
    Surface s = Numbered();
    const Surface before = s;
    // Source and dest overlap inside one surface. In both directions the result must equal the
    // pixels as they were before the copy, as if all were read before any were written.
    CopyRect(s, 0, 0, 3, 3, s, 1, 1);
    for (int y = 1; y < 4; ++y)
        for (int x = 1; x < 4; ++x) EXPECT_EQ(s.At(x, y), before.At(x - 1, y - 1));
    s = before;
    CopyRect(s, 1, 1, 3, 3, s, 0, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(s.At(x, y), before.At(x + 1, y + 1));
}

TEST(Boxes, IncludeBothCornersInEitherOrder) {
    Surface s(12, 12, kBlack);
    FillRect(s, 8, 5, 2, 3, Color::FromPixel(kBlue));  // corners given right-to-left
    // FillRect includes both corners in either order: (8, 5) and (2, 3) fill x 2..8 and y 3..5.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(s.At(x, y), (x >= 2 && x <= 8 && y >= 3 && y <= 5) ? kBlue : 0u);

    // The gauge's narrowest fill is one pixel wide; its outline ends on the
    // named pixel, so a full fill stays one pixel inside.
    Surface gauge(320, 32, kBlack);
    OutlineRect(gauge, 8, 25, 309, 30, kWhite);
    // A fill whose two corners share x = 8 still paints that single column.
    FillRect(gauge, 8, 26, 8 + 3 * 0, 29, kWhite);
    EXPECT_EQ(gauge.At(309, 25), kWhite.Pixel());
    EXPECT_EQ(gauge.At(309, 30), kWhite.Pixel());
    // Past the outline's right edge the gauge stays black, and so does x = 9 just beside the
    // one-column fill.
    EXPECT_EQ(gauge.At(310, 27), 0u);
    EXPECT_EQ(gauge.At(8, 27), kWhite.Pixel());
    EXPECT_EQ(gauge.At(9, 27), 0u);
    EXPECT_EQ(gauge.At(200, 27), 0u) << "an outline leaves its inside alone";
}

TEST(Boxes, ClipToTheSurface) {
    Surface s(10, 10, kBlack);
    // Corners far beyond the surface are clipped to it, not rejected.
    FillRect(s, -5, -5, 320, 320, kWhite);
    for (uint32_t p : s.pixels()) EXPECT_EQ(p, kWhite.Pixel());
    OutlineRect(s, -1, -1, 20, 20, kBlack);  // every edge lies outside
    for (uint32_t p : s.pixels()) EXPECT_EQ(p, kWhite.Pixel());
}

TEST(SurfacePicture, SmallPictureLeavesBackgroundAndLargeOneStaysWhole) {
    Surface s(4, 4, kBlack);
    const uint32_t two[] = {1, 2, 3, 4};
    // A 2x2 picture on a 4x4 surface fills only the top-left and keeps the size, leaving the rest
    // black.
    s.TakePicture(two, 2, 2);
    EXPECT_EQ(s.width(), 4);
    EXPECT_EQ(s.At(1, 1), 4u);
    EXPECT_EQ(s.At(3, 3), 0u);
    std::vector<uint32_t> big(6 * 5, 7);
    // A larger picture grows the surface to its own size, and Clear returns it to 4x4.
    s.TakePicture(big.data(), 6, 5);
    EXPECT_EQ(s.width(), 6);
    EXPECT_EQ(s.height(), 5);
    s.Clear();
    EXPECT_EQ(s.width(), 4);

    Surface fixed(2, 2, kWhite);
    // With a fixed size the surface stays 2x2 and takes the picture's top-left part.
    fixed.SetFixedSize(true);
    fixed.TakePicture(big.data(), 6, 5);
    EXPECT_EQ(fixed.width(), 2);
    EXPECT_EQ(fixed.At(1, 1), 7u);
}

TEST(Enlarge, EachPixelBecomesASquareInsideAWiderPitch) {
    const Surface src = Numbered();
    for (int factor : {1, 2, 3, 4}) {
        SCOPED_TRACE(factor);
        // Two spare pixels a row, which must stay as they were.
        const size_t pitch = 4 * factor + 2;
        std::vector<uint32_t> dest(pitch * 4 * factor, kBlue);
        // EnlargeInto writes a factor-by-factor block for each source pixel, with rows pitch
        // apart. At factor 3, dest (7, 4) takes source (2, 1).
        EnlargeInto(src, factor, dest.data(), pitch);
        for (int y = 0; y < 4 * factor; ++y) {
            for (int x = 0; x < 4 * factor; ++x)
                ASSERT_EQ(dest[y * pitch + x], src.At(x / factor, y / factor)) << x << "," << y;
            EXPECT_EQ(dest[y * pitch + 4 * factor], kBlue);
            EXPECT_EQ(dest[y * pitch + 4 * factor + 1], kBlue);
        }
    }
}

}  // namespace
}  // namespace korv
