// The figures of the built-in charts as the build made them, one row each:
// notes, mean notes a second (first note to last), the most notes in any 2 s
// (halved, so also a second's worth), length, tempo range, how far the
// furthest note lies from a note-on of its music by the game's step clock,
// when the first note comes, and how long the chart runs on after the last
// note-off of its music (the time the last chord has to ring out before the
// result screen stops the music).
// bench/run_content_figures.sh also times the content build.
//
//   korv_chart_figures DATA_DIR MANIFEST CONTENT_BUILD_DIR
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "chart_format/chart_format.h"
#include "chartgen/chart_builder.h"
#include "chartgen/lockstep.h"
#include "chartgen/manifest.h"
#include "chartgen/midi_file.h"
#include "files/file_io.h"
#include "model/song_data.h"
#include "songs/song_table.h"

namespace {

namespace fs = std::filesystem;
using namespace korv;

int Run(const fs::path& data, const std::string& manifestPath, const fs::path& contentBuild) {
    SongData table;
    InitSongTable(table);
    const std::vector<chartgen::ManifestRow> manifest = chartgen::ReadManifest(manifestPath);
    std::printf("%-6s %-10s %5s %5s %6s %6s %7s %9s %9s %7s %6s\n", "chart", "title", "level",
                "notes", "mean/s", "peak/s", "length", "BPM", "worst ms", "first", "tail");
    for (int row = 0; row < kBuiltInSongs; ++row) {
        const SongEntry& song = table.Songs[static_cast<size_t>(row)];
        const chartgen::ManifestRow& files = chartgen::ManifestRowOf(manifest, row);
        std::string bytes;
        if (!ReadWholeFile((data / song.ChartFile).string(), kMaxChartFileBytes, bytes)) {
            std::printf("%-6s missing\n", song.ChartFile.c_str());
            continue;
        }
        const DecodedChart decoded = DecodeChart(FirstChartField(bytes));
        const ChartReading r = ReadChartText(decoded.text + "\r\n");
        if (decoded.status != DecodeStatus::Ok || !r.errors.empty()) {
            std::printf("%-6s refused by the game's reader\n", song.ChartFile.c_str());
            continue;
        }
        const ChartBuffers& c = r.chart;
        std::vector<chartgen::TempoChange> tempos{{0, c.TempoBpm[0]}};
        for (int k = 1; k < kTempoEntries && c.TempoStep[k] > 0; ++k)
            tempos.push_back({c.TempoStep[k], c.TempoBpm[k]});
        const std::vector<int64_t> starts = chartgen::StepStartsMs(tempos, c.StepCount);
        std::vector<int> steps, lanes;
        for (int s = 0; s < c.StepCount; ++s)
            if (c.ChartNotes[s]) {
                steps.push_back(s);
                lanes.push_back(c.ChartNotes[s]);
            }
        const chartgen::ChartFigures f = chartgen::FiguresOf(steps, lanes, starts);

        std::string code = song.Code;
        for (char& ch : code) ch = static_cast<char>(ch - 'A' + 'a');
        const fs::path tune = files.music.ends_with(".mid")
                                  ? data / files.music
                                  : contentBuild / "music" / (code + ".mid");
        const chartgen::MidiFile midi = chartgen::ReadMidiFile(tune.string());
        const chartgen::TempoMap map(midi);
        std::vector<double> noteOns;
        double lastNoteOff = 0.0;
        for (const chartgen::MidiTrack& t : midi.tracks)
            for (const chartgen::MidiEvent& e : t.events) {
                if (e.IsNoteOn()) noteOns.push_back(map.Ms(e.tick));
                if (e.IsNoteOff()) lastNoteOff = std::max(lastNoteOff, map.Ms(e.tick));
            }
        std::sort(noteOns.begin(), noteOns.end());
        double worst = 0.0;
        for (int s : steps) {
            const double at = static_cast<double>(starts[static_cast<size_t>(s)]);
            const auto it = std::lower_bound(noteOns.begin(), noteOns.end(), at);
            double d = INFINITY;
            if (it != noteOns.end()) d = *it - at;
            if (it != noteOns.begin()) d = std::min(d, at - *std::prev(it));
            worst = std::max(worst, d);
        }
        int low = tempos[0].bpm, high = tempos[0].bpm;
        for (const auto& t : tempos) {
            low = std::min(low, t.bpm);
            high = std::max(high, t.bpm);
        }
        const std::string bpm =
            low == high ? std::to_string(low) : std::to_string(low) + "-" + std::to_string(high);
        const double first =
            steps.empty() ? 0.0 : static_cast<double>(starts[static_cast<size_t>(steps.front())]);
        const double tail = static_cast<double>(starts.back()) - lastNoteOff;
        std::printf("%-6s %-10s %5s %5d %6.2f %6.1f %6.1fs %9s %9.3f %6.1fs %5.2fs\n",
                    song.ChartFile.c_str(), song.Title.c_str(), song.Level.c_str(), f.notes,
                    f.meanPerSecond, f.peakPerSecond, f.lengthSeconds, bpm.c_str(), worst,
                    first / 1000.0, tail / 1000.0);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: korv_chart_figures DATA_DIR MANIFEST CONTENT_BUILD_DIR\n");
        return 2;
    }
    try {
        return Run(argv[1], argv[2], argv[3]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korv_chart_figures: %s\n", e.what());
        return 1;
    }
}
