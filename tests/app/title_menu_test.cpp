// The title menu, played through the headless runner with scripted keys.
#include <gtest/gtest.h>

#include "support/app_folder.h"
#include "support/sim_run.h"

namespace korv::test {
namespace {

// The splash lasts 3000 ms; the menu is drawn at 3000 and its passes run every 100 ms.
std::string CursorAt(int index) {
    return "print 70 " + std::to_string(110 + 30 * index) + " 18 00FF00 ◆";
}

// The cursor positions drawn after the menu came up, in order.
std::vector<int> Moves(const SimRun& run) {
    std::vector<int> out;
    bool menuDrawn = false;
    for (const std::string& l : run.Lines("print")) {
        if (l.find(" 00FF00 ◆") == std::string::npos) continue;
        if (!menuDrawn) {
            menuDrawn = true;  // the cursor the menu starts with
            continue;
        }
        const int y = std::stoi(l.substr(l.find("print 70 ") + 9));
        out.push_back((y - 110) / 30);
    }
    return out;
}

int Count(const SimRun& run, const std::string& suffix) {
    int n = 0;
    for (const std::string& l : run.lines) n += l.size() >= suffix.size() && l.ends_with(suffix);
    return n;
}

struct MenuCase {
    const char* name;
    const char* script;
    std::vector<int> moves;  // cursor positions after each move
    bool exits;              // EXIT chosen by the end of the script
};

TEST(TitleMenu, Scenarios) {
    const MenuCase cases[] = {
        {"X on the first item wraps to EXIT, C on EXIT wraps back",
         "3100 tap x\n3300 tap c\n",
         {4, 0},
         false},
        {"C held moves once a pass, every 100 ms, wrapping",
         "3050 down c\n3650 up c\n",
         {1, 2, 3, 4, 0, 1},
         false},
        {"X and C held together do not move",
         "3050 down x\n3050 down c\n3400 up x\n3400 up c\n"
         "3600 tap c\n",
         {1},
         false},
        {"V held from before the menu does nothing until released",
         "1000 down v\n3500 up v\n3700 tap x\n3900 tap v\n",
         {4},
         true},
        {"X held from before the menu does not move it", "2000 down x\n3500 up x\n", {}, false},
        {"V is tested before C in the same pass",
         "3100 tap x\n3300 down v\n3300 down c\n",
         {4},
         true},
        {"EXIT ends the program", "3100 tap x\n3300 tap v\n", {4}, true},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SimRun run = RunSim(AppFolder().path(), c.script, {"--until", "6000"});
        EXPECT_EQ(Moves(run), c.moves) << run.Text();
        EXPECT_EQ(Count(run, "sound wav/01.wav 1"), static_cast<int>(c.moves.size()));
        if (c.exits) {
            EXPECT_EQ(run.exitCode, 0) << run.Text();
            EXPECT_EQ(run.lines.back().substr(run.lines.back().find(' ')), " exit 0");
            EXPECT_EQ(Count(run, "sound wav/02.wav 1"), 1);
        } else {
            EXPECT_EQ(run.exitCode, 3) << "still in the menu when the run stopped";
        }
    }
}

TEST(TitleMenu, MoveErasesTheOldCursorFromTheBackdrop) {
    const SimRun run = RunSim(AppFolder().path(), "3100 tap c\n", {"--until", "3200"});
    // The erase is a copy from PicBG, which must hold the backdrop again by then.
    const auto loads = run.Lines("load");
    ASSERT_EQ(loads.size(), 3u);
    EXPECT_NE(loads[2].find("load PicBG data/bg08.jpg ok"), std::string::npos);
    EXPECT_TRUE(run.Has("3100 " + CursorAt(1)));
}

TEST(TitleMenu, EveryModeReturnsToAFreshMenuWithTheCursorOnTheFirstItem) {
    // FREE MODE, RANKING and RECORD, each left with Z, from fresh menus, then
    // EXIT. A course's return is in the flow tests, which play one on charts
    // of their own.
    const SimRun run = RunSim(AppFolder().path(),
                              "3100 tap c\n3300 tap v\n3700 tap z\n"
                              "4100 tap c\n4300 tap c\n4500 tap v\n4700 tap z\n"
                              "4900 tap x\n5100 tap x\n5300 tap v\n5500 tap z\n"
                              "5700 tap x\n5900 tap v\n",
                              {"--until", "8000"});
    EXPECT_EQ(run.exitCode, 0) << run.Text();
    EXPECT_EQ(Count(run, "fill 0 0 320 320 000000"), 7)
        << "splash, four menus, the selection screen and the ranking";
    EXPECT_EQ(Count(run, CursorAt(0)), 4) << "each menu starts on NORMAL MODE";
    EXPECT_EQ(Count(run, "sound wav/02.wav 1"), 7) << "four items chosen, three screens left";
    EXPECT_EQ(Count(run, "select -1"), 1);
    EXPECT_EQ(Count(run, "caption Lumo Korvanthe Q.D.R. Ver1.00"), 3)
        << "at start-up, for free play and for the ranking";
    EXPECT_EQ(Count(run, "fill 0 0 320 320 000040"), 1) << "the record pages";
}

}  // namespace
}  // namespace korv::test
