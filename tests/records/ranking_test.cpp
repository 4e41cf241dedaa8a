// The ranking screen from the title menu, through the headless runner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "saves.h"
#include "support/app_folder.h"
#include "support/sim_run.h"

namespace korv::test {
namespace {

// The splash ends at 3000 and the menu takes a key every 100 ms: RANKING is
// the third item, chosen at 3300.
constexpr const char* kToRanking = "3050 tap c\n3150 tap c\n3250 tap v\n";

// The screen's lines at one time, in order, without the sound library's own.
std::vector<std::string> At(const SimRun& run, int64_t t) {
    std::vector<std::string> out;
    const std::string prefix = std::to_string(t) + " ";
    for (const std::string& l : run.lines)
        if (l.starts_with(prefix) && l.find(" mp3 ") == std::string::npos &&
            l.find(" mci ") == std::string::npos)
            out.push_back(l.substr(prefix.size()));
    return out;
}

TEST(Ranking, TheFivePlacesAsStored) {
    const AppFolder app;
    // Two ranking lines end early: a name of two characters and none at all.
    // Stored bytes outside printable ASCII keep one cell each: a half-width
    // katakana as itself, anything else as "?".
    WriteSave(app.path(), DefaultSongs());
    std::vector<std::string> plain = {"9604800ABCSCB-TOU-FLE-KIR", "  25000AB", "  20000\xB1\x01Z-",
                                      "     -5", "      0   TRO"};
    WriteBytes(SavePath(app.path()), SaveOfPlainLines(plain));
    const SimRun run =
        RunSim(app.path(), std::string(kToRanking) + "4000 tap z\n", {"--until", "4100"});
    EXPECT_TRUE(run.Has("0 load-save data/savedata.dat 5"));
    const std::vector<std::string> expected = {
        "sound wav/02.wav 1",
        "caption Lumo Korvanthe Q.D.R. Ver1.00",
        "fill 0 0 320 320 000000",
        "load PicBG data/bg08.jpg ok",
        "print 110 10 20 FFFF00 RANKING",
        "print 60 50 18 00FF00 1ST",
        "print 120 50 18 FFFFFF ABC 9604800",
        "print 120 75 12 00FFFF SCB-TOU-FLE-KIR",
        "print 60 100 18 00FF00 2ND",
        "print 120 100 18 FFFFFF  AB   25000",
        "print 120 125 12 00FFFF ",
        "print 60 150 18 00FF00 3RD",
        "print 120 150 18 FFFFFF ｱ?Z   20000",
        "print 120 175 12 00FFFF -",
        "print 60 200 18 00FF00 4TH",
        "print 120 200 18 FFFFFF " + std::string(3 + 1 + 5, ' ') + "-5",
        "print 120 225 12 00FFFF ",
        "print 60 250 18 00FF00 5TH",
        "print 120 250 18 FFFFFF " + std::string(3 + 1 + 6, ' ') + "0",
        "print 120 275 12 00FFFF TRO",
        "print 100 300 12 FFFF00 Z:BACK TO TITLE",
    };
    EXPECT_EQ(At(run, 3300), expected) << run.Text();
    EXPECT_EQ(At(run, 4000).front(), "sound wav/02.wav 1");
    EXPECT_EQ(At(run, 4000)[1], "fill 0 0 320 320 000000") << "back to the title menu";
}

TEST(Ranking, TheDefaultRanking) {
    const SimRun run = RunSim(AppFolder().path(), kToRanking, {"--until", "3400"});
    const std::vector<std::string> rows = {"LUM   30000", "O..   25000", "KOR   20000",
                                           "VAN   15000", "THE   10000"};
    for (int p = 0; p < 5; ++p) {
        EXPECT_TRUE(
            run.Has("3300 print 120 " + std::to_string(50 + 50 * p) + " 18 FFFFFF " + rows[p]))
            << run.Text();
        EXPECT_TRUE(run.Has("3300 print 120 " + std::to_string(75 + 50 * p) + " 12 00FFFF TRO"));
    }
}

TEST(Ranking, OnlyZLeavesAndAZHeldFromTheMenuMustBeReleasedFirst) {
    const struct {
        const char* name;
        const char* keys;
        int64_t leaves;
    } cases[] = {
        {"V, X and C do nothing", "3500 tap v\n3600 tap x\n3700 tap c\n3901 tap z\n", 3901},
        {"a Z held into the screen", "3200 down z\n3700 up z\n3800 tap z\n", 3800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SimRun run =
            RunSim(AppFolder().path(), std::string(kToRanking) + c.keys, {"--until", "5000"});
        std::vector<std::string> sounds;
        for (const std::string& l : run.Lines("sound"))
            if (Transcript::TimeOf(l) > 3300) sounds.push_back(l);
        EXPECT_EQ(sounds,
                  std::vector<std::string>{std::to_string(c.leaves) + " sound wav/02.wav 1"})
            << run.Text();
    }
}

}  // namespace
}  // namespace korv::test
