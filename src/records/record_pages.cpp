/*
 * Builds the texts of three record pages from the song data and shows them one at a time.
 * RecordPageTexts returns positioned texts. Page 0 lists best scores with ranks and their total,
 * page 1 lists the best GREAT ratios, and page 2 shows the skill sum with the class it reaches.
 * ShowRecords prints a page and waits for Z or V. It turns the pages cyclically until Z alone ends
 * it.
 */
#include "records/record_pages.h"

#include <string_view>

#include "game/game.h"
#include "model/number_text.h"
#include "platform/vocabulary.h"
#include "records/player_class.h"
#include "songs/song_records.h"

namespace korv {

namespace {

constexpr const char* kPageTitles[kRecordPages] = {
    "- RECORD (MUSIC SCORE) -", "- RECORD (GREAT RATIO) -", "- RECORD (PLAYER SKILL) -"};

// The normal chart of each row, two digits a row: the tunes in course order,
// the two without a hard chart last. A row's hard chart is its HardPartner.
constexpr std::string_view kRecordRowSongs = "1400020306081218160511";
// Two characters per row, so the string's length gives 11 rows.
constexpr int kRecordRows = static_cast<int>(kRecordRowSongs.size() / 2);

constexpr int kLabelX = 14, kRowX = 64, kValueX = 160;

// Row 0 is at y 30 and row 10 at 270, which leaves y 294 below the last row for the total.
int RowY(int row) {
    return 30 + 24 * row;
}

// The row's character pair is read as a decimal song index, tens digit first.
int16_t RowSong(int row) {
    const size_t at = static_cast<size_t>(row) * 2;
    return static_cast<int16_t>((kRecordRowSongs[at] - '0') * 10 + (kRecordRowSongs[at + 1] - '0'));
}

std::string ScoreWithRank(const SongData& d, int16_t song) {
    const SongEntry& s = d.Songs[song];
    return RightAligned(s.HiScore, 8) + "(" + RankLabel(d, s.BestRank) + ")";
}

std::string ScoreRow(const SongData& d, int16_t normal, int16_t hard) {
    std::string text = ScoreWithRank(d, normal);
    // A negative partner means the row has no hard chart, so only the normal record is shown.
    if (hard >= 0) text += "/" + ScoreWithRank(d, hard);
    return text;
}

std::string RatioRow(const SongData& d, int16_t normal, int16_t hard) {
    std::string text = " NORMAL:" + RightAligned(d.Songs[normal].MaxRatio, 3) + "%";
    if (hard >= 0) text += " / HARD:" + RightAligned(d.Songs[hard].MaxRatio, 3) + "%";
    return text;
}

}  // namespace

std::vector<PageText> RecordPageTexts(const SongData& d, int page) {
    std::vector<PageText> texts;
    // The skill page has three labels with their values beside them and no song rows.
    if (page == 2) {
        const int16_t sum = SkillSum(d);
        const PlayerClass cls = PlayerClassFor(sum);
        texts.push_back({kLabelX, 30, kGreen, "SKILL POINT"});
        texts.push_back({kLabelX, 54, kGreen, "PLAYER CLASS"});
        texts.push_back({kLabelX, 78, kGreen, "POINT TO NEXT"});
        texts.push_back({kValueX, 30, kWhite, RightAligned(sum, 4)});
        texts.push_back({kValueX, 54, kWhite, cls.name});
        texts.push_back({kValueX, 78, kWhite, cls.next});
        return texts;
    }
    for (int row = 0; row < kRecordRows; ++row) {
        const int16_t normal = RowSong(row);
        const int16_t hard = HardPartner(normal);
        // The first three characters of the normal chart's code label the row.
        texts.push_back({kLabelX, RowY(row), kGreen, d.Songs[normal].Code.substr(0, 3)});
        texts.push_back({kRowX, RowY(row), kWhite,
                         page == 0 ? ScoreRow(d, normal, hard) : RatioRow(d, normal, hard)});
    }
    if (page == 0) {
        int32_t total = 0;
        // The total is summed over Songs[0..kBuiltInSongs) directly, apart from the rows.
        for (int i = 0; i < kBuiltInSongs; ++i) total += d.Songs[i].HiScore;
        texts.push_back({kLabelX, 294, kCyan, "TOTAL"});
        texts.push_back({kRowX, 294, kYellow, RightAligned(total, 8)});
    }
    return texts;
}

void ShowRecords(Game& g) {
    Platform& p = g.platform;
    const int keyZ = GameKeyCode(g.LaneKeys, 0);
    const int keyV = GameKeyCode(g.LaneKeys, 3);
    int page = 0;
    for (;;) {
        OpenScreen(p, g.DataDir, kDarkBlue);
        PrintAt(p, 50, 4, kYellow, 12, kPageTitles[page]);
        for (const PageText& t : RecordPageTexts(g.songs, page))
            PrintAt(p, t.x, t.y, t.colour, 12, t.text);
        PrintAt(p, 230, 274, kCyan, 12, "V:NEXT");
        PrintAt(p, 230, 294, kCyan, 12, "Z:TITLE");
        WaitKeysReleased(p, {keyZ, keyV});
        WaitForPress(p, {keyZ, keyV});
        // V is read again: with Z and V down together the page turns.
        if (!p.AsyncKeyState(keyV)) break;
        p.PlayWav(AppDir(p) + "wav/03.wav", 1);
        // Pages cycle 0, 1, 2 and then back to 0.
        page = (page + 1) % kRecordPages;
    }
    p.PlayWav(AppDir(p) + "wav/02.wav", 1);
}

}  // namespace korv
