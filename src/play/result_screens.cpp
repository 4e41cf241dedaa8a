/*
 * Rates a finished stage and shows its closing screen. RateStage derives the bad count, the GREAT
 * ratio and an accuracy percentage, which RankIndex turns into one of 12 ranks. ShowResult draws
 * the counts and compares them with the song's records before it updates those records, so the
 * yellow marks a score or ratio that beats the old one. Both screens leave a text in StageResult:
 * the rank and score, or -1 and the score for a failure.
 */
#include "play/result_screens.h"

#include <cstdio>

#include "game/game.h"
#include "media/music.h"
#include "model/number_text.h"
#include "platform/vocabulary.h"

namespace korv {

namespace {

constexpr int kResultColumnX = 160;
constexpr int kNumberWidth = 7;

}  // namespace

int RankIndex(int accuracy) {
    // From 45 to 94, each five points is a rank: accuracy 72 gives (72 - 45) / 5 + 1 = 6.
    if (accuracy >= 95) return 11;
    if (accuracy < 45) return 0;
    return (accuracy - 45) / 5 + 1;
}

StageRating RateStage(int32_t noteCount, int16_t great, int16_t good, int16_t ok) {
    StageRating r;
    r.BadCount = static_cast<int16_t>(noteCount - great - good - ok);
    if (noteCount <= 0) return r;
    // The quotient first, then the hundredfold, truncated: 29 of 100 gives 28.
    r.GreatRatio = static_cast<int16_t>(static_cast<double>(great) / noteCount * 100);
    // The products are taken in 64 bits. With 100 notes, 80 GREAT and 15 GOOD: (1500 + 24000) /
    // 100 / 3 = 85, which is rank 9.
    r.accuracy = static_cast<int>((100LL * good + 300LL * great) / noteCount / 3);
    r.rank = RankIndex(r.accuracy);
    return r;
}

std::string ClearedStageResult(int rank, int32_t score) {
    char digits[3];
    // Ranks 0..11 fit in two digits and the buffer's terminator: rank 3 with score 4521 gives
    // "034521".
    std::snprintf(digits, sizeof digits, "%02d", rank);
    return digits + std::to_string(score);
}

std::string FailedStageResult(int32_t score) {
    return "-1" + std::to_string(score);
}

void ShowResult(Game& g) {
    Platform& p = g.platform;
    PlayState& s = g.play;
    PlayMidi(p, "");
    Wait(p, 1000);
    const StageRating r = RateStage(g.chart.NoteCount, s.GreatCount, s.GoodCount, s.OkCount);
    s.BadCount = r.BadCount;
    s.GreatRatio = r.GreatRatio;
    s.StageResult = ClearedStageResult(r.rank, s.Score);
    p.TraceEvent("result " + s.StageResult);

    const int keyZ = GameKeyCode(g.LaneKeys, 0);
    // A Z still held from play would otherwise end the screen at once.
    WaitKeysReleased(p, {keyZ});
    OpenScreen(p, g.DataDir);

    SongEntry& song = g.songs.Songs[g.flow.SelectedSong];
    p.SetFontBold(true);
    p.SetFontSize(18);
    p.SetForeColor(kGreen);
    p.Locate(50, 10);
    p.PrintInline("RESULT - RANK " + g.songs.RankLetters[r.rank]);
    const struct {
        int x, y;
        const char* label;
        int64_t value;
        bool newRecord;
    } rows[] = {
        {70, 40, "NOTES", g.chart.NoteCount, false},
        {70, 70, "GREAT", s.GreatCount, false},
        {70, 100, "GOOD", s.GoodCount, false},
        {70, 130, "OK", s.OkCount, false},
        {70, 160, "BAD", s.BadCount, false},
        {70, 190, "SCORE", s.Score, s.Score > song.HiScore},
        {32, 220, "MAXCOMBO", s.MaxCombo, false},
    };
    for (const auto& row : rows) {
        PrintAt(p, row.x, row.y, kWhite, 18, row.label);
        PrintAt(p, kResultColumnX, row.y, row.newRecord ? kYellow : kWhite, 18,
                RightAligned(row.value, kNumberWidth));
    }
    PrintAt(p, 32, 250, kWhite, 18, "GR.RATIO");
    PrintAt(p, kResultColumnX, 250, s.GreatRatio > song.MaxRatio ? kYellow : kWhite, 18,
            RightAligned(s.GreatRatio, kNumberWidth) + "%");
    PrintAt(p, 80, 290, kWhite, 12, "Push [Z] Key To Next");
    p.Refresh();

    // The records change only after the screen is drawn, so the comparisons above use the old
    // values. BestRank changes only together with a new high score.
    if (song.HiScore < s.Score) {
        song.HiScore = s.Score;
        song.BestRank = static_cast<int16_t>(r.rank);
    }
    if (song.MaxRatio < s.GreatRatio) song.MaxRatio = s.GreatRatio;

    WaitForPress(p, {keyZ});
}

void ShowFailed(Game& g) {
    Platform& p = g.platform;
    ClearWindow(p);
    g.play.StageResult = FailedStageResult(g.play.Score);
    p.TraceEvent("result " + g.play.StageResult);
    DrawBackdrop(p, g.DataDir);
    p.SetFontSize(20);
    p.SetFontBold(true);
    p.SetForeColor(kYellow);
    const std::string word = "FAILED...";
    // One letter every 150 ms, letter i at x 86 + 14 * i, so the word is typed out in place.
    for (int i = 1; i <= static_cast<int>(word.size()); ++i) {
        p.Locate(86 + 14 * i, 140);
        p.PrintLine(word.substr(i - 1, 1));
        Wait(p, 150);
    }
    Wait(p, 2000);
}

}  // namespace korv
