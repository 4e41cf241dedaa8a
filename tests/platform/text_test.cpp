// Text on the fixed grid, drawn over a transparent background.
#include <gtest/gtest.h>

#include <sstream>

#include "gfx/text_renderer.h"
#include "support/test_platform.h"

namespace korv {
namespace {

using test::TestOptions;

constexpr int kSizes[] = {12, 14, 16, 18, 20, 24, 32};

bool Inked(const Surface& s, int x0, int x1) {
    for (int y = 0; y < s.height(); ++y)
        for (int x = std::max(0, x0); x < std::min(s.width(), x1); ++x)
            if (s.At(x, y) != 0) return true;
    return false;
}

TEST(TextGrid, CellWidthsAtEverySize) {
    // 96 dots per inch: 12 points are 16 pixels, and a half-width cell is half of that, rounded up.
    const std::pair<int, int> expected[] = {{12, 8},  {14, 10}, {16, 11}, {18, 12},
                                            {20, 14}, {24, 16}, {32, 22}, {9, 6}};
    for (auto [points, cell] : expected) {
        EXPECT_EQ(CellWidth(points), cell) << points;
        EXPECT_EQ(TextWidth(U"A", points), cell);
        for (const char32_t* full : {U"◆", U"♪", U"←", U"→", U"～", U"曲"})
            EXPECT_EQ(TextWidth(full, points), 2 * cell) << points;
        EXPECT_EQ(TextWidth(U"ｱ", points), cell) << "half-width katakana";
    }
}

TEST(TextGrid, EveryCharacterStartsOnItsColumnAtEverySize) {
    TextRenderer text(DefaultFontFile());
    for (int points : kSizes) {
        SCOPED_TRACE(points);
        const int cell = CellWidth(points);
        // One print of a mixed line must equal the characters drawn one by one
        // at the columns the grid gives them.
        Surface together(20 * cell, 64, kBlack), apart(20 * cell, 64, kBlack);
        const int advance = text.Draw(together, 0, 0, points, true, kWhite, U"1◆Wi♪→9");
        EXPECT_EQ(advance, 10 * cell);
        int column = 0;
        for (char32_t cp : std::u32string(U"1◆Wi♪→9")) {
            text.Draw(apart, column * cell, 0, points, true, kWhite, std::u32string(1, cp));
            column += IsHalfWidth(cp) ? 1 : 2;
        }
        EXPECT_EQ(together.pixels(), apart.pixels());
        // The diamond's ink lies in its two cells; bold may overhang by a pixel.
        Surface diamond(20 * cell, 64, kBlack);
        text.Draw(diamond, cell, 0, points, true, kWhite, U"◆");
        EXPECT_TRUE(Inked(diamond, cell, 3 * cell));
        EXPECT_FALSE(Inked(diamond, 0, cell - 1));
        EXPECT_FALSE(Inked(diamond, 3 * cell + 1, 20 * cell));
    }
}

TEST(TextGrid, DecodesUtf8AndReplacesMalformedBytes) {
    EXPECT_EQ(DecodeUtf8("A◆"), U"A◆");
    EXPECT_EQ(DecodeUtf8("100～180").size(), 7u);
    EXPECT_EQ(DecodeUtf8("a\xFF"
                         "b"),
              U"a\uFFFDb");
    EXPECT_EQ(DecodeUtf8("\xE2\x97"), U"\uFFFD\uFFFD") << "a cut sequence";
}

class WindowText : public ::testing::Test {
  protected:
    WindowText() : p_(TestOptions(), log_) {}
    std::ostringstream log_;
    HeadlessPlatform p_;
};

TEST_F(WindowText, BlanksLeaveWhatIsBeneath) {
    // A name in white, then its underline written as blanks and one underscore.
    p_.FillBox(SurfaceId::Window, 0, 0, 319, 319, kDarkBlue);
    p_.SetFontSize(24);
    p_.SetForeColor(kWhite);
    p_.Locate(100, 100);
    p_.PrintInline("ABCDE");
    const Surface before = p_.surface(SurfaceId::Window);
    p_.SetForeColor(kCyan);
    p_.Locate(100, 100);
    p_.PrintInline("  _  ");
    const Surface& after = p_.surface(SurfaceId::Window);
    // Only the underscore's own ink may change anything: drawn alone in its
    // cell it marks exactly the pixels the whole text is allowed to touch.
    Surface underscore(320, 320, kBlack);
    TextRenderer text(DefaultFontFile());
    text.Draw(underscore, 100 + 2 * CellWidth(24), 100, 24, true, kWhite, U"_");
    int changed = 0;
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 320; ++x) {
            if (underscore.At(x, y) == 0)
                ASSERT_EQ(after.At(x, y), before.At(x, y)) << x << "," << y;
            else
                changed += after.At(x, y) != before.At(x, y);
        }
    EXPECT_GT(changed, 0) << "the underscore is drawn";
}

TEST_F(WindowText, LineFormMovesDownAndInlineFormMovesRight) {
    p_.SetFontSize(16);
    p_.Locate(40, 50);
    p_.PrintInline("AB◆");
    EXPECT_EQ(p_.TextX(), 40 + 4 * CellWidth(16));
    EXPECT_EQ(p_.TextY(), 50);
    p_.PrintLine("C");
    EXPECT_EQ(p_.TextX(), 0);
    EXPECT_EQ(p_.TextY(), 50 + LineHeight(16));
    EXPECT_NE(log_.str().find("0 print 40 50 16 FFFFFF AB◆\n"), std::string::npos) << log_.str();
}

}  // namespace
}  // namespace korv
