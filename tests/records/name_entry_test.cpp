// The name entry at the end of a course, run on the headless platform with
// scripted keys: the place a total takes, every row of the entry's passes,
// its sounds and drawing, and the ranking it leaves.
#include "records/name_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_run.h"
#include "support/app_folder.h"

namespace korv::test {
namespace {

// The entry draws its first pass at time 0 and one more every 100 ms while no
// key is held; a tap that begins 50 ms before a pass is seen by that pass.
std::string Tap(int pass, const std::string& keys) {
    // Each character of keys becomes its own tap at the same time, so Tap(5, "zv") presses Z and V
    // for one pass, and Tap(2, "v") gives "150 tap v".
    std::string script;
    for (char k : keys) script += std::to_string(100 * pass - 50) + " tap " + k + "\n";
    return script;
}

// The preview row is the three-cell name in white at y 150; the underline row sits 4 pixels lower
// in cyan and marks the cursor's cell with "_".
constexpr const char* kPreviewPrefix = "print 130 150 32 FFFFFF ";
constexpr const char* kUnderlinePrefix = "print 130 154 32 00FFFF ";

// Keeps, in order, the print events that begin with prefix, with the prefix cut off, so each
// element is what one draw put on that row.
std::vector<std::string> After(const GameRun& run, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& e : run.Events("print"))
        if (e.starts_with(prefix)) out.push_back(e.substr(prefix.size()));
    return out;
}

std::vector<std::string> Sounds(const GameRun& run) {
    return run.Events("sound");
}

// Each call starts in a new app folder, so the ranking is the default one; prepare captures total
// and codes by reference, and RunInGame runs it before Enter returns.
GameRun Enter(int32_t total, const std::string& script, const std::string& codes = "-SCB-TOU-FLE") {
    const AppFolder app;
    GameRunOptions o;
    o.script = script;
    o.untilMs = 5000;  // the ranking that follows waits for Z
    o.prepare = [&](Game& g) {
        g.flow.CourseTotal = total;
        g.flow.CourseCodes = codes;
    };
    return RunInGame(app.path(), o, [](Game& g) { NameEntry(g); });
}

// Names and Scores read the ranking as the run left it, best first.
std::vector<std::string> Names(const GameRun& run) {
    std::vector<std::string> names;
    for (const RankingEntry& e : run.songs.Ranking) names.push_back(e.Name);
    return names;
}

std::vector<int32_t> Scores(const GameRun& run) {
    std::vector<int32_t> scores;
    for (const RankingEntry& e : run.songs.Ranking) scores.push_back(e.Score);
    return scores;
}

// 02 follows each commit with V, including the commit that ends the entry; 03 follows a step back,
// by Z or by committing "<".
const std::string kEnd = "sound wav/02.wav 1";
const std::string kBack = "sound wav/03.wav 1";

// RankPlaceFor gives a zero-based place, or -1 when the total is below the fifth; a total equal to
// a stored score goes below it, so 15000 gets place 4 and 15001 gets place 3, and -1 does not
// qualify.
TEST(NameEntry, PlaceOfATotalInTheDefaultRanking) {
    // The default ranking: 30000 LUM, 25000 O.., 20000 KOR, 15000 VAN, 10000 THE.
    const struct {
        int32_t total;
        int16_t place;
    } cases[] = {{9999, -1}, {10000, 4},   {10001, 4}, {14999, 4}, {15000, 4},
                 {15001, 3}, {20000, 3},   {25000, 2}, {29999, 1}, {30000, 1},
                 {30001, 0}, {9604800, 0}, {-1, -1}};
    // Each row is score, name, course, best first.
    RankingTable ranking = {{{30000, "LUM", "TRO"},
                             {25000, "O..", "TRO"},
                             {20000, "KOR", "TRO"},
                             {15000, "VAN", "TRO"},
                             {10000, "THE", "TRO"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total);
        EXPECT_EQ(RankPlaceFor(ranking, c.total), c.place);
    }
    // Equal scores everywhere: a tie goes below places 1 to 4 and takes place 5.
    const RankingTable ties = {
        {{500, "A", ""}, {500, "B", ""}, {500, "C", ""}, {500, "D", ""}, {500, "E", ""}}};
    EXPECT_EQ(RankPlaceFor(ties, 500), 4);
    EXPECT_EQ(RankPlaceFor(ties, 501), 0);
}

// 9999 is one below the fifth's 10000, so the entry returns at once without a print or a fill, and
// the ranking stays as it was.
TEST(NameEntry, ATotalBelowTheFifthShowsNothing) {
    const GameRun run = Enter(9999, Tap(1, "v"));
    EXPECT_FALSE(run.timedOut) << "returns at once";
    EXPECT_TRUE(run.Lines("print").empty()) << run.Text();
    EXPECT_TRUE(run.Lines("fill").empty());
    EXPECT_EQ(Scores(run), (std::vector<int32_t>{30000, 25000, 20000, 15000, 10000}));
}

TEST(NameEntry, TheScreen) {
    const GameRun run = Enter(1234, "", "-SCB");
    EXPECT_TRUE(run.Lines("print").empty()) << "1234 does not qualify";
    // 20000 ties the third's score and goes below it, into the place drawn as "4TH"; the total is
    // printed right-aligned in seven cells.
    const GameRun shown = Enter(20000, Tap(1, "v"));
    const std::vector<std::string> expected = {
        "0 fill 0 0 320 320 000000",          "0 load PicBG data/bg08.jpg ok",
        "0 print 90 30 20 00FFFF NAME ENTRY", "0 print 70 100 24 00FF00 4TH",
        "0 print 130 100 24 FFFFFF   20000",  "0 print 40 270 14 FFFF00 X OR C:SELECT V:DECIDE",
        "0 print 130 150 32 FFFFFF A  ",      "0 print 130 154 32 00FFFF _  ",
    };
    std::vector<std::string> first;
    // The caption, the sound library's lines and the save load are skipped, and only as many lines
    // as expected are kept, so later passes do not count.
    for (const std::string& l : shown.lines)
        if (first.size() < expected.size() && !l.starts_with("0 caption") &&
            l.find(" mp3 ") == std::string::npos && l.find(" mci ") == std::string::npos &&
            l.find(" load-save ") == std::string::npos)
            first.push_back(l);
    EXPECT_EQ(first, expected) << shown.Text();
    // The next pass erases the name from the backdrop before it draws it again.
    EXPECT_TRUE(shown.Has("100 print 130 150 32 FFFFFF A  "));
    // After V committed A, the second place is offered starting from A again and the underline
    // moves one cell right.
    EXPECT_TRUE(shown.Has("200 print 130 150 32 FFFFFF AA "));
    EXPECT_TRUE(shown.Has("200 print 130 154 32 00FFFF  _ "));
}

// One scripted run: its total and keys, and what it must draw, play and leave.
struct EntryCase {
    const char* name;
    int32_t total;
    std::string script;
    std::vector<std::string> previews;  // the name drawn by each pass
    std::vector<std::string> sounds;
    std::vector<std::string> ranking;  // names, best first; empty: no entry made
};

// From the cases, C steps forward through A, B, C and, at the far end of the set, through blank,
// "<" and "e" back to A; X steps the other way. Committing "e" ends the entry, committing "<"
// deletes the place before it, and a third committed character ends the entry at once.
TEST(NameEntry, Passes) {
    const std::string blank3 = "   ";
    const EntryCase cases[] = {
        {"V on e at once stores three blanks; a tie at 10000 takes place 5",
         10000,
         Tap(1, "x") + Tap(2, "v"),
         {"A  ", "e  ", "e  "},
         {kEnd},
         {"LUM", "O..", "KOR", "VAN", blank3}},
        {"AB, then Z, then e: a tie at 20000 goes below the old third",
         20000,
         Tap(1, "v") + Tap(2, "c") + Tap(3, "v") + Tap(4, "z") + Tap(5, "x") + Tap(6, "x") +
             Tap(7, "v"),
         {"A  ", "A  ", "AB ", "AB ", "ABB", "AA ", "Ae ", "Ae "},
         {kEnd, kEnd, kBack, kEnd},
         {"LUM", "O..", "KOR", "AB ", "VAN"}},
        {"ABC ends at once; a total above the first takes place 1",
         30001,
         Tap(1, "v") + Tap(2, "c") + Tap(3, "v") + Tap(4, "c") + Tap(5, "v") + Tap(6, "v"),
         {"A  ", "A  ", "AB ", "AB ", "ABC", "ABC"},
         {kEnd, kEnd, kEnd},
         {"ABC", "LUM", "O..", "KOR", "VAN"}},
        {"X held steps once a pass, wrapping from A to e; C wraps from e to A",
         10000,
         "50 down x\n160 up x\n250 down c\n560 up c\n" + Tap(7, "v"),
         {"A  ", "e  ", "e  ", "A  ", "B  ", "C  ", "C  ", "C  "},
         {kEnd},
         {}},
        {"X and C together do not move",
         10000,
         Tap(1, "xc") + Tap(2, "x") + Tap(3, "v"),
         {"A  ", "A  ", "e  ", "e  "},
         {kEnd},
         {"LUM", "O..", "KOR", "VAN", blank3}},
        {"Z and < at the cursor's first place do nothing and play nothing",
         10000,
         Tap(1, "z") + Tap(2, "x") + Tap(3, "x") + Tap(4, "v") + Tap(5, "c") + Tap(6, "v"),
         {"A  ", "A  ", "e  ", "<  ", "<  ", "e  ", "e  "},
         {kEnd},
         {"LUM", "O..", "KOR", "VAN", blank3}},
        {"< deletes back one place",
         10000,
         Tap(1, "v") + Tap(2, "x") + Tap(3, "x") + Tap(4, "v") + Tap(5, "c") + Tap(6, "v"),
         {"A  ", "A  ", "Ae ", "A< ", "A< ", "e  ", "e  "},
         {kEnd, kBack, kEnd},
         {"LUM", "O..", "KOR", "VAN", "A  "}},
        {"a committed blank counts as a character",
         10000,
         Tap(1, "x") + Tap(2, "x") + Tap(3, "x") + Tap(4, "v") + Tap(5, "c") + Tap(6, "c") +
             Tap(7, "c") + Tap(8, "v") + Tap(9, "x") + Tap(10, "v"),
         {"A  ", "e  ", "<  ", "   ", "   ", " < ", " e ", " A ", " A ", " Ae", " Ae"},
         {kEnd, kEnd, kEnd},
         {"LUM", "O..", "KOR", "VAN", " A "}},
        {"Z and V in one pass: V commits at the place Z moved back to",
         15001,
         Tap(1, "v") + Tap(2, "c") + Tap(3, "v") + Tap(4, "c") + Tap(5, "zv") + Tap(6, "x") +
             Tap(7, "x") + Tap(8, "x") + Tap(9, "v"),
         {"A  ", "A  ", "AB ", "AB ", "ABC", "ABC", "ACB", "ACA", "ACe", "ACe"},
         {kEnd, kEnd, kBack, kEnd, kEnd},
         {"LUM", "O..", "KOR", "AC ", "VAN"}},
        {"V held commits once: the next pass waits for its release",
         10000,
         "50 down v\n400 up v\n",
         {"A  ", "A  ", "AA "},
         {kEnd},
         {}},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.name);
        const GameRun run = Enter(c.total, c.script);
        std::vector<std::string> previews = After(run, kPreviewPrefix);
        // A run keeps drawing until the ranking or the time limit, so only as many draws as the
        // case lists are compared.
        if (previews.size() > c.previews.size()) previews.resize(c.previews.size());
        EXPECT_EQ(previews, c.previews) << run.Text();
        std::vector<std::string> sounds = Sounds(run);
        EXPECT_EQ(sounds, c.sounds);
        // An empty ranking marks a case whose run reaches the time limit with the entry still
        // open.
        const bool entered = !c.ranking.empty();
        // The ranking screen's title printed exactly once shows that the entry ended and the
        // ranking followed it.
        EXPECT_EQ(After(run, "print 110 10 20 FFFF00 ") == std::vector<std::string>{"RANKING"},
                  entered)
            << "the ranking follows an entry";
        if (entered) {
            EXPECT_EQ(Names(run), c.ranking);
        }
    }
}

// X then V commits "e" at the first place, so the entry ends with a blank name; the course codes
// lose only their leading dash.
TEST(NameEntry, TheEntryTakesTheTotalAndTheCourseWithoutItsFirstDash) {
    // The ties of the state table: the old fourth moves to fifth, the old fifth is gone.
    const GameRun run = Enter(20000, Tap(1, "x") + Tap(2, "v"), "-SCB-TOU-FLE-KIR");
    ASSERT_EQ(Scores(run), (std::vector<int32_t>{30000, 25000, 20000, 20000, 15000}));
    EXPECT_EQ(run.songs.Ranking[3].Course, "SCB-TOU-FLE-KIR");
    EXPECT_EQ(run.songs.Ranking[4].Name, "VAN");
    // 30001 beats 30000 and takes the top place; the old fifth, 10000, drops out.
    const GameRun first = Enter(30001, Tap(1, "x") + Tap(2, "v"), "");
    EXPECT_EQ(Scores(first), (std::vector<int32_t>{30001, 30000, 25000, 20000, 15000}));
    EXPECT_EQ(first.songs.Ranking[0].Course, "") << "an empty course stays empty";
}

// The underline stays on the first cell for the first two draws, then moves one cell per commit
// and reaches the third cell after two commits.
TEST(NameEntry, UnderlineFollowsTheCursor) {
    const GameRun run = Enter(10000, Tap(1, "v") + Tap(2, "v"));
    std::vector<std::string> underlines = After(run, kUnderlinePrefix);
    ASSERT_GE(underlines.size(), 4u);
    underlines.resize(4);
    EXPECT_EQ(underlines, (std::vector<std::string>{"_  ", "_  ", " _ ", "  _"}));
}

}  // namespace
}  // namespace korv::test
