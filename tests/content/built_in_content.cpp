/*
 * Loads each built-in chart of the song table once, through the game's own loader, inside a
 * headless Game whose data folder is a temporary folder. For every row it keeps the song entry,
 * its manifest row, level, the loaded buffers, the decoded plain text, the paths of its tune, ABC
 * source and description, and its step starts. StepStarts drives the game's step clock over the
 * loaded chart to time it. A chart the build did not make, or the game refuses, adds a test
 * failure and is left out of the list.
 */
#include "built_in_content.h"

#include <gtest/gtest.h>

#include <sstream>

#include "game/game.h"
#include "platform/headless/headless_platform.h"
#include "songs/chart_loader.h"
#include "songs/song_table.h"
#include "support/build_paths.h"
#include "support/temp_folder.h"
#include "timing/step_clock.h"

namespace korv::test {

namespace fs = std::filesystem;

// Lanes walks the same steps, so its entry i is the lane of the note on NoteSteps()[i].
std::vector<int> BuiltInChart::NoteSteps() const {
    std::vector<int> steps;
    for (int s = 0; s < chart.StepCount; ++s)
        if (chart.ChartNotes[s]) steps.push_back(s);
    return steps;
}

std::vector<int> BuiltInChart::Lanes() const {
    std::vector<int> lanes;
    for (int s = 0; s < chart.StepCount; ++s)
        if (chart.ChartNotes[s]) lanes.push_back(chart.ChartNotes[s]);
    return lanes;
}

fs::path DataDir() {
    return BinDir() / "data";
}

fs::path ContentDir() {
    return KORVANTHE_CONTENT_DIR;
}

fs::path ContentBuildDir() {
    return KORVANTHE_CONTENT_BUILD_DIR;
}

namespace {

// The step starts of a loaded chart, by the step clock that plays it.
std::vector<int64_t> StepStarts(const ChartBuffers& chart) {
    PlayState clock;
    InitialTiming(clock, chart);
    // One entry per step plus the end: at a steady 125 ms per step, three steps give 0, 125, 250,
    // 375.
    std::vector<int64_t> starts{0};
    for (int s = 0; s < chart.StepCount; ++s) {
        starts.push_back(starts.back() + clock.StepMs);
        AdvanceStep(clock);
        ApplyTempoChange(clock, chart);
    }
    return starts;
}

std::vector<BuiltInChart> Load() {
    SongData table;
    InitSongTable(table);
    const std::vector<chartgen::ManifestRow> manifest =
        chartgen::ReadManifest((ContentDir() / "songs.csv").string());

    // The loader writes its temporary file into the data folder; it gets a
    // folder of its own, so that tests running at once never meet there.
    const TempFolder folder("charts");
    std::ostringstream transcript;
    HeadlessOptions options;
    options.appDir = folder.path().string();
    options.audio = false;
    HeadlessPlatform platform(options, transcript);
    Game g(platform);
    g.DataDir = (folder.path() / "data").string() + "/";
    fs::create_directories(folder.path() / "data");

    std::vector<BuiltInChart> charts;
    for (int row = 0; row < kBuiltInSongs; ++row) {
        BuiltInChart c;
        c.row = row;
        c.song = table.Songs[static_cast<size_t>(row)];
        c.files = chartgen::ManifestRowOf(manifest, row);
        c.level = std::stoi(c.song.Level);
        const fs::path sdx = DataDir() / c.song.ChartFile;
        if (!fs::exists(sdx)) {
            ADD_FAILURE() << "the build made no " << sdx;
            continue;
        }
        // LoadChart reads by name from g.DataDir, so the chart is copied into that folder first.
        fs::copy_file(sdx, folder.path() / "data" / c.song.ChartFile);
        if (!LoadChart(g, c.song.ChartFile)) {
            ADD_FAILURE() << "the game refuses " << c.song.ChartFile << ": " << transcript.str();
            continue;
        }
        c.chart = g.chart;
        c.plainText = DecodeChart(FirstChartField(ReadBytes(sdx))).text;
        std::string code = c.song.Code;
        // Upper-case letters become lower-case, so a code "ABC" names "abc.mid" and "abc.abc".
        for (char& ch : code) ch = static_cast<char>(ch - 'A' + 'a');
        // A chart whose music is a MIDI file plays that file from the data folder; any other music
        // plays with the synced MIDI in the build's music folder.
        c.tune = c.files.music.ends_with(".mid") ? DataDir() / c.files.music
                                                 : ContentBuildDir() / "music" / (code + ".mid");
        c.source = ContentDir() / "songs" / (code + ".abc");
        c.description =
            ContentDir() / "charts" / (fs::path(c.song.ChartFile).stem().string() + ".txt");
        c.stepStartsMs = StepStarts(c.chart);
        charts.push_back(std::move(c));
    }
    return charts;
}

}  // namespace

const std::vector<BuiltInChart>& BuiltInCharts() {
    // A function-local static, so Load runs only on the first call, even with tests on several
    // threads.
    static const std::vector<BuiltInChart> charts = Load();
    return charts;
}

}  // namespace korv::test
