// Time to draw one frame of the play field, with a note on every step so that
// all twenty distances carry a chip.
#include <benchmark/benchmark.h>

#include <sstream>

#include "game/game.h"
#include "platform/headless/headless_platform.h"
#include "play/render_step.h"
#include "timing/step_clock.h"

namespace {

void BM_RenderStep(benchmark::State& state) {
    korv::HeadlessOptions options;
    options.appDir = "/nonexistent";
    options.audio = false;
    std::ostringstream transcript;  // drawing only: the headless transcript is part of the cost
    korv::HeadlessPlatform platform(options, transcript);
    korv::Game g(platform);
    g.LaneKeys = "ZXCVB";
    g.chart.TempoBpm[0] = 200;
    g.chart.StepCount = korv::kChartSteps;
    for (int i = 0; i < korv::kChartSteps; ++i)
        g.chart.ChartNotes[i] = static_cast<uint8_t>(1 + i % 5);
    g.play.PlayNotes = g.chart.ChartNotes;
    korv::InitialTiming(g.play, g.chart);
    g.play.JudgeText = "GREAT!";
    g.play.JudgeLane = 2;
    for (auto _ : state) {
        korv::AdvanceStep(g.play);
        if (g.play.Step > 1900) g.play.Step = 3;
        korv::RenderStep(g);
        if (transcript.tellp() > (1 << 20)) transcript.str("");
    }
    state.counters["frame_budget_at_200_bpm_ms"] = 75;
}
BENCHMARK(BM_RenderStep)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
