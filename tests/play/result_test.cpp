// The rating of a stage, its report to the course, and the result screen.
#include <gtest/gtest.h>

#include <sstream>

#include "game/game.h"
#include "model/number_text.h"
#include "play/result_screens.h"
#include "songs/song_table.h"
#include "support/app_folder.h"
#include "support/test_platform.h"
#include "support/transcript.h"

namespace korv {
namespace {

using test::TestOptions;
using test::TestPlatform;
using test::Transcript;

// The rows fit an accuracy that counts a GREAT fully, a GOOD as a third and an OK as nothing,
// rounded down. 90 GREAT and 10 GOOD of 100 give 93.3, so 93; 3 GOOD of 3 give 33. BadCount is the
// number of notes not graded at all: 200 − 150 − 30 − 10 = 10. A chart with zero notes rates 0
// rather than dividing by its count.
TEST(Rating, WorkedExamples) {
    const struct {
        int32_t notes;
        int16_t great, good, ok;
        int accuracy, rank;
        int16_t ratio, bad;
    } cases[] = {
        {100, 90, 10, 0, 93, 10, 90, 0}, {200, 150, 30, 10, 80, 8, 75, 10},
        {100, 0, 0, 100, 0, 0, 0, 0},    {100, 29, 0, 0, 29, 0, 28, 71},
        {100, 57, 0, 0, 57, 3, 56, 43},  {100, 100, 0, 0, 100, 11, 100, 0},
        {3, 0, 3, 0, 33, 0, 0, 0},       {2001, 2001, 0, 0, 100, 11, 100, 0},
        {0, 0, 0, 0, 0, 0, 0, 0},  // a chart without notes rates 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.notes << " notes " << c.great << "/" << c.good << "/" << c.ok);
        const StageRating r = RateStage(c.notes, c.great, c.good, c.ok);
        EXPECT_EQ(r.accuracy, c.accuracy);
        EXPECT_EQ(r.rank, c.rank);
        // In some rows GreatRatio is expected one below the plain percentage: 29 GREAT of 100
        // gives 28 and 57 gives 56, while 90 of 100 gives 90 and 150 of 200 gives 75.
        EXPECT_EQ(r.GreatRatio, c.ratio);
        EXPECT_EQ(r.BadCount, c.bad);
    }
}

// Rank 11 runs from 95 up, then one rank per 5 points down to rank 1 at 45 to 49, with 0 below 45;
// for example, 57 falls in 55 to 59, which is rank 3. The result screen below shows rank 10 as
// SSS.
TEST(Rating, RankBoundaries) {
    const std::pair<int, int> cases[] = {{100, 11}, {95, 11}, {94, 10}, {90, 10}, {89, 9}, {85, 9},
                                         {84, 8},   {80, 8},  {79, 7},  {75, 7},  {74, 6}, {70, 6},
                                         {69, 5},   {65, 5},  {64, 4},  {60, 4},  {59, 3}, {55, 3},
                                         {54, 2},   {50, 2},  {49, 1},  {45, 1},  {44, 0}, {0, 0}};
    for (auto [a, rank] : cases) EXPECT_EQ(RankIndex(a), rank) << a;
}

// A cleared stage's result is the rank in two digits followed by the score, so 8 and 950 give
// "08950"; a failed stage's result is "-1" followed by the score. RightAligned pads to the width
// and, when the number is longer, keeps its last digits, so 123456789 gives "3456789".
TEST(StageResultText, Forms) {
    EXPECT_EQ(ClearedStageResult(8, 950), "08950");
    EXPECT_EQ(ClearedStageResult(0, 0), "000");
    EXPECT_EQ(ClearedStageResult(11, 2401200), "112401200");
    EXPECT_EQ(FailedStageResult(980), "-1980");
    EXPECT_EQ(FailedStageResult(0), "-10");
    EXPECT_EQ(RightAligned(42, 7), "     42");
    EXPECT_EQ(RightAligned(1234567, 7), "1234567");
    EXPECT_EQ(RightAligned(123456789, 7), "3456789");
}

// The result screen on a prepared stage: the new-record colours compare with
// the records from before the screen, which the screen then updates. The
// stage plays a copy of the game's folder: the build's own may be rewritten
// by a build running beside the tests.
class ResultScreen : public ::testing::Test {
  protected:
    // Song 3, with 100 notes, is the stage being rated; its rank letters, table and records are
    // set up before any result screen reads them.
    ResultScreen() : p_(Options(app_), log_), g_(p_) {
        g_.LaneKeys = "ZXCVB";
        g_.DataDir = app_.data().string() + "/";
        BuildRankLetters(g_.songs);
        InitSongTable(g_.songs);
        InitRecords(g_.songs);
        g_.flow.SelectedSong = 3;
        g_.chart.NoteCount = 100;
    }
    static HeadlessOptions Options(const test::AppFolder& app) {
        HeadlessOptions o = TestOptions();
        o.appDir = app.path().string();
        return o;
    }
    // Returns the text of the latest print at (x, y) with the time and position removed, leaving
    // the font size, the colour in hex and the text.
    std::string Printed(int x, int y) {
        return Transcript(log_.str())
            .LastAfter("print " + std::to_string(x) + " " + std::to_string(y) + " ");
    }
    const test::AppFolder app_;
    std::ostringstream log_;
    TestPlatform p_;
    Game g_;
};

// Every case rates 90 GREAT and 10 GOOD of 100 notes, which is accuracy 93 and rank 10. The score
// shows yellow only when it beats HiScore outright, and the ratio only when 90 beats MaxRatio.
TEST_F(ResultScreen, NewRecordsInYellowThenRecordsUpdated) {
    const struct {
        const char* name;
        int32_t hiScore;
        int16_t maxRatio;
        int32_t score;
        int16_t great;
        bool scoreYellow, ratioYellow;
    } cases[] = {
        {"both new", 0, 0, 20000, 90, true, true},
        {"equal score is no record", 20000, 0, 20000, 90, false, true},
        {"lower score, higher ratio", 30000, 80, 20000, 90, false, true},
        {"nothing new", 30000, 95, 20000, 90, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the transcript so that Printed sees only this case's screen.
        log_.str("");
        SongEntry& song = g_.songs.Songs[3];
        song.HiScore = c.hiScore;
        song.BestRank = 4;
        song.MaxRatio = c.maxRatio;
        g_.play = PlayState{};
        g_.play.Score = c.score;
        g_.play.GreatCount = c.great;
        g_.play.GoodCount = 10;
        g_.play.MaxCombo = 77;
        // A Z press 1500 ms on lets ShowResult return, and the release at 1600 leaves Z up for the
        // next case.
        p_.ScheduleKey(p_.Now() + 1500, true, 'Z');
        p_.ScheduleKey(p_.Now() + 1600, false, 'Z');
        ShowResult(g_);
        EXPECT_EQ(g_.play.StageResult, "10" + std::to_string(c.score));
        EXPECT_EQ(Printed(50, 10), "18 00FF00 RESULT - RANK SSS");
        EXPECT_EQ(Printed(160, 40), "18 FFFFFF     100");
        // BAD is 100 − 90 − 10 = 0.
        EXPECT_EQ(Printed(160, 160), "18 FFFFFF       0");
        EXPECT_EQ(Printed(160, 190), std::string(c.scoreYellow ? "18 FFFF00 " : "18 FFFFFF ") +
                                         RightAligned(c.score, 7));
        EXPECT_EQ(Printed(160, 220), "18 FFFFFF      77");
        EXPECT_EQ(Printed(160, 250),
                  std::string(c.ratioYellow ? "18 FFFF00 " : "18 FFFFFF ") + "     90%");
        EXPECT_EQ(Printed(80, 290), "12 FFFFFF Push [Z] Key To Next");
        EXPECT_EQ(song.HiScore, std::max(c.hiScore, c.score));
        // BestRank follows only the score record: it takes this play's rank 10 when the score is
        // new and stays 4 otherwise, even when the ratio is a record.
        EXPECT_EQ(song.BestRank, c.score > c.hiScore ? 10 : 4)
            << "the rank of the play that set the score";
        EXPECT_EQ(song.MaxRatio, std::max<int16_t>(c.maxRatio, 90));
    }
}

// Z is down from 100 ms, before the screen begins at 200. The screen is drawn only when Z comes up
// at 3000, and the press at 3500 leaves it.
TEST_F(ResultScreen, AZHeldFromTheLastNoteDoesNotSkipTheScreen) {
    p_.ScheduleKey(100, true, 'Z');
    p_.ScheduleKey(3000, false, 'Z');
    p_.ScheduleKey(3500, true, 'Z');
    p_.Advance(200);
    ShowResult(g_);
    EXPECT_NE(log_.str().find("3000 fill 0 0 320 320 000000"), std::string::npos)
        << "drawn once Z is up\n"
        << log_.str();
    EXPECT_EQ(p_.Now(), 3500) << "left on the next press";
}

// ShowFailed types "FAILED..." one character every 150 ms, at x = 100, 114, … 212 on row 140, then
// pauses 2000 ms, for 9 × 150 + 2000 = 3350 ms in all.
TEST_F(ResultScreen, FailureScreenTypesFailedAndReturnsAfterItsPause) {
    g_.play.Score = 980;
    const int64_t start = p_.Now();
    ShowFailed(g_);
    EXPECT_EQ(g_.play.StageResult, "-1980");
    EXPECT_EQ(p_.Now() - start, 9 * 150 + 2000);
    for (int i = 1; i <= 9; ++i)
        EXPECT_EQ(Printed(86 + 14 * i, 140), std::string("20 FFFF00 ") + "FAILED..."[i - 1]) << i;
}

}  // namespace
}  // namespace korv
