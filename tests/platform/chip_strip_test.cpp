// The built-in chip strip, its mask and the hard badge, drawn through the
// masked copy exactly as the play field draws them.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "gfx/builtin_pictures.h"
#include "support/test_platform.h"

namespace korv {
namespace {

using test::TestOptions;

class ChipStrip : public ::testing::Test {
  protected:
    ChipStrip() : platform_(TestOptions(), log_) {}

    const Surface& chip() { return platform_.surface(SurfaceId::PicChip0); }
    const Surface& mask() { return platform_.surface(SurfaceId::PicChipMask); }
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
                const uint32_t c = chip().At(cell * kChipCell + x, y);
                if (cell <= 5) {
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
    PaintBackdrop();
    const Surface before = platform_.surface(SurfaceId::PicMain);
    platform_.BltMasked(SurfaceId::PicChip0, SurfaceId::PicChipMask, 0, 0, 32, 32,
                        SurfaceId::PicMain, 100, 50);
    const Surface& after = platform_.surface(SurfaceId::PicMain);
    for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}, {2, 2}})
        EXPECT_EQ(after.At(100 + x, 50 + y), before.At(100 + x, 50 + y))
            << "corner " << x << "," << y;
    EXPECT_EQ(after.At(116, 66), kYellow.Pixel()) << "centre";
    EXPECT_EQ(after.At(116, 51), kOlive.Pixel()) << "rim at the top";
    EXPECT_EQ(after.At(101, 66), kOlive.Pixel()) << "rim at the left";
    // The rim is 2 to 3 pixels wide along the middle row.
    int rim = 0;
    for (int x = 0; x < 16; ++x) rim += after.At(100 + x, 66) == kOlive.Pixel();
    EXPECT_GE(rim, 2);
    EXPECT_LE(rim, 3);
}

TEST_F(ChipStrip, MarkerTurnsGreenWhenUpAndWhiteWhenHeldAndLeavesTheRest) {
    for (int cell : {1, 6}) {
        SCOPED_TRACE(cell);
        PaintBackdrop();
        const Surface before = platform_.surface(SurfaceId::PicMain);
        platform_.BltMasked(SurfaceId::PicChip0, SurfaceId::PicChipMask, 32 * cell, 0, 32, 32,
                            SurfaceId::PicMain, 16, 32);
        const Surface& after = platform_.surface(SurfaceId::PicMain);
        const Color shape = cell == 1 ? kGreen : kWhite;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                EXPECT_EQ(after.At(16 + x, 32 + y),
                          MaskAt(cell, x, y) ? shape.Pixel() : before.At(16 + x, 32 + y))
                    << x << "," << y;
        // A ring near the edge, and the letter inside it.
        EXPECT_TRUE(MaskAt(cell, 15, 1));
        EXPECT_TRUE(MaskAt(cell, 1, 16));
        EXPECT_FALSE(MaskAt(cell, 0, 0));
        int inner = 0;
        for (int y = 6; y < 26; ++y)
            for (int x = 6; x < 26; ++x) inner += MaskAt(cell, x, y);
        EXPECT_GT(inner, 30) << "the letter Z";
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
