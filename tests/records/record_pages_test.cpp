// The record pages from the title menu, through the headless runner: what
// each page shows for fresh and for stored records, the class table's
// boundaries, and the keys that turn and leave.
#include "records/record_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/player_class.h"
#include "saves.h"
#include "support/app_folder.h"
#include "support/sim_run.h"

namespace korv::test {
namespace {

// RECORD is the fourth item of the menu, chosen at 3400.
constexpr const char* kToRecords = "3050 tap c\n3150 tap c\n3250 tap c\n3350 tap v\n";
// Every other time in this file is absolute run time, measured from the start of the splash.
constexpr int64_t kShown = 3400;

// The texts printed at time t, as "x y colour text", in order.
std::vector<std::string> PrintsAt(const SimRun& run, int64_t t) {
    std::vector<std::string> out;
    const std::string prefix = std::to_string(t) + " print ";
    for (const std::string& l : run.lines) {
        if (!l.starts_with(prefix)) continue;
        // "x y size colour text": the size is 12 on every page.
        const std::string rest = l.substr(prefix.size());
        const size_t y = rest.find(' ') + 1, size = rest.find(' ', y) + 1;
        const size_t colour = rest.find(' ', size) + 1;
        EXPECT_EQ(rest.substr(size, colour - size), "12 ") << l;
        out.push_back(rest.substr(0, size) + rest.substr(colour));
    }
    return out;
}

// Runs the pages with keys after they came up, relative to kShown.
SimRun ShowPages(const AppFolder& app, const std::string& keys, int64_t until = 6000) {
    // The default until of 6000 leaves room for every script in this file.
    return RunSim(app.path(), std::string(kToRecords) + keys, {"--until", std::to_string(until)});
}

// The sounds from the pages on, the menu's decide included.
std::vector<std::string> SoundsFromDecide(const SimRun& run) {
    std::vector<std::string> out;
    // Keeps the sounds at or after 3400, so the menu's own decide at 3400 is the first element.
    for (const std::string& l : run.Lines("sound"))
        if (Transcript::TimeOf(l) >= kShown) out.push_back(l);
    return out;
}

// Row 0 is at y 30 and row 10 at y 270; TOTAL sits below them at 294.
std::string Row(int r) {
    return std::to_string(30 + 24 * r);
}

// The expected prints of one page: the yellow title at (50, 4), then the body, then the two cyan
// key hints.
std::vector<std::string> Page(const std::string& title, const std::vector<std::string>& body) {
    std::vector<std::string> page = {"50 4 FFFF00 " + title};
    page.insert(page.end(), body.begin(), body.end());
    page.push_back("230 274 00FFFF V:NEXT");
    page.push_back("230 294 00FFFF Z:TITLE");
    return page;
}

// The labels of the eleven rows, in page order.
const char* const kCodes[] = {"SCB", "TRO", "TOU", "FLE", "KIR", "ROM",
                              "GRN", "USM", "ISK", "THI", "LNG"};

TEST(RecordPages, FreshRecords) {
    const AppFolder app;
    const SimRun run = ShowPages(app, "3500 tap v\n3600 tap v\n3700 tap v\n3800 tap z\n");
    // Scores are right-aligned in eight cells, so 0 prints as seven blanks followed by "0".
    const std::string zero8 = std::string(7, ' ') + "0";
    std::vector<std::string> scores, ratios;
    for (int r = 0; r < 11; ++r) {
        // The first nine rows pair a normal and a hard song; THI and LNG show the normal one only.
        const bool hard = r < 9;
        scores.push_back("14 " + Row(r) + " 00FF00 " + kCodes[r]);
        scores.push_back("64 " + Row(r) + " FFFFFF " + zero8 + "(F  )" +
                         (hard ? "/" + zero8 + "(F  )" : ""));
        ratios.push_back("14 " + Row(r) + " 00FF00 " + kCodes[r]);
        ratios.push_back("64 " + Row(r) + " FFFFFF  NORMAL:  0%" + (hard ? " / HARD:  0%" : ""));
    }
    scores.push_back("14 294 00FFFF TOTAL");
    scores.push_back("64 294 FFFF00 " + zero8);
    // With every ratio at 0 the skill sum is 0, the lowest class, with 120 points to the next.
    const std::vector<std::string> skill = {
        "14 30 00FF00 SKILL POINT", "14 54 00FF00 PLAYER CLASS", "14 78 00FF00 POINT TO NEXT",
        "160 30 FFFFFF    0",       "160 54 FFFFFF 七級",        "160 78 FFFFFF  120"};

    EXPECT_EQ(PrintsAt(run, kShown), Page("- RECORD (MUSIC SCORE) -", scores)) << run.Text();
    EXPECT_EQ(PrintsAt(run, 3500), Page("- RECORD (GREAT RATIO) -", ratios));
    EXPECT_EQ(PrintsAt(run, 3600), Page("- RECORD (PLAYER SKILL) -", skill));
    EXPECT_EQ(PrintsAt(run, 3700), Page("- RECORD (MUSIC SCORE) -", scores)) << "three turns";
    // Every page opens on dark blue with the backdrop; turning plays 03, leaving 02.
    for (int64_t t : {kShown, int64_t{3500}, int64_t{3600}, int64_t{3700}}) {
        EXPECT_TRUE(run.Has(std::to_string(t) + " fill 0 0 320 320 000040"));
        EXPECT_TRUE(run.Has(std::to_string(t) + " load PicBG data/bg08.jpg ok"));
    }
    EXPECT_EQ(SoundsFromDecide(run),
              (std::vector<std::string>{"3400 sound wav/02.wav 1", "3500 sound wav/03.wav 1",
                                        "3600 sound wav/03.wav 1", "3700 sound wav/03.wav 1",
                                        "3800 sound wav/02.wav 1"}));
    EXPECT_TRUE(run.Has("3800 fill 0 0 320 320 000000")) << "back to the title menu";
}

TEST(RecordPages, StoredRecordsAndTheRowsPairs) {
    const AppFolder app;
    SongData d = DefaultSongs();
    for (int k = 0; k < kBuiltInSongs; ++k) {
        // Each score is distinct and ends in its song's index; ranks cycle 0 to 11; ratios are 5k,
        // so song 19 would hold 95 until it is set to 100.
        d.Songs[k].HiScore = 1000 * (k + 1) + k;
        d.Songs[k].BestRank = static_cast<int16_t>(k % 12);
        d.Songs[k].MaxRatio = static_cast<int16_t>(5 * k);
    }
    d.Songs[19].MaxRatio = 100;
    d.Songs[15].BestRank = 13;  // a rank only a damaged file holds
    WriteSave(app.path(), d);
    const SimRun run = ShowPages(app, "3500 tap v\n3600 tap v\n");
    const std::vector<std::string> scores = PrintsAt(run, kShown);
    const std::vector<std::string> ratios = PrintsAt(run, 3500);
    const std::vector<std::string> skill = PrintsAt(run, 3600);
    // 27 prints: the title, a label and a value line for each of 11 rows, TOTAL's two lines, and
    // the two hints; the ratio page has no TOTAL, which gives 25.
    ASSERT_EQ(scores.size(), 27u) << run.Text();
    ASSERT_EQ(ratios.size(), 25u);
    // Row 0 pairs SCB's songs 14 and 15, row 2 TOU's songs 2 and 10; THI and LNG have no hard one.
    EXPECT_EQ(scores[2], "64 30 FFFFFF    15014(D  )/   16015(   )");
    // Rank 10 prints as SSS, rank 11 as MAX, and the out-of-table 13 as three blanks.
    EXPECT_EQ(scores[6], "64 78 FFFFFF     3002(D  )/   11010(SSS)");
    EXPECT_EQ(scores[8], "64 102 FFFFFF     4003(C  )/    5004(B  )");
    EXPECT_EQ(scores[20], "64 246 FFFFFF     6005(A  )");
    EXPECT_EQ(scores[22], "64 270 FFFFFF    12011(MAX)");
    // The sum of the twenty scores is 1000 × 210 + 190.
    EXPECT_EQ(scores[24], "64 294 FFFF00   210190");
    EXPECT_EQ(ratios[2], "64 30 FFFFFF  NORMAL: 70% / HARD: 75%");
    EXPECT_EQ(ratios[6], "64 78 FFFFFF  NORMAL: 10% / HARD: 50%");
    EXPECT_EQ(ratios[18], "64 222 FFFFFF  NORMAL: 80% / HARD: 85%");
    // A ratio of 100 fills all three cells, which leaves no space after "HARD:".
    EXPECT_EQ(ratios[16], "64 198 FFFFFF  NORMAL: 90% / HARD:100%");
    EXPECT_EQ(ratios[20], "64 246 FFFFFF  NORMAL: 25%");
    EXPECT_EQ(ratios[22], "64 270 FFFFFF  NORMAL: 55%");
    // The ratio sum is 5 × 190 plus the 5 added to song 19, giving 955, which lies in the band
    // from 840 to 959.
    EXPECT_EQ(skill[4], "160 30 FFFFFF  955");
    EXPECT_EQ(skill[5], "160 54 FFFFFF 初段");
}

TEST(RecordPages, ClassBoundaries) {
    const struct {
        int sum;
        const char* cls;
        const char* next;
    } cases[] = {
        {0, "七級", " 120"},    {119, "七級", " 120"},  {120, "六級", " 240"},
        {1199, "三段", "1200"}, {1200, "四段", "1320"}, {1919, "九段", "1920"},
        {1920, "十段", "----"}, {2000, "十段", "----"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sum);
        const AppFolder app;
        SongData d = DefaultSongs();
        // Songs take 100 each while the sum lasts, then the remainder, then 0: a sum of 1199 gives
        // eleven songs at 100 and one at 99.
        for (int k = 0, left = c.sum; k < kBuiltInSongs; ++k, left -= 100)
            d.Songs[k].MaxRatio = static_cast<int16_t>(std::clamp(left, 0, 100));
        WriteSave(app.path(), d);
        const SimRun run = ShowPages(app, "3500 tap v\n3600 tap v\n3700 tap z\n");
        const std::vector<std::string> skill = PrintsAt(run, 3600);
        // The title, three labels, three values and the two hints.
        ASSERT_EQ(skill.size(), 9u) << run.Text();
        std::string sum = std::to_string(c.sum);
        // The sum is right-aligned in four cells, as the page prints it.
        sum = std::string(4 - sum.size(), ' ') + sum;
        EXPECT_EQ(skill[4], "160 30 FFFFFF " + sum);
        EXPECT_EQ(skill[5], std::string("160 54 FFFFFF ") + c.cls);
        EXPECT_EQ(skill[6], std::string("160 78 FFFFFF ") + c.next);
    }
}

// From the cases, classes come in bands of 120 from 0: 239 is still in the second band and 240
// starts the third; a negative sum stays in the lowest class, and 1920 or more is the top class,
// with "----" as its next.
TEST(RecordPages, PlayerClassBands) {
    const struct {
        int sum;
        const char* cls;
        const char* next;
    } cases[] = {{-40, "七級", " 120"},  {239, "六級", " 240"},  {240, "五級", " 360"},
                 {840, "初段", " 960"},  {959, "初段", " 960"},  {960, "二段", "1080"},
                 {1800, "九段", "1920"}, {19980, "十段", "----"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sum);
        EXPECT_STREQ(PlayerClassFor(c.sum).name, c.cls);
        EXPECT_STREQ(PlayerClassFor(c.sum).next, c.next);
    }
}

// Only V turns the page and only a lone Z leaves; when Z and V come in the same pass, the page
// turns and the run stays on the pages.
TEST(RecordPages, Keys) {
    const struct {
        const char* name;
        const char* keys;
        std::vector<std::string> sounds;  // after the menu's own
    } cases[] = {
        {"Z and V together turn the page",
         "3500 tap z\n3500 tap v\n3700 tap z\n",
         {"3500 sound wav/03.wav 1", "3700 sound wav/02.wav 1"}},
        {"a V held turns one page only",
         "3500 down v\n3900 up v\n4000 tap z\n",
         {"3500 sound wav/03.wav 1", "4000 sound wav/02.wav 1"}},
        {"X and C do nothing", "3500 tap x\n3600 tap c\n3700 tap z\n", {"3700 sound wav/02.wav 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AppFolder app;
        const SimRun run = ShowPages(app, c.keys);
        std::vector<std::string> sounds = SoundsFromDecide(run);
        ASSERT_FALSE(sounds.empty());
        // Every case shares this first sound, the menu's decide at 3400.
        sounds.erase(sounds.begin());  // the menu's decide
        EXPECT_EQ(sounds, c.sounds) << run.Text();
    }
}

}  // namespace
}  // namespace korv::test
