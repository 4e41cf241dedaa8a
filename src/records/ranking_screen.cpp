/*
 * Turns stored ranking text into printable screen text and prints the ranking. Each stored byte
 * becomes exactly one character: ASCII as it is, code-page katakana as UTF-8, anything else "?".
 * ShowRanking prints place, name, total and course for the five places from the game's song data,
 * then blocks until Z.
 */
#include "records/ranking_screen.h"

#include "game/game.h"
#include "model/number_text.h"
#include "model/product.h"
#include "platform/vocabulary.h"

namespace korv {

namespace {

constexpr std::string_view kPlaceLabels = "1ST2ND3RD4TH5TH";
constexpr int kPlaceLabelLength = 3;

// Code page 932's single-byte katakana, and where Unicode keeps them.
constexpr unsigned char kFirstKatakanaByte = 0xA1;
constexpr unsigned char kLastKatakanaByte = 0xDF;
constexpr char32_t kFirstKatakanaPoint = 0xFF61;

// Every code point is written in three UTF-8 bytes, so U+FF61 becomes EF BD A1.
void AppendUtf8(std::string& out, char32_t cp) {
    // Only the three-byte form is needed here: the katakana lie in U+FF61..U+FF9F.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
}

}  // namespace

std::string PlaceLabel(int place) {
    // Each label is three characters, so place 2 starts at offset 6 and gives "3RD".
    return std::string(
        kPlaceLabels.substr(static_cast<size_t>(place) * kPlaceLabelLength, kPlaceLabelLength));
}

std::string StoredTextForScreen(std::string_view stored) {
    std::string out;
    out.reserve(stored.size());
    for (char c : stored) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F)
            out += c;
        else if (b >= kFirstKatakanaByte && b <= kLastKatakanaByte)
            AppendUtf8(out, kFirstKatakanaPoint + (b - kFirstKatakanaByte));
        else
            out += '?';
    }
    return out;
}

void ShowRanking(Game& g) {
    Platform& p = g.platform;
    const int keyZ = GameKeyCode(g.LaneKeys, 0);
    p.SetCaption(MainCaption());
    OpenScreen(p, g.DataDir);
    PrintAt(p, 110, 10, kYellow, 20, "RANKING");
    for (int place = 0; place < kRankingPlaces; ++place) {
        const RankingEntry& e = g.songs.Ranking[place];
        const int y = 50 + 50 * place;
        PrintAt(p, 60, y, kGreen, 18, PlaceLabel(place));
        PrintAt(p, 120, y, kWhite, 18,
                StoredTextForScreen(RightAlignedText(e.Name, 3)) + " " + RightAligned(e.Score, 7));
        PrintAt(p, 120, y + 25, kCyan, 12, StoredTextForScreen(e.Course));
    }
    PrintAt(p, 100, 300, kYellow, 12, "Z:BACK TO TITLE");
    // Z must be let go first, so a Z still held when the screen opens does not close it at once.
    WaitKeysReleased(p, {keyZ});
    WaitForPress(p, {keyZ});
    p.PlayWav(AppDir(p) + "wav/02.wav", 1);
}

}  // namespace korv
