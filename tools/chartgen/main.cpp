// korvanthe-chartgen: makes the built-in charts from the tunes.
//
//   korvanthe-chartgen sync RAW.mid OUT.mid
//       puts a tune made by abc2midi in lockstep with the game's step clock
//       (chartgen/lockstep.h says why and how);
//   korvanthe-chartgen chart SYNCED.mid DESCRIPTION ROW OUT.txt --manifest songs.csv
//       writes the plain chart of song-table row ROW from the synced tune and
//       the chart description (chartgen/chart_description.h), with the title,
//       level and files of the manifest's row (the song table is made from
//       the same rows).
//
// Both write their output beside its final name and rename it into place, so
// a mistake leaves the previous output as it was. The same inputs always give
// the same bytes.
#include <iostream>
#include <string>
#include <vector>

#include "chartgen/chart_builder.h"
#include "chartgen/chart_description.h"
#include "chartgen/lockstep.h"
#include "chartgen/manifest.h"
#include "chartgen/midi_file.h"
#include "contentgen/source_file.h"
#include "files/file_io.h"
#include "model/song_data.h"

namespace korv::chartgen {
namespace {

using contentgen::ContentError;

constexpr const char* kUsage =
    "usage: korvanthe-chartgen sync RAW.mid OUT.mid\n"
    "       korvanthe-chartgen chart SYNCED.mid DESCRIPTION ROW OUT.txt --manifest songs.csv\n";

struct UsageError : ContentError {
    using ContentError::ContentError;
};

int Sync(const std::string& in, const std::string& out) {
    MidiFile synced;
    try {
        synced = SyncToStepClock(ReadMidiFile(in));
    } catch (const ContentError& e) {
        throw ContentError(in + ": " + e.what());
    }
    WriteMidiFile(out, synced);
    return 0;
}

int ParseRow(const std::string& text) {
    int row = -1;
    if (text.size() <= 2 && !text.empty() &&
        text.find_first_not_of("0123456789") == std::string::npos)
        row = std::stoi(text);
    if (row < 0 || row >= kBuiltInSongs)
        throw UsageError("ROW is a row of the song table, 0.." + std::to_string(kBuiltInSongs - 1));
    return row;
}

// A header field stands on a line of its own, unquoted: nothing in it may
// end it early or be cut off by the reader.
void CheckHeaderField(const std::string& what, const std::string& value) {
    for (char c : value)
        if (c == ',' || c == '"' || c == '\r' || c == '\n' || static_cast<unsigned char>(c) >= 0x80)
            throw ContentError("the " + what + " \"" + value +
                               "\" must be plain ASCII without commas or quotes");
    if (!value.empty() && (value.front() == ' ' || value.back() == ' '))
        throw ContentError("the " + what + " \"" + value + "\" begins or ends with a blank");
}

int Chart(const std::string& midi, const std::string& descriptionPath, const std::string& rowText,
          const std::string& out, const std::string& manifestPath) {
    const int row = ParseRow(rowText);
    const std::vector<ManifestRow> manifest = ReadManifest(manifestPath);
    const ManifestRow& song = ManifestRowOf(manifest, row);

    ChartLevel level;
    level.level = std::stoi(song.level);
    level.hard = song.hard;
    const ChartDescription description = ReadChartDescription(descriptionPath);
    GeneratedChart chart;
    try {
        chart = GenerateChart(ReadMidiFile(midi), description, level);
    } catch (const ContentError& e) {
        // Rules of the description name the description; those of the tune, the tune.
        const std::string what = e.what();
        throw ContentError(what.rfind(descriptionPath, 0) == 0 ? what : midi + ": " + what);
    }

    const ChartHeaderText header{song.title, song.music, song.background, song.object, song.code};
    CheckHeaderField("title", header.title);
    CheckHeaderField("music file", header.music);
    CheckHeaderField("background", header.back);
    CheckHeaderField("object picture", header.object);
    if (const FileResult written = WriteFileAtomically(out, PlainChartText(chart, header));
        !written)
        throw ContentError(written.message);

    return 0;
}

int Run(int argc, char** argv) {
    std::vector<std::string> args;
    std::string manifest;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--manifest") {
            if (i + 1 >= argc) throw UsageError("--manifest needs a file");
            manifest = argv[++i];
        } else if (a.rfind("--", 0) == 0) {
            throw UsageError("unknown option " + a);
        } else {
            args.push_back(a);
        }
    }
    if (args.size() == 3 && args[0] == "sync" && manifest.empty()) return Sync(args[1], args[2]);
    if (args.size() == 5 && args[0] == "chart") {
        if (manifest.empty()) throw UsageError("chart needs --manifest songs.csv");
        return Chart(args[1], args[2], args[3], args[4], manifest);
    }
    throw UsageError("");
}

}  // namespace
}  // namespace korv::chartgen

int main(int argc, char** argv) {
    try {
        return korv::chartgen::Run(argc, argv);
    } catch (const korv::chartgen::UsageError& e) {
        if (*e.what()) std::cerr << "korvanthe-chartgen: " << e.what() << '\n';
        std::cerr << korv::chartgen::kUsage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "korvanthe-chartgen: " << e.what() << '\n';
        return 1;
    }
}
