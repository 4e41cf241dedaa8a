// The twenty built-in charts as the build made them, read by the game's own
// loader and timed by its own step clock: every note on a note-on of its
// music, the tempo ranges of the song table, the levels' densities and rules,
// a first note soon after the start, an end after the music has rung out,
// lanes that follow the music, and every file they name in the data folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <set>

#include "built_in_content.h"
#include "chartgen/chart_builder.h"
#include "chartgen/chart_description.h"
#include "chartgen/lockstep.h"
#include "chartgen/midi_file.h"
#include "support/temp_folder.h"

namespace korv::test {
namespace {

namespace fs = std::filesystem;
using chartgen::ChartFigures;
using chartgen::FiguresOf;

constexpr double kNoteOnToleranceMs = 3.0;

// The lowest and highest BPM of a Bpm text: "130", or two numbers with the
// full-width tilde between them.
std::pair<int, int> BpmRange(const std::string& text) {
    const std::string tilde = "\xEF\xBD\x9E";  // U+FF5E
    const size_t at = text.find(tilde);
    if (at == std::string::npos) return {std::stoi(text), std::stoi(text)};
    return {std::stoi(text.substr(0, at)), std::stoi(text.substr(at + tilde.size()))};
}

// Note-on times of every channel of a MIDI file, in ms through its tempo map.
std::vector<double> NoteOnTimes(const fs::path& path) {
    const chartgen::MidiFile file = chartgen::ReadMidiFile(path.string());
    const chartgen::TempoMap map(file);
    std::vector<double> times;
    for (const chartgen::MidiTrack& t : file.tracks)
        for (const chartgen::MidiEvent& e : t.events)
            if (e.IsNoteOn()) times.push_back(map.Ms(e.tick));
    std::sort(times.begin(), times.end());
    return times;
}

double Distance(const std::vector<double>& sorted, double t) {
    const auto it = std::lower_bound(sorted.begin(), sorted.end(), t);
    double best = INFINITY;
    if (it != sorted.end()) best = *it - t;
    if (it != sorted.begin()) best = std::min(best, t - *std::prev(it));
    return best;
}

ChartFigures Figures(const BuiltInChart& c) {
    return FiguresOf(c.NoteSteps(), c.Lanes(), c.stepStartsMs);
}

TEST(BuiltInCharts, EveryNoteStartsWithinThreeMillisecondsOfANoteOnOfItsMusic) {
    ASSERT_EQ(BuiltInCharts().size(), 20u);
    double worstOfAll = 0.0;
    for (const BuiltInChart& c : BuiltInCharts()) {
        SCOPED_TRACE(c.song.ChartFile);
        const std::vector<double> noteOns = NoteOnTimes(c.tune);
        double worst = 0.0;
        int worstStep = -1;
        for (int step : c.NoteSteps()) {
            const double d = Distance(noteOns, static_cast<double>(c.stepStartsMs[step]));
            if (d > worst) {
                worst = d;
                worstStep = step;
            }
        }
        EXPECT_LE(worst, kNoteOnToleranceMs) << "the note on step " << worstStep;
        std::printf("%s: %d notes, the worst %.3f ms from a note-on\n", c.song.ChartFile.c_str(),
                    c.chart.NoteCount, worst);
        worstOfAll = std::max(worstOfAll, worst);
    }
    RecordProperty("worst_note_on_offset_us", static_cast<int>(worstOfAll * 1000));
}

TEST(BuiltInCharts, TheMusicIsInLockstepWithTheStepClockAsTheRewriteMakesIt) {
    std::set<fs::path> tunes;
    for (const BuiltInChart& c : BuiltInCharts()) tunes.insert(c.tune);
    EXPECT_EQ(tunes.size(), 11u) << "eleven tunes";
    for (const fs::path& tune : tunes) {
        SCOPED_TRACE(tune);
        const std::string synced = ReadBytes(tune);
        // The file carries the tempo list its tempo events follow (or this throws).
        EXPECT_NO_THROW(chartgen::TempoListOfSynced(chartgen::ParseMidi(synced)));
        // Made again from abc2midi's file, it comes out the same to the byte.
        const fs::path raw = ContentBuildDir() / "music" / (tune.stem().string() + ".raw.mid");
        EXPECT_EQ(chartgen::SerializeMidi(
                      chartgen::SyncToStepClock(chartgen::ReadMidiFile(raw.string()))),
                  synced);
    }
}

// When the last note-off of a MIDI file sounds, and when the file ends (its
// longest track), in ms through its own tempo map.
struct MusicEnd {
    double lastNoteOffMs = 0.0;
    double fileEndMs = 0.0;
};
MusicEnd EndOf(const fs::path& path) {
    const chartgen::MidiFile file = chartgen::ReadMidiFile(path.string());
    const chartgen::TempoMap map(file);
    MusicEnd end;
    for (const chartgen::MidiTrack& t : file.tracks) {
        for (const chartgen::MidiEvent& e : t.events)
            if (e.IsNoteOff()) end.lastNoteOffMs = std::max(end.lastNoteOffMs, map.Ms(e.tick));
        end.fileEndMs = std::max(end.fileEndMs, map.Ms(t.endTick));
    }
    return end;
}

TEST(BuiltInCharts, EndOnlyAfterTheMusicHasRungOutAndTheMusicPlaysToTheEnd) {
    // The result screen stops the music when the chart ends; the last chord
    // needs its release. A player may stop at the end of the file, so the
    // file runs on to the chart's end too.
    for (const BuiltInChart& c : BuiltInCharts()) {
        SCOPED_TRACE(c.song.ChartFile);
        const MusicEnd music = EndOf(c.tune);
        const double chartEnd = static_cast<double>(c.stepStartsMs[c.chart.StepCount]);
        const double lastStep = static_cast<double>(c.stepStartsMs[c.chart.StepCount - 1]);
        EXPECT_GE(chartEnd - music.lastNoteOffMs, chartgen::kTailMs);
        EXPECT_LT(lastStep - music.lastNoteOffMs, chartgen::kTailMs) << "no longer than that";
        EXPECT_DOUBLE_EQ(music.fileEndMs, chartEnd);
        EXPECT_LE(c.chart.StepCount, chartgen::kMaxSteps);
        EXPECT_EQ(c.chart.ChartNotes[0], 0) << "a note on step 0 can never be GREAT";
        std::printf("%s: ends %.2f s after the last note-off\n", c.song.ChartFile.c_str(),
                    (chartEnd - music.lastNoteOffMs) / 1000.0);
    }
}

TEST(BuiltInCharts, TheFirstNoteComesSoonAndOnLevelOneNotTooSoon) {
    int levelOne = 0;
    for (const BuiltInChart& c : BuiltInCharts()) {
        SCOPED_TRACE(c.song.ChartFile);
        const std::vector<int> steps = c.NoteSteps();
        ASSERT_FALSE(steps.empty());
        const int64_t first = c.stepStartsMs[static_cast<size_t>(steps.front())];
        EXPECT_LE(first, chartgen::kFirstNoteMs);
        if (c.level == 1) {
            ++levelOne;
            EXPECT_GE(first, chartgen::kLevelOneFirstNoteMs) << "a beginner finds the keys first";
            EXPECT_LE(Figures(c).longestSixteenthRun, chartgen::kLevelOneMaxRun);
        }
        std::printf("%s: the first note at %.2f s\n", c.song.ChartFile.c_str(),
                    static_cast<double>(first) / 1000.0);
    }
    EXPECT_EQ(levelOne, 2) << "Troyka and Scabo";
}

TEST(BuiltInCharts, TempoRangesAreTheSongTablesAndTheTunesToo) {
    // An ABC tempo field: Q:1/4=130 in the header, [Q:1/4=105] in a bar.
    const std::regex tempoField(R"(Q:\s*1/4\s*=\s*(\d+))");
    const std::regex anyTempo(R"((^|\[)Q:)");
    for (const BuiltInChart& c : BuiltInCharts()) {
        SCOPED_TRACE(c.song.ChartFile);
        const auto [low, high] = BpmRange(c.song.Bpm);
        int chartLow = c.chart.TempoBpm[0], chartHigh = c.chart.TempoBpm[0];
        for (int k = 1; k < kTempoEntries && c.chart.TempoStep[k] > 0; ++k) {
            chartLow = std::min<int>(chartLow, c.chart.TempoBpm[k]);
            chartHigh = std::max<int>(chartHigh, c.chart.TempoBpm[k]);
        }
        EXPECT_EQ(chartLow, low) << c.song.Bpm;
        EXPECT_EQ(chartHigh, high) << c.song.Bpm;

        const std::string abc = ReadBytes(c.source);
        int abcLow = INT32_MAX, abcHigh = 0, fields = 0, quarterFields = 0;
        for (auto it = std::sregex_iterator(abc.begin(), abc.end(), tempoField);
             it != std::sregex_iterator(); ++it) {
            const int bpm = std::stoi((*it)[1]);
            abcLow = std::min(abcLow, bpm);
            abcHigh = std::max(abcHigh, bpm);
            ++quarterFields;
        }
        std::istringstream lines(abc);
        for (std::string line; std::getline(lines, line);)
            if (line[0] != '%')
                fields += static_cast<int>(
                    std::distance(std::sregex_iterator(line.begin(), line.end(), anyTempo),
                                  std::sregex_iterator()));
        EXPECT_EQ(quarterFields, fields) << "every tempo of " << c.source << " is in quarter notes";
        EXPECT_EQ(abcLow, low) << c.source;
        EXPECT_EQ(abcHigh, high) << c.source;
    }
}

TEST(BuiltInCharts, DensitiesFitTheLevelsAndEveryHardChartHasMoreNotes) {
    std::map<std::string, std::map<bool, int>> notesByCode;
    for (const BuiltInChart& c : BuiltInCharts()) {
        SCOPED_TRACE(c.song.ChartFile);
        const chartgen::DensityRange range = chartgen::LevelDensity(c.level);
        const ChartFigures f = Figures(c);
        EXPECT_GE(f.meanPerSecond, range.min) << "level " << c.level;
        EXPECT_LE(f.meanPerSecond, range.max) << "level " << c.level;
        notesByCode[c.song.Code][c.song.IsHard == 1] = c.chart.NoteCount;
    }
    for (const auto& [code, counts] : notesByCode) {
        if (counts.size() < 2) continue;  // a tune with one chart
        EXPECT_GT(counts.at(true), counts.at(false)) << code;
    }
}

TEST(BuiltInCharts, AreWhatTheGeneratorMakesFromTheTunesAndTheirLanesFollowThePitch) {
    for (const BuiltInChart& c : BuiltInCharts()) {
        SCOPED_TRACE(c.song.ChartFile);
        const chartgen::GeneratedChart made =
            chartgen::GenerateChart(chartgen::ReadMidiFile(c.tune.string()),
                                    chartgen::ReadChartDescription(c.description.string()),
                                    chartgen::ChartLevel{c.level, c.song.IsHard == 1});
        const std::string text = chartgen::PlainChartText(
            made, {c.song.Title, c.files.music, c.files.background, c.files.object, c.song.Code});
        ASSERT_EQ(text, c.plainText) << "the same tune and description give the same chart";

        // A lane holds at most four notes in a row, unless a normal chart
        // follows one repeated pitch.
        size_t run = 1;
        bool onePitch = true;
        int agree = 0, pairs = 0, repeats = 0, repeatsStaying = 0;
        for (size_t i = 1; i < made.notes.size(); ++i) {
            const chartgen::ChartNote &a = made.notes[i - 1], &b = made.notes[i];
            if (b.lane == a.lane) {
                ++run;
                onePitch = onePitch && b.pitch == a.pitch;
            } else {
                run = 1;
                onePitch = true;
            }
            if (run > static_cast<size_t>(chartgen::kMaxLaneRun)) {
                EXPECT_TRUE(onePitch && c.song.IsHard == 0)
                    << run << " notes in a row on lane " << b.lane << " up to step " << b.step;
            }
            if (b.step - a.step > 8) continue;  // a new phrase may start anywhere
            const int dp = b.pitch - a.pitch, dl = b.lane - a.lane;
            ++pairs;
            agree += (dp > 0 && dl > 0) || (dp < 0 && dl < 0) || (dp == 0 && dl == 0);
            if (dp == 0) {
                ++repeats;
                repeatsStaying += dl == 0;
            }
        }
        // Lanes at random would follow about half the time.
        EXPECT_GE(agree * 100, pairs * 85) << agree << " of " << pairs << " neighbours";
        EXPECT_GE(repeatsStaying * 100, repeats * (c.song.IsHard ? 60 : 80))
            << repeatsStaying << " of " << repeats << " repeated pitches";
        std::printf("%s: %d%% of neighbouring notes follow the pitch, %d%% of repeats stay\n",
                    c.song.ChartFile.c_str(), pairs ? agree * 100 / pairs : 100,
                    repeats ? repeatsStaying * 100 / repeats : 100);
    }
}

TEST(BuiltInCharts, HeadersNameTheSongTablesTitleAndFilesThatAreInTheDataFolder) {
    int jackets = 0;
    for (const BuiltInChart& c : BuiltInCharts())
        jackets += fs::exists(DataDir() / c.song.JacketImage);
    for (const BuiltInChart& c : BuiltInCharts()) {
        SCOPED_TRACE(c.song.ChartFile);
        const ChartHeaderFields& h = c.chart.ChartHeader;
        EXPECT_EQ(h.Title, c.song.Title);
        EXPECT_EQ(h.MusicFile, c.files.music);
        EXPECT_EQ(h.BackImage, c.files.background);
        EXPECT_EQ(h.ObjectImage, c.files.object);
        for (const std::string& name :
             {h.MusicFile, h.BackImage, h.ObjectImage, c.song.ChartFile}) {
            if (!name.empty()) {
                EXPECT_TRUE(fs::is_regular_file(DataDir() / name)) << name;
            }
        }
        // The jackets are made with the pictures; once one is, all must be.
        if (jackets > 0) {
            EXPECT_TRUE(fs::is_regular_file(DataDir() / c.song.JacketImage)) << c.song.JacketImage;
        }
    }
    if (jackets == 0)
        std::printf("the build makes no jacket yet; only the charts' files were checked\n");
}

}  // namespace
}  // namespace korv::test
