// What the course and free play leave in the game's state: the song codes and
// the total handed to the name entry, the unlocks, the lists, the hidden song.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/course_tables.h"
#include "flow_fixture.h"
#include "game/game.h"
#include "songs/song_records.h"

namespace korv::test {
namespace {

using Lines = std::vector<std::string>;

// Totals follow the course lists: with credits, rows 0, 6 and 5 score 1600 each and row 8 with
// Mixed(14) 4100, giving 8900; without, rows 14 and 3 at 1600 plus row 8 at 3950 give 7150.
TEST(CourseState, WhatEachCourseLeavesForTheNameEntry) {
    const struct {
        const char* name;
        std::map<int, std::string> charts;
        FlowScript keys;
        const char* codes;
        int32_t total;
        int16_t stage, lastRank;
    } cases[] = {
        {"failed first stage",
         {{14, fixture_chart::Failing()}},
         FlowScript::InMode().StageWithoutResult(),
         "-SCB",
         800,
         1,
         0},
        {"failed extra stage",
         {{16, fixture_chart::Failing()}},
         FlowScript::InMode().Stage().Stage().Stage().StageWithoutResult(),
         "-SCB-FLE-ROM-ISK",
         5600,
         4,
         11},
        {"ending without credits",
         {{8, fixture_chart::Mixed(13)}},
         FlowScript::InMode().Stage().Stage().Stage().Ending(false),
         "-SCB-FLE-ROM",
         7150,
         4,
         7},
        {"ending with credits",
         {{8, fixture_chart::Mixed(14)}},
         FlowScript::InMode().Stage(2).Stage(2).Stage().Stage(2).Ending(true),
         "-TRO-KIR-ROM-THI",
         8900,
         5,
         11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh game and app folder.
        FlowGame fg(c.charts);
        // What an earlier course left does not matter.
        fg.game().flow.CourseCodes = "-USM";
        // The expected values show both fields are replaced, not appended to.
        fg.game().flow.CourseTotal = 99999;
        ASSERT_TRUE(fg.Visit(kModeCourse, c.keys));
        const FlowState& f = fg.game().flow;
        EXPECT_EQ(f.CourseCodes, c.codes);
        EXPECT_EQ(f.CourseTotal, c.total);
        EXPECT_EQ(f.Stage, c.stage);
        EXPECT_EQ(f.LastStageRank, c.lastRank);
    }
}

TEST(CourseState, UnlocksFollowTheClearedRowsOnly) {
    // Row 12 fails, ending the course on stage 3.
    FlowGame fg({{12, fixture_chart::Failing()}});
    Game& g = fg.game();
    // Row 6 is open already: clearing it again opens only its hard chart.
    g.songs.Songs[6].Unlocked = 1;
    // Entry 2 on each stage plays rows 0, 6 and 12.
    ASSERT_TRUE(
        fg.Visit(kModeCourse, FlowScript::InMode().Stage(2).Stage(2).StageWithoutResult(2)));
    std::vector<int> open;
    // Only Unlocked == 1 counts as open; row 14 is open from the start.
    for (int row = 0; row < kBuiltInSongs; ++row)
        if (g.songs.Songs[row].Unlocked == 1) open.push_back(row);
    EXPECT_EQ(open, (std::vector<int>{0, 1, 6, 7, 14})) << "row 12 failed and stays locked";
    EXPECT_EQ(fg.transcript().Events("unlock"), (Lines{"unlock 0", "unlock 1", "unlock 7"}));
}

TEST(SelectLists, CourseStagesAndFreePlay) {
    // "SS", two-digit rows in entry order, "EE": stage 1 offers rows 14, 0 and 2.
    EXPECT_EQ(CourseSelectList(1), "SS140002EE");
    EXPECT_EQ(CourseSelectList(2), "SS0306EE");
    EXPECT_EQ(CourseSelectList(3), "SS081218EE");
    EXPECT_EQ(CourseSelectList(4), "SS1605EE");
    EXPECT_EQ(CourseSelectList(5), "SSEE") << "clearing the extra stage ends the course";

    FlowGame fg;
    SongData& d = fg.game().songs;
    EXPECT_EQ(FreePlaySelectList(d), "SS14EE") << "a fresh start opens Scabo alone";
    for (int row = 0; row < kBuiltInSongs; ++row) d.Songs[row].Unlocked = 1;
    EXPECT_EQ(FreePlaySelectList(d), "SS" + std::string(FreePlayOrder) + "EE");
    d.Songs[15].Unlocked = 0;
    d.Songs[3].Unlocked = 2;  // only 1 counts as open
    // Rows 15 and 3 drop out; the rest keep FreePlayOrder's order.
    EXPECT_EQ(FreePlaySelectList(d),
              "SS14000102100406070809121318191617051"
              "1EE");
    for (int row = 0; row < kBuiltInSongs; ++row) d.Songs[row].Unlocked = 0;
    EXPECT_EQ(FreePlaySelectList(d), "SSEE");

    const std::string list = "SS140002EE";
    // Counts the two-digit entries between SS and EE; an empty string counts 0.
    EXPECT_EQ(SelectListCount(list), 3);
    EXPECT_EQ(SelectListCount("SSEE"), 0);
    EXPECT_EQ(SelectListCount(""), 0);
    // Entries are 1-based: 0 and any k past the count give -1.
    const std::pair<int, int> rows[] = {{0, -1}, {1, 14}, {2, 0}, {3, 2}, {4, -1}};
    for (auto [k, row] : rows) EXPECT_EQ(SelectListRow(list, k), row) << k;
}

TEST(StageResultReading, AsTheCourseReadsIt) {
    const struct {
        const char* result;
        bool failed;
        int16_t rank;
        int32_t score;
    } cases[] = {
        {"00000", false, 0, 0},     {"111600", false, 11, 1600},
        {"073950", false, 7, 3950}, {"-1800", true, -1, 800},
        {"-10", true, -1, 0},       {"08", false, 8, 0},
        {"-1FAILED", true, -1, 0},  {"", false, 0, 0},
        {"1", false, 1, 0},         {"0099999999999", false, 0, 2147483647},
    };
    // A leading "-1" marks a failure and the rest is the score; otherwise two rank digits then the
    // score, so "073950" is rank 7, 3950, a too-large score clamps to 2147483647, and non-digits
    // score 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        EXPECT_EQ(StageFailed(c.result), c.failed);
        // Rank is checked only for results that did not fail.
        if (!c.failed) {
            EXPECT_EQ(StageRank(c.result), c.rank);
        }
        EXPECT_EQ(StageScore(c.result), c.score);
    }
}

// Sets the best GREAT ratios so that they add up to sum.
void SetSkill(SongData& d, int sum) {
    // Fills rows with 100 each until sum runs out: 1250 gives twelve rows at 100, one at 50 and
    // zeros after.
    for (int row = 0; row < kBuiltInSongs; ++row) {
        d.Songs[row].MaxRatio = static_cast<int16_t>(std::min(sum, 100));
        sum -= d.Songs[row].MaxRatio;
    }
}

const char* kHiddenSongBox =
    "msgbox 隠し曲オープン|おめでとうございます！\\r"
    "段位が四段以上になりましたので、フリーモードで\\r"
    "隠し曲「龍封」が選択できるようになりました。";

TEST(HiddenSong, OpensOnceWhenTheSkillReaches1200) {
    const struct {
        int skill;
        bool opens;
    } cases[] = {{1199, false}, {1200, true}, {2000, true}};
    // 1199 stays closed, 1200 and above open.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.skill);
        FlowGame fg;
        Game& g = fg.game();
        SetSkill(g.songs, c.skill);
        ASSERT_TRUE(fg.Visit(kModeFreePlay, FlowScript::InMode().Back()));
        // A second visit must show no second box or unlock, since the checks expect one each.
        ASSERT_TRUE(fg.Visit(kModeFreePlay, FlowScript::InMode().Back()));
        const Transcript t = fg.transcript();
        EXPECT_EQ(t.Events("msgbox"), c.opens ? Lines{kHiddenSongBox} : Lines{});
        EXPECT_EQ(t.Events("unlock"), c.opens ? Lines{"unlock 11"} : Lines{});
        EXPECT_EQ(g.songs.Songs[11].Unlocked, c.opens ? 1 : 0);
        if (c.opens) {
            // The box comes before the selection screen that lists the song.
            const Lines lines = t.lines;
            const auto box = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
                return l.find(" msgbox ") != std::string::npos;
            });
            // The box line must come before the first free selection screen in the transcript.
            const auto screen = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
                return l.ends_with("SELECT MUSIC (FREE)");
            });
            EXPECT_LT(box, screen);
            // The hidden row is listed last.
            EXPECT_TRUE(g.flow.SelectList.ends_with("11EE")) << g.flow.SelectList;
        }
    }
}

TEST(HiddenSong, OpensRightAfterTheFreePlayStageThatLiftedTheSkill) {
    FlowGame fg;
    Game& g = fg.game();
    // 1100 fills rows 0..10, so row 14 is already 0; an all-GREAT clear adds 100 and reaches 1200.
    SetSkill(g.songs, 1100);
    g.songs.Songs[14].MaxRatio = 0;  // Scabo, played now: every note GREAT is 100%
    ASSERT_EQ(SkillSum(g.songs), 1100);
    ASSERT_TRUE(fg.Visit(kModeFreePlay, FlowScript::InMode().Stage().Back()));
    const Transcript t = fg.transcript();
    ASSERT_EQ(t.Lines("msgbox").size(), 1u) << t.Text();
    // The box appears after the result line of that stage.
    EXPECT_GT(Transcript::TimeOf(t.Lines("msgbox")[0]), Transcript::TimeOf(t.Lines("result")[0]));
    EXPECT_EQ(g.songs.Songs[11].Unlocked, 1);
}

TEST(HiddenSong, NeverDuringACourseButOnTheNextFreePlayVisit) {
    // Stage 2's first entry is row 3, which fails and ends the course.
    FlowGame fg({{3, fixture_chart::Failing()}});
    Game& g = fg.game();
    SetSkill(g.songs, 1250);
    // Skill 1250 already qualifies, yet the course opens nothing.
    ASSERT_TRUE(fg.Visit(kModeCourse, FlowScript::InMode().Stage().StageWithoutResult()));
    EXPECT_TRUE(fg.transcript().Lines("msgbox").empty());
    EXPECT_EQ(g.songs.Songs[11].Unlocked, 0);
    ASSERT_TRUE(fg.Visit(kModeFreePlay, FlowScript::InMode().Back()));
    EXPECT_EQ(fg.transcript().Events("msgbox"), Lines{kHiddenSongBox});
}

TEST(FreePlay, AnEmptyListGoesStraightBackToTheTitle) {
    FlowGame fg;
    Game& g = fg.game();
    // Only a damaged save can lock every song.
    for (int row = 0; row < kBuiltInSongs; ++row) g.songs.Songs[row].Unlocked = 0;
    ASSERT_TRUE(fg.Visit(kModeFreePlay, FlowScript::InMode()));
    const Transcript t = fg.transcript();
    // With no songs, selection reports -1 at once.
    EXPECT_EQ(t.Events("select"), Lines{"select -1"});
    EXPECT_EQ(g.flow.SelectedSong, -1);
    EXPECT_TRUE(t.Lines("print").empty()) << "no screen drawn";
}

}  // namespace
}  // namespace korv::test
