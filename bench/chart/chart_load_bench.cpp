// How long a chart of 2001 steps takes to load, plain and scrambled, and the
// share of the pure reading and unscrambling. Prints figures; fails on nothing.
//
//   korv_bench_chart --benchmark_repetitions=50 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "game/game.h"
#include "platform/headless/headless_platform.h"
#include "songs/chart_loader.h"
#include "support/temp_folder.h"

namespace korv {
namespace {

namespace fs = std::filesystem;

// A chart as people write them: a header, a few tempo changes, and rows of
// sixteen steps, 2001 steps in all.
std::string FullChart() {
    std::string text = "\x83\x78\x83\x93\x83\x60\x83\x7D\x81\x5B\x83\x4E,bench.mid,back.png,,\r\n";
    text += "0,150\r\n";
    const char* rows[] = {"Z...X...C...V...", "B.Z.X.C.V.B.Z.X.", "zxcvbzxcvb......",
                          "....----....----"};
    int steps = 0;
    // Rows cycle through the four patterns, each adding its sixteen characters to the count, so
    // the loop ends once steps reaches kChartSteps.
    for (int row = 0; steps < kChartSteps; ++row) {
        // Before every 32nd row a tempo line of step and tempo is written, the tempo picked by row
        // % 3. Row 31 comes at step 496 with 150, row 63 with 140 and row 95 with 160.
        if (row % 32 == 31)
            text += std::to_string(steps) + "," + std::to_string(140 + row % 3 * 10) + "\r\n";
        std::string r = rows[row % 4];
        // The last row is cut so the total lands exactly on kChartSteps. With 2001 steps, 125 full
        // rows give 2000 and the 126th keeps one character.
        if (steps + static_cast<int>(r.size()) > kChartSteps) r.resize(kChartSteps - steps);
        text += r + "\r\n";
        steps += static_cast<int>(r.size());
    }
    return text;
}

// A data folder holding the chart twice, plain and encoded, with a headless Game pointed at it.
// All four benchmarks share it through World().
struct BenchWorld {
    BenchWorld() {
        fs::create_directories(dir / "data");
        HeadlessOptions o;
        o.appDir = dir.string();
        o.audio = false;
        platform = std::make_unique<HeadlessPlatform>(o, transcript);
        game = std::make_unique<Game>(*platform);
        // DataDir keeps a trailing slash; Load passes LoadChart only a bare file name.
        game->DataDir = (dir / "data").string() + "/";
        text = FullChart();
        // Binary mode writes the CRLF line ends unchanged.
        std::ofstream(dir / "data" / "full.txt", std::ios::binary) << text;
        // The encoded text is also kept in line, so BM_DecodeChart times decoding alone. The .sdx
        // file holds it as one CRLF-ended line.
        line = EncodeChart(text, 0x5A);
        std::ofstream(dir / "data" / "full.sdx", std::ios::binary) << line << "\r\n";
    }
    ~BenchWorld() {
        // The Game is built on the platform, so it is released first.
        game.reset();
        platform.reset();
    }

    // Declared before dir, which binds to this folder's path and so needs it built first.
    test::TempFolder folder{"chart-bench"};
    const fs::path& dir = folder.path();
    std::ostringstream transcript;
    std::unique_ptr<HeadlessPlatform> platform;
    std::unique_ptr<Game> game;
    std::string text, line;
};

BenchWorld& World() {
    // Built on the first benchmark that asks for it and only once; later benchmarks reuse the same
    // files and Game.
    static BenchWorld world;
    return world;
}

void Load(benchmark::State& state, const char* name) {
    BenchWorld& w = World();
    for (auto _ : state) {
        // Each iteration reads the file from disk through LoadChart. A failed load ends the run
        // with an error rather than timing failures.
        if (!LoadChart(*w.game, name)) {
            state.SkipWithError("the chart did not load");
            break;
        }
        benchmark::DoNotOptimize(w.game->chart.NoteCount);
    }
    // Taken from the last load, after the loop.
    state.counters["steps"] = w.game->chart.StepCount;
}

void BM_LoadPlainChart(benchmark::State& state) {
    Load(state, "full.txt");
}
void BM_LoadScrambledChart(benchmark::State& state) {
    Load(state, "full.sdx");
}

void BM_ReadChartText(benchmark::State& state) {
    const std::string& text = World().text;
    // Parsing alone, on the text in memory, with no file reading.
    for (auto _ : state) benchmark::DoNotOptimize(ReadChartText(text).chart.StepCount);
}

void BM_DecodeChart(benchmark::State& state) {
    const std::string& line = World().line;
    for (auto _ : state) benchmark::DoNotOptimize(DecodeChart(line).text.size());
}

BENCHMARK(BM_LoadPlainChart)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadScrambledChart)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadChartText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeChart)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korv

BENCHMARK_MAIN();
