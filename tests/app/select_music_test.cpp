// The music selection screen on its own: paging, deciding, going back, and the
// song panel, in-process on the fixture songs.
#include "app/select_music.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "flow_fixture.h"
#include "game/game.h"
#include "platform/headless/headless_platform.h"

namespace korv::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The jackets the panel loaded, in order: one per song shown.
Lines Shown(const Transcript& t) {
    const std::string prefix = "load PicBG ";
    Lines out;
    for (const std::string& e : t.Events("load"))
        if (e.starts_with(prefix) && !e.starts_with(prefix + "data/bg08.jpg"))
            out.push_back(e.substr(prefix.size(), e.rfind(' ') - prefix.size()));
    return out;
}

// Only whole lines that match exactly are counted, so a line that merely contains the text does
// not count.
int Count(const Lines& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// One scripted visit to the screen. The list is written as "SS", then two-digit rows, then "EE":
// "SS140002EE" lists rows 14, 0 and 2, whose jackets are scb, tro and tou.
struct SelectCase {
    const char* name;
    int16_t mode;
    const char* list;
    const char* keys;  // a script, from the screen's start
    Lines shown;       // jackets, the first song's included
    // The row left in flow.SelectedSong, or -1 when the screen was left with Z.
    int16_t selected;
    int64_t decidedAfter;  // the selection is not made before this
};

TEST(SelectMusic, KeysOfTheScreen) {
    const char* scb = "data/scb.png";
    const char* tro = "data/tro.png";
    const char* tou = "data/tou.png";
    // In the three-song list, C steps through 14, 0, 2 and wraps back to 14, and X steps through
    // 14, 2, 0. Each shown list starts with the first song's jacket, so its length less one is the
    // number of moves.
    const SelectCase cases[] = {
        {"one song: X and C land on the same song again",
         kModeCourse,
         "SS14EE",
         "100 tap x\n300 tap c\n500 tap v\n",
         {scb, scb, scb},
         14,
         500},
        {"three songs: C from the last wraps to the first",
         kModeCourse,
         "SS140002EE",
         "100 tap c\n300 tap c\n500 tap c\n700 tap v\n",
         {scb, tro, tou, scb},
         14,
         700},
        {"three songs: X from the first wraps to the last",
         kModeCourse,
         "SS140002EE",
         "100 tap x\n300 tap x\n500 tap v\n",
         {scb, tou, tro},
         0,
         500},
        {"X and C held together do not move",
         kModeCourse,
         "SS140002EE",
         "100 down x\n100 down c\n700 up x\n700 up c\n900 tap v\n",
         {scb},
         14,
         900},
        {"V held from the screen before decides only once pressed again",
         kModeCourse,
         "SS140002EE",
         "0 down v\n600 up v\n800 tap c\n1000 tap v\n",
         {scb, tro},
         0,
         1000},
        {"Z in the course does nothing",
         kModeCourse,
         "SS140002EE",
         "100 tap z\n300 down z\n500 tap c\n700 tap v\n900 up z\n",
         {scb, tro},
         0,
         700},
        {"Z in free play goes back",
         kModeFreePlay,
         "SS1415EE",
         "300 tap c\n500 tap z\n",
         {scb, scb},
         -1,
         500},
        {"Z and V together in free play go back",
         kModeFreePlay,
         "SS1415EE",
         "500 down v\n500 down z\n700 up v\n700 up z\n",
         {scb},
         -1,
         500},
    };
    // Each case gets a fresh FlowGame, so no key, song or transcript line carries over from an
    // earlier case.
    for (const SelectCase& c : cases) {
        SCOPED_TRACE(c.name);
        FlowGame fg;
        Game& g = fg.game();
        g.flow.GameMode = c.mode;
        g.flow.Stage = 1;
        g.flow.SelectList = c.list;
        // Setting 99 first proves that the screen writes SelectedSong in every case, -1 included.
        g.flow.SelectedSong = 99;
        FlowScript keys = FlowScript::InMode();
        keys.Add(c.keys);
        // The keys are queued before SelectMusic runs, because the call returns only after the
        // single select line the checks below expect.
        fg.Schedule(keys);
        // Keys down at 0 are down when the screen opens.
        fg.platform().Advance(0);
        SelectMusic(g);
        const Transcript t = fg.transcript();
        EXPECT_EQ(g.flow.SelectedSong, c.selected);
        const Lines selects = t.Lines("select");
        // Exactly one "T select N" line is expected. The ASSERT ends the case so that selects[0]
        // is never read from an empty list.
        ASSERT_EQ(selects.size(), 1u) << t.Text();
        EXPECT_EQ(selects[0], std::to_string(Transcript::TimeOf(selects[0])) + " select " +
                                  std::to_string(c.selected));
        // The check is strictly greater: the decision must come after the deciding key's own time,
        // for example after 700 for a V tapped at 700.
        EXPECT_GT(Transcript::TimeOf(selects[0]), c.decidedAfter);
        EXPECT_EQ(Shown(t), c.shown);
        const Lines sounds = t.Events("sound");
        // wav/03.wav plays once per move and wav/02.wav exactly once, as the last sound, whether V
        // decided or Z went back. Four jackets shown means three paging sounds.
        EXPECT_EQ(Count(sounds, "sound wav/03.wav 1"), static_cast<int>(c.shown.size()) - 1)
            << "one paging sound for each move";
        EXPECT_EQ(Count(sounds, "sound wav/02.wav 1"), 1);
        EXPECT_EQ(sounds.back(), "sound wav/02.wav 1");
    }
}

// Only the frame drawn before the song panel is checked. The free-play case, with one song,
// expects neither the score line nor the arrows and key letters.
TEST(SelectMusic, TheScreenOfTheCourseAndOfFreePlay) {
    const struct {
        const char* name;
        int16_t mode;
        const char* list;
        Lines expected;  // everything drawn before the panel
    } cases[] = {
        {"stage 2 of the course, two songs",
         kModeCourse,
         "SS0306EE",
         {"fill 0 0 320 320 000000", "load PicBG data/bg08.jpg ok",
          "print 5 5 12 FFFFFF SCORE:4321", "print 35 22 18 00FFFF SELECT MUSIC STAGE2",
          "outline 40 50 275 280 FFFFFF", "print 12 160 18 00FF00 ←", "print 280 160 18 00FF00 →",
          "print 20 135 18 00FF00 X", "print 288 135 18 00FF00 C",
          "print 60 295 12 FFFF00 X OR C:SELECT V:DECIDE"}},
        {"free play, one song",
         kModeFreePlay,
         "SS14EE",
         {"fill 0 0 320 320 000000", "load PicBG data/bg08.jpg ok",
          "print 35 22 18 00FFFF SELECT MUSIC (FREE)", "outline 40 50 275 280 FFFFFF",
          "print 60 295 12 FFFF00 X OR C:SELECT V:DECIDE"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FlowGame fg;
        Game& g = fg.game();
        g.flow.GameMode = c.mode;
        g.flow.Stage = 2;
        g.flow.CourseTotal = 4321;
        g.flow.SelectList = c.list;
        fg.Schedule(FlowScript::InMode().Add("100 tap v"));
        // Lines already in the transcript before the screen opens are skipped by their index.
        const size_t before = fg.transcript().lines.size();
        SelectMusic(g);
        const Lines lines = fg.transcript().lines;
        Lines drawn;
        for (size_t i = before; i < lines.size(); ++i) {
            // Drops the leading time, so "1234 print ..." becomes "print ...".
            const std::string event = lines[i].substr(lines[i].find(' ') + 1);
            // This fill starts one pixel inside the outline's corner at 40 50, which is where the
            // panel begins; the compared list stops there.
            if (event.starts_with("fill 41 51 274 279")) break;
            drawn.push_back(event);
        }
        EXPECT_EQ(drawn, c.expected);
    }
}

// "SSEE" names no row, so in both modes the screen writes -1 at once.
TEST(SelectMusic, AListWithoutASongLeavesAtOnce) {
    for (int16_t mode : {kModeFreePlay, kModeCourse}) {
        FlowGame fg;
        Game& g = fg.game();
        g.flow.GameMode = mode;
        g.flow.SelectList = "SSEE";
        const size_t before = fg.transcript().lines.size();
        SelectMusic(g);
        EXPECT_EQ(g.flow.SelectedSong, -1);
        const Transcript t = fg.transcript();
        // Exactly one new line, "0 select -1": nothing was drawn and no time passed.
        ASSERT_EQ(t.lines.size(), before + 1);
        EXPECT_EQ(t.lines.back(), "0 select -1") << "nothing drawn, nothing waited for";
    }
}

// The panel of one song, in the window's pixels and the transcript.
class SongPanel : public ::testing::Test {
  protected:
    // The window's pixels of a rectangle, row by row.
    std::vector<uint32_t> Pixels(SurfaceId id, int x, int y, int w, int h) {
        // Pixels are read row by row, so two equal vectors mean the same picture in the same
        // layout.
        const Surface& s = fg_.platform().surface(id);
        std::vector<uint32_t> out;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) out.push_back(s.At(i, j));
        return out;
    }
    // A value is printed at x 135 in white, and everything after "FFFFFF " is kept, spaces
    // included, so "0 (F)" stays whole.
    Lines Values() {
        Lines out;
        for (const std::string& e : fg_.transcript().Events("print"))
            if (e.starts_with("print 135 ")) out.push_back(e.substr(e.find("FFFFFF ") + 7));
        return out;
    }
    FlowGame fg_;
};

// Row 14 is Scabo: level 1 shows as one note, and a record never set shows as "0 (F)" and "0%".
// The labels are padded on the left so their colons line up.
TEST_F(SongPanel, LabelsAndValuesOfASongNeverPlayed) {
    ShowSongInfo(fg_.game(), 14);
    Lines labels;
    for (const std::string& e : fg_.transcript().Events("print"))
        if (e.starts_with("print 50 ")) labels.push_back(e);
    EXPECT_EQ(labels,
              (Lines{"print 50 150 12 FFFF00    LEVEL:", "print 50 170 12 FFFF00    GENRE:",
                     "print 50 190 12 FFFF00      BPM:", "print 50 210 12 FFFF00 COMPOSER:",
                     "print 50 230 12 FFFF00 HI-SCORE:", "print 50 250 12 FFFF00 MAXRATIO:"}));
    EXPECT_EQ(Values(), (Lines{"♪", "IRE-FOLK-ARR", "130", "Quessim", "0 (F)", "0%"}));
}

// Rank labels are three characters wide with trailing spaces, and the panel shows them trimmed
// inside the parentheses: 6 gives "(AA)" and 11 gives "(MAX)". Ranks outside the twelve labels
// give "()".
TEST_F(SongPanel, RecordsWithTheirRankLabelTrimmed) {
    const struct {
        int16_t bestRank;
        const char* hiScore;
    } cases[] = {{6, "98765 (AA)"},
                 {0, "98765 (F)"},
                 {7, "98765 (AAA)"},
                 {11, "98765 (MAX)"},
                 // A damaged save may hold a rank the game never writes.
                 {12, "98765 ()"},
                 {-3, "98765 ()"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bestRank);
        // All cases share one fixture, so Values() keeps growing; each case reads only the last
        // six values, from its own panel.
        SongEntry& song = fg_.game().songs.Songs[17];
        song.HiScore = 98765;
        song.BestRank = c.bestRank;
        song.MaxRatio = 87;
        ShowSongInfo(fg_.game(), 17);
        const Lines values = Values();
        ASSERT_GE(values.size(), 6u);
        // The level comes first among the six values, the hi-score fifth and the ratio last.
        EXPECT_EQ(values[values.size() - 6], "♪♪♪♪♪♪") << "Isshu[H] is level 6";
        EXPECT_EQ(values[values.size() - 2], c.hiScore);
        EXPECT_EQ(values.back(), "87%");
    }
}

// The jacket is drawn at (60, 57), so the 32×32 square at (228, 57) is the jacket's area from
// (168, 0) onward. Row 15 must cover it with the PicHard badge, and row 14 must show the jacket
// itself there.
TEST_F(SongPanel, TheBadgeCoversTheJacketsCornerOnAHardRowOnly) {
    const std::vector<uint32_t> badge = Pixels(SurfaceId::PicHard, 0, 0, 32, 32);
    ShowSongInfo(fg_.game(), 15);  // Scabo[H]
    EXPECT_EQ(Pixels(SurfaceId::Window, 228, 57, 32, 32), badge);
    // Drawn after the hard row, so the plain jacket must cover the badge again.
    ShowSongInfo(fg_.game(), 14);  // Scabo, the same jacket
    EXPECT_EQ(Pixels(SurfaceId::Window, 228, 57, 32, 32), Pixels(SurfaceId::PicBG, 168, 0, 32, 32));
    EXPECT_NE(Pixels(SurfaceId::Window, 228, 57, 32, 32), badge);
}

TEST_F(SongPanel, AMissingJacketLeavesItsPlaceBlack) {
    // Without the jacket, every pixel of its 200×80 area must be kBlack, the load must be logged
    // as fail, and all six values must still print.
    fs::remove(fg_.app().data() / "scb.png");
    ShowSongInfo(fg_.game(), 14);
    const std::vector<uint32_t> jacket = Pixels(SurfaceId::Window, 60, 57, 200, 80);
    EXPECT_EQ(std::count(jacket.begin(), jacket.end(), kBlack.Pixel()),
              static_cast<long>(jacket.size()));
    EXPECT_TRUE(fg_.transcript().Has("0 load PicBG data/scb.png fail"));
    EXPECT_EQ(Values().size(), 6u) << "the rest of the panel as usual";
}

}  // namespace
}  // namespace korv::test
