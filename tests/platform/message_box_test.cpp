// The game's own message boxes: how a message is broken into lines, and the
// box as it is drawn, pixel for pixel.
#include "gfx/message_box.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "gfx/picture_writer.h"
#include "gfx/text_renderer.h"
#include "support/golden.h"
#include "support/temp_folder.h"

namespace korv {
namespace {

namespace fs = std::filesystem;

// Encodes each UTF-32 line as UTF-8 so results compare with the table's literals. It writes one
// byte below 0x80, two below 0x800 and three otherwise; for example U+3042 becomes E3 81 82.
std::vector<std::string> Utf8Lines(const std::vector<std::u32string>& lines) {
    std::vector<std::string> out;
    for (const std::u32string& line : lines) {
        std::string s;
        for (char32_t c : line) {
            if (c < 0x80) {
                s += static_cast<char>(c);
            } else if (c < 0x800) {
                s += static_cast<char>(0xC0 | (c >> 6));
                s += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                s += static_cast<char>(0xE0 | (c >> 12));
                s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                s += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        out.push_back(s);
    }
    return out;
}

using Lines = std::vector<std::string>;

TEST(MessageBoxText, LinesBreakAtEachCarriageReturnAndWrapToTheWidth) {
    // At 9 points a half-width character is 6 pixels wide, a Japanese one 12.
    const struct {
        const char* name;
        const char* message;
        int width;
        Lines lines;
    } cases[] = {
        {"one short line", "ErrNo : 2 Open Error", 384, {"ErrNo : 2 Open Error"}},
        {"a carriage return", "一行目\r二行目", 384, {"一行目", "二行目"}},
        {"two in a row give an empty line",
         "実行時エラー '481':\r\rピクチャが不正です。",
         384,
         {"実行時エラー '481':", "", "ピクチャが不正です。"}},
        {"CR LF counts once, LF alone too", "a\r\nb\nc", 384, {"a", "b", "c"}},
        {"words wrap at blanks", "the quick brown fox", 60, {"the quick", "brown fox"}},
        {"a long word is cut where the line is full", "abcdefghijkl", 36, {"abcdef", "ghijkl"}},
        {"a path breaks after a slash",
         "/home/player/games/data/x.jpg",
         120,
         {"/home/player/games/", "data/x.jpg"}},
        {"Japanese breaks between any two characters",
         "あいうえおかきくけこ",
         48,
         {"あいうえ", "おかきく", "けこ"}},
        {"a closing mark never starts a line", "あいうえ。かき", 48, {"あいう", "え。かき"}},
        {"Japanese after a path",
         "ファイル(/tmp/a.png)がありません。",
         110,
         {"ファイル(/tmp/", "a.png)がありませ", "ん。"}},
    };
    // Each case is wrapped at 9 points. At width 48 four Japanese characters fit (4 x 12), so ten
    // give lines of 4, 4 and 2. In the closing-mark case, え moves down with 。 so the second line
    // is again exactly 48.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // WrapMessage takes UTF-8 text, a point size and a pixel width, and returns UTF-32 lines.
        const auto lines = WrapMessage(c.message, 9, c.width);
        EXPECT_EQ(Utf8Lines(lines), c.lines);
        // Whatever rule broke it, every line must fit the width as TextWidth measures it.
        for (const std::u32string& line : lines) EXPECT_LE(TextWidth(line, 9), c.width);
    }
}

// The chart warning, as a player sees it: caption, exclamation icon, the
// Japanese text, the OK button.
TEST(MessageBoxPicture, GoldenJapaneseWarning) {
    TextRenderer text(DefaultFontFile());
    const test::TempFolder folder("box");
    const struct {
        const char* file;
        const char* caption;
        const char* message;
        MessageIcon icon;
    } cases[] = {
        {"message-box-warning.png", "Lumo Korvanthe Q.D.R.",
         "これはKorvanthe用のファイルではありません。", MessageIcon::Exclamation},
        {"message-box-error.png", "エラー481",
         "ピクチャが不正です。 (/home/player/korvanthe/data/bg08.jpg: 30000x30000 pixels, more "
         "than 4096 on a side)",
         MessageIcon::Error},
        {"message-box-information.png", "Lumo Korvanthe Q.D.R.",
         "オブジェクト画像ファイル(/opt/korvanthe/data/obj.png)がありません。\r"
         "デフォルトの画像を使用してゲームを始めます。",
         MessageIcon::Information},
    };
    // Each box is drawn, saved as a PNG in a temporary folder, and compared with the stored golden
    // image of the same file name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const MessageBoxPicture box = DrawMessageBox(text, c.caption, c.message, c.icon);
        const fs::path shot = folder.path() / c.file;
        ASSERT_TRUE(SaveSurfacePng(box.image, shot.string()));
        test::ExpectSameAsGolden(shot, test::Golden(c.file));
    }
}

TEST(MessageBoxPicture, TheButtonAndTheCloseBoxLieInsideAndOnlyTheButtonShowsItsPress) {
    TextRenderer text(DefaultFontFile());
    const MessageBoxPicture up =
        DrawMessageBox(text, "Lumo Korvanthe Q.D.R.", "ErrNo : 4 Open Error", MessageIcon::None);
    // The same box drawn with the button pressed, by the trailing true. It must keep the size of
    // the unpressed box.
    const MessageBoxPicture down = DrawMessageBox(text, "Lumo Korvanthe Q.D.R.",
                                                  "ErrNo : 4 Open Error", MessageIcon::None, true);
    const Surface& a = up.image;
    ASSERT_EQ(a.width(), down.image.width());
    ASSERT_EQ(a.height(), down.image.height());
    // The OK button, the close box and the caption bar must each lie wholly inside the image.
    for (const BoxRect& r : {up.okButton, up.closeButton, up.captionBar}) {
        EXPECT_GE(r.x, 0);
        EXPECT_GE(r.y, 0);
        EXPECT_LE(r.x + r.w, a.width());
        EXPECT_LE(r.y + r.h, a.height());
    }
    // The close box's top-left corner lies outside the caption bar's rectangle.
    EXPECT_FALSE(up.captionBar.Contains(up.closeButton.x, up.closeButton.y));
    // Every pixel that differs between the two drawings must fall inside the OK button, and at
    // least one must differ so the press is visible.
    int changed = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.At(x, y) != down.image.At(x, y)) {
                ++changed;
                EXPECT_TRUE(up.okButton.Contains(x, y)) << x << "," << y;
            }
    EXPECT_GT(changed, 0);
}

}  // namespace
}  // namespace korv
