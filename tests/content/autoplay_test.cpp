// Every built-in chart played through the headless runner, as the game plays
// it with its music: pressed on time it gives nothing but GREAT and the rank
// "MAX"; left alone it fails, the gauge emptying. One test per chart, so that
// they run side by side.
#include <gtest/gtest.h>

#include <string>

#include "built_in_content.h"
#include "model/song_data.h"
#include "support/app_folder.h"
#include "support/sim_run.h"

namespace korv::test {
namespace {

class BuiltInStage : public testing::TestWithParam<int> {};

TEST_P(BuiltInStage, AutoplayGivesAllGreatAndMaxAndNoKeysFail) {
    const BuiltInChart& c = BuiltInCharts().at(static_cast<size_t>(GetParam()));
    const AppFolder folder;
    // Past the chart's end and the result screen, which waits for a key.
    const std::string until = std::to_string(c.stepStartsMs.back() + 20000);
    const std::vector<std::string> stage = {
        "--play", c.song.ChartFile, "--row", std::to_string(c.row), "--until", until};

    std::vector<std::string> autoplay = stage;
    autoplay.insert(autoplay.end(), {"--autoplay", "10"});
    const SimRun played = RunSim(folder.path(), "", autoplay);
    const auto judged = played.Lines("judge");
    EXPECT_EQ(static_cast<int>(judged.size()), c.chart.NoteCount) << played.Text().substr(0, 2000);
    for (const std::string& grade : Transcript::Words(judged, 2)) ASSERT_EQ(grade, "GREAT");
    EXPECT_TRUE(played.Lines("miss").empty());
    const auto results = Transcript::Words(played.Lines("result"), 2);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].substr(0, 2), "11") << "rank index 11 is MAX: " << results[0];

    const SimRun idle = RunSim(folder.path(), "", stage);
    const auto failed = Transcript::Words(idle.Lines("result"), 2);
    ASSERT_EQ(failed.size(), 1u) << idle.Text().substr(0, 2000);
    EXPECT_EQ(failed[0].substr(0, 2), "-1") << "the gauge empties: " << failed[0];
    EXPECT_TRUE(idle.Lines("judge").empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, BuiltInStage, testing::Range(0, kBuiltInSongs),
                         [](const testing::TestParamInfo<int>& info) {
                             return "Row" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace korv::test
