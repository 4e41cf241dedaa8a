// The built-in chip strip, its mask and the hard badge, drawn through the
// masked copy exactly as the play field draws them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "gfx/builtin_pictures.h"
#include "support/test_platform.h"

namespace korv {
namespace {

using test::TestOptions;

double FromCentre(int x, int y) {
    return std::hypot(x - (kChipCell - 1) / 2.0, y - (kChipCell - 1) / 2.0);
}
int Brightness(uint32_t p) {
    const Color c = Color::FromPixel(p);
    return c.r + c.g + c.b;
}

class ChipStrip : public ::testing::Test {
  protected:
    ChipStrip() : platform_(TestOptions(), log_) {}

    const Surface& chip() { return platform_.surface(SurfaceId::PicChip0); }
    const Surface& mask() { return platform_.surface(SurfaceId::PicChipMask); }
    uint32_t ChipAt(int cell, int x, int y) { return chip().At(cell * kChipCell + x, y); }
    bool MaskAt(int cell, int x, int y) {
        return mask().At(cell * kChipCell + x, y) == kWhite.Pixel();
    }

    // A backdrop that is neither white nor black anywhere, different at every pixel.
    void PaintBackdrop() {
        Surface& s = platform_.surface(SurfaceId::PicMain);
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x)
                s.Set(x, y, Color{uint8_t(40 + x % 150), uint8_t(30 + y % 170), 90}.Pixel());
    }
    // Draws a cell over the backdrop at (dx, dy) and returns the backdrop as it was.
    Surface DrawCellOverBackdrop(int cell, int dx, int dy) {
        PaintBackdrop();
        Surface before = platform_.surface(SurfaceId::PicMain);
        platform_.BltMasked(SurfaceId::PicChip0, SurfaceId::PicChipMask, kChipCell * cell, 0,
                            kChipCell, kChipCell, SurfaceId::PicMain, dx, dy);
        return before;
    }

    std::ostringstream log_;
    HeadlessPlatform platform_;
};

TEST_F(ChipStrip, MaskIsWhiteExactlyWhereTheChipIsNotWhite) {
    ASSERT_EQ(chip().width(), kChipCell * kChipCells);
    ASSERT_EQ(mask().width(), kChipCell * kChipCells);
    for (int cell = 0; cell < kChipCells; ++cell) {
        SCOPED_TRACE(cell);
        int shapePixels = 0;
        for (int y = 0; y < kChipCell; ++y)
            for (int x = 0; x < kChipCell; ++x) {
                const uint32_t m = mask().At(cell * kChipCell + x, y);
                ASSERT_TRUE(m == kWhite.Pixel() || m == kBlack.Pixel()) << "mask is two-coloured";
                shapePixels += m == kWhite.Pixel();
                const uint32_t c = ChipAt(cell, x, y);
                if (cell <= 5) {
                    // So a highlight in pure white would show up here as a hole.
                    EXPECT_EQ(m == kWhite.Pixel(), c != kWhite.Pixel()) << x << "," << y;
                } else {
                    EXPECT_EQ(c, kWhite.Pixel()) << "held markers are plain white";
                }
            }
        EXPECT_GT(shapePixels, 100) << "every cell has a visible shape";
        if (cell < 6) continue;
        for (int y = 0; y < kChipCell; ++y)
            for (int x = 0; x < kChipCell; ++x)
                EXPECT_EQ(MaskAt(cell, x, y), MaskAt(cell - 5, x, y));
    }
    // The five markers are different letters.
    for (int a = 1; a <= 5; ++a)
        for (int b = a + 1; b <= 5; ++b) {
            int differ = 0;
            for (int y = 0; y < kChipCell; ++y)
                for (int x = 0; x < kChipCell; ++x) differ += MaskAt(a, x, y) != MaskAt(b, x, y);
            EXPECT_GT(differ, 20) << "cells " << a << " and " << b;
        }
}

TEST_F(ChipStrip, NoteIsAYellowBallWithAnOliveRimAndCornersUntouched) {
    const Surface before = DrawCellOverBackdrop(0, 100, 50);
    const Surface& after = platform_.surface(SurfaceId::PicMain);
    for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}, {2, 2}})
        EXPECT_EQ(after.At(100 + x, 50 + y), before.At(100 + x, 50 + y))
            << "corner " << x << "," << y;
    EXPECT_EQ(after.At(116, 51), kOlive.Pixel()) << "rim at the top";
    EXPECT_EQ(after.At(101, 66), kOlive.Pixel()) << "rim at the left";
    // The rim is 2 to 3 pixels wide along the middle row and the middle column.
    int rimAcross = 0, rimDown = 0;
    for (int i = 0; i < 16; ++i) {
        rimAcross += after.At(100 + i, 66) == kOlive.Pixel();
        rimDown += after.At(116, 50 + i) == kOlive.Pixel();
    }
    EXPECT_GE(rimAcross, 2);
    EXPECT_LE(rimAcross, 3);
    EXPECT_GE(rimDown, 2);
    EXPECT_LE(rimDown, 3);
}

TEST_F(ChipStrip, NoteIsARoundSolidBallLitFromTheUpperLeft) {
    // Solid and round: every row and every column of the disc is one unbroken
    // run, mirrored about the middle, and the disc reaches all four edges.
    for (int line = 0; line < kChipCell; ++line) {
        SCOPED_TRACE(line);
        for (bool isRow : {true, false}) {
            auto in = [&](int i) { return isRow ? MaskAt(0, i, line) : MaskAt(0, line, i); };
            int first = -1, last = -1, count = 0;
            for (int i = 0; i < kChipCell; ++i)
                if (in(i)) first = first < 0 ? i : first, last = i, ++count;
            ASSERT_GT(count, 0) << "the disc fills the cell";
            EXPECT_EQ(count, last - first + 1) << (isRow ? "row" : "column") << " has a hole";
            EXPECT_EQ(first, kChipCell - 1 - last) << "mirrored";
        }
    }
    // Every pixel of the ball is a yellow, every pixel of the rim an olive.
    for (int y = 0; y < kChipCell; ++y)
        for (int x = 0; x < kChipCell; ++x) {
            const Color c = Color::FromPixel(ChipAt(0, x, y));
            if (FromCentre(x, y) <= 12) {
                EXPECT_TRUE(c.r >= 200 && c.g >= 160 && c.b < c.g) << "ball " << x << "," << y;
            } else if (FromCentre(x, y) >= 14 && MaskAt(0, x, y)) {
                EXPECT_TRUE(c.r == c.g && c.b == 0 && c.r >= 80 && c.r <= kOlive.r)
                    << "rim " << x << "," << y;
            }
        }
    // Shaded: lighter toward the upper left than in the middle, darker toward
    // the lower right, on both diagonals' light side.
    const int upperLeft = Brightness(ChipAt(0, 10, 10)), middle = Brightness(ChipAt(0, 16, 16));
    const int lowerRight = Brightness(ChipAt(0, 22, 22));
    EXPECT_GT(upperLeft, middle);
    EXPECT_GT(middle, lowerRight);
    EXPECT_GT(Brightness(ChipAt(0, 16, 6)), Brightness(ChipAt(0, 16, 26))) << "top over bottom";
    EXPECT_GT(Brightness(ChipAt(0, 6, 16)), Brightness(ChipAt(0, 26, 16))) << "left over right";
}

// Drawn over a backdrop, every marker paints its shape in greens while its key
// is up and in white while it is held, and leaves the rest as it was. The
// shape is a ring two pixels wide around a large letter that keeps clear of
// it, so that even the all-white held marker reads as a letter in a ring.
TEST_F(ChipStrip, MarkersAreGreenUpWhiteHeldLargeLettersClearOfTheirRings) {
    for (int cell = 1; cell <= 10; ++cell) {
        SCOPED_TRACE(cell);
        const bool held = cell > 5;
        const Surface before = DrawCellOverBackdrop(cell, 16, 32);
        const Surface& after = platform_.surface(SurfaceId::PicMain);
        for (int y = 0; y < kChipCell; ++y)
            for (int x = 0; x < kChipCell; ++x) {
                const uint32_t p = after.At(16 + x, 32 + y);
                if (!MaskAt(cell, x, y)) {
                    EXPECT_EQ(p, before.At(16 + x, 32 + y)) << x << "," << y;
                } else if (held) {
                    EXPECT_EQ(p, kWhite.Pixel()) << x << "," << y;
                } else {
                    const Color c = Color::FromPixel(p);
                    EXPECT_TRUE(c.g >= 100 && c.g > c.r && c.g > c.b) << "green " << x << "," << y;
                }
            }
        // The ring: exactly two pixels deep from each edge along the middle lines.
        for (int i : {0, 1, 2, 3, 28, 29, 30, 31}) {
            const bool ring = i == 1 || i == 2 || i == 29 || i == 30;
            EXPECT_EQ(MaskAt(cell, i, 16), ring) << "across at " << i;
            EXPECT_EQ(MaskAt(cell, 16, i), ring) << "down at " << i;
        }
        // The letter: everything inside the ring's inner edge, with a gap of
        // at least a pixel all round before the ring.
        int left = kChipCell, right = -1, top = kChipCell, bottom = -1;
        for (int y = 0; y < kChipCell; ++y)
            for (int x = 0; x < kChipCell; ++x) {
                const double d = FromCentre(x, y);
                if (d > 13) continue;
                EXPECT_FALSE(d > 12 && MaskAt(cell, x, y))
                    << "touches the ring at " << x << "," << y;
                if (!MaskAt(cell, x, y)) continue;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        EXPECT_GE(bottom - top + 1, 14) << "the letter stands at least half the ring high";
        EXPECT_GE(right - left + 1, 10);
        EXPECT_LE(std::abs((left + right) - (kChipCell - 1)), 2) << "centred across";
        EXPECT_LE(std::abs((top + bottom) - (kChipCell - 1)), 2) << "centred down";
    }
}

TEST_F(ChipStrip, HardBadge) {
    const Surface& h = platform_.surface(SurfaceId::PicHard);
    ASSERT_EQ(h.width(), 32);
    EXPECT_EQ(h.At(0, 0), kYellow.Pixel());
    EXPECT_EQ(h.At(1, 31), kYellow.Pixel());
    EXPECT_EQ(h.At(2, 2), kBlack.Pixel());
    EXPECT_EQ(h.At(29, 16), kBlack.Pixel());
    EXPECT_EQ(h.At(4, 4), kOlive.Pixel());
    EXPECT_EQ(h.At(10, 10), kYellow.Pixel()) << "left bar of the H";
    EXPECT_EQ(h.At(15, 15), kYellow.Pixel()) << "crossbar";
    EXPECT_EQ(h.At(13, 20), kBlack.Pixel()) << "shadow beside the left bar";
    EXPECT_EQ(h.At(15, 10), kOlive.Pixel()) << "open top of the H";
}

}  // namespace
}  // namespace korv
