// The selection screens, the game-over screen and the end of the credits,
// pixel for pixel against reviewed pictures, on the fixture songs.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "flow_fixture.h"
#include "support/app_folder.h"
#include "support/golden.h"
#include "support/sim_run.h"

namespace korv::test {
namespace {

namespace fs = std::filesystem;

struct GoldenCase {
    const char* name;  // of the golden picture
    std::map<int, std::string> charts;
    FlowScript script;
    // The transcript line after which the screen stands: the picture is taken
    // 50 ms later.
    std::function<bool(const std::string&)> shown;
};

bool EndsWith(const std::string& line, const std::string& tail) {
    return line.ends_with(tail);
}

TEST(FlowGolden, Screens) {
    using namespace std::placeholders;
    FlowScript freePlay = FlowScript().Stage().StageWithoutResult();
    // FREE MODE, then C onto the second song, Scabo[H].
    freePlay.Add(std::to_string(freePlay.at()) + " tap c")
        .Add(std::to_string(freePlay.at() + 200) + " tap v")
        .Add(std::to_string(freePlay.at() + 600) + " tap c");
    const GoldenCase cases[] = {
        {"select-stage1.png",
         {},
         FlowScript(),
         std::bind(EndsWith, _1, "print 135 250 12 FFFFFF 0%")},
        {"select-free.png",
         {{3, fixture_chart::Failing()}},
         freePlay,
         std::bind(EndsWith, _1, "sound wav/03.wav 1")},
        {"game-over.png",
         {{14, fixture_chart::Failing()}},
         FlowScript().StageWithoutResult(),
         std::bind(EndsWith, _1, "SCORE:800")},
        {"credits-end.png",
         {},
         FlowScript().Stage().Stage().Stage().Stage().Ending(true),
         std::bind(EndsWith, _1, "PRODUCED BY Quessim Soft 2007")},
    };
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.name);
        const AppFolder app;
        WriteSongFixtures(app.path(), c.charts);
        const std::vector<std::string> autoplay = {"--autoplay", std::to_string(kAutoplayOffset),
                                                   "--until", std::to_string(c.script.at() + 1000)};
        // The run is the same each time: find when the screen stands, then take it.
        const SimRun first = RunSim(app.path(), c.script.text(), autoplay);
        int64_t at = -1;
        for (const std::string& line : first.lines)
            if (c.shown(line)) at = Transcript::TimeOf(line);
        ASSERT_GE(at, 0) << first.Text();
        const fs::path shot = app.path() / c.name;
        std::vector<std::string> args = autoplay;
        args.push_back("--shot");
        args.push_back(std::to_string(at + 50) + ":" + shot.string());
        RunSim(app.path(), c.script.text(), args);
        ExpectSameAsGolden(shot, Golden(c.name));
    }
}

}  // namespace
}  // namespace korv::test
