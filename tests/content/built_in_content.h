// The built-in content as the build made it: every chart of the song table
// loaded by the game's own loader, with its row, its manifest row, the synced
// tune it plays with, and its step starts by the game's own step clock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "chartgen/manifest.h"
#include "model/chart_buffers.h"
#include "model/song_data.h"

namespace korv::test {

struct BuiltInChart {
    int row = 0;
    SongEntry song;
    chartgen::ManifestRow files;
    int level = 0;
    ChartBuffers chart;
    std::string plainText;         // the unscrambled chart
    std::filesystem::path tune;    // the synced MIDI file the music comes from
    std::filesystem::path source;  // its ABC file
    std::filesystem::path description;
    // When each step 0..StepCount begins, in ms from the start of the stage.
    std::vector<int64_t> stepStartsMs;

    std::vector<int> NoteSteps() const;
    std::vector<int> Lanes() const;
};

// The built data folder, the content sources, and the build's own content folder.
std::filesystem::path DataDir();
std::filesystem::path ContentDir();
std::filesystem::path ContentBuildDir();

// All 20 rows, loaded once per test program. A chart the game refuses fails
// the test that asks.
const std::vector<BuiltInChart>& BuiltInCharts();

}  // namespace korv::test
