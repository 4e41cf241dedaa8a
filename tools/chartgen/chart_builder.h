// Making a chart's notes from its tune and its description.
//
// 1. Candidates: a step gets a candidate note when a track of its bar's notes
//    line has a note-on there (the first track listed that has one; its
//    highest pitch). Step 0 never gets one: a note there can never be GREAT.
//    The first note comes within kFirstNoteMs of step 0, so that nobody
//    waits long for the chart to start; on level 1 no sooner than
//    kLevelOneFirstNoteMs, so that a beginner has the count-in and a moment
//    more to find the keys.
// 2. Weight: how much a note carries the music. A bar's downbeat weighs 4, a
//    beat 3, an eighth 2, a sixteenth 1; the first track listed (the melody)
//    adds 1/2, a change of pitch 1/4, a note of a beat or longer 1/4.
// 3. Thinning, lightest first: first inside every run of notes on
//    neighbouring steps longer than max-run; then down to the description's
//    mean density, bar by bar at one rate that a calm bar, with fewer notes
//    than that, keeps whole, so that calm passages stay calm and busy ones
//    all come down to the same pace. In a bar the heaviest notes stay; of the
//    weight that only partly stays, the notes kept are spread evenly. The
//    first and the last candidate always stay, so the span the density is
//    counted over does not move.
// 4. Lanes: the notes of a phrase (a few bars) spread over the five lanes by
//    pitch, higher to the right, in the phrase's own range. The lanes of the
//    whole chart are chosen together (a shortest path over lane choices) so
//    that a step up goes right and a step down left, a repeated pitch stays
//    in its lane, a run moves lane by lane, and no lane gets more than four
//    notes in a row, unless they repeat one pitch on a normal chart. On a
//    hard chart even a repeated pitch moves on after four.
// 5. Length: the chart runs on kTailMs of empty steps after the music's last
//    note-off (chartgen/lockstep.h), so the last chord rings out before the
//    result screen stops the music.
// Everything is deterministic: the same tune and description give the same
// chart.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chartgen/chart_description.h"
#include "chartgen/lockstep.h"
#include "chartgen/midi_file.h"

namespace korv::chartgen {

inline constexpr int kLanes = 5;
// The most notes in a row on one lane (but see above).
inline constexpr int kMaxLaneRun = 4;
// On level 1, the most notes in a row at sixteenth spacing.
inline constexpr int kLevelOneMaxRun = 4;
// The latest a chart's first note comes, in ms from step 0.
inline constexpr int kFirstNoteMs = 4000;
// The soonest a level-1 chart's first note comes, in ms from step 0.
inline constexpr int kLevelOneFirstNoteMs = 2000;

struct DensityRange {
    double min = 0.0, max = 0.0;  // notes per second, both ends included
};
// The mean density a level's chart has; throws for a level outside 1..6.
DensityRange LevelDensity(int level);
int DefaultMaxRun(int level);

struct ChartNote {
    int step = 0;
    int lane = 0;  // 1..5
    int pitch = 0;
    int track = 0;
};

struct GeneratedChart {
    std::vector<TempoChange> tempos;
    int stepCount = 0;  // to the end of the tail after the music's last note
    std::vector<int> barStarts;
    std::vector<int64_t> stepStartsMs;  // steps 0..stepCount
    std::vector<ChartNote> notes;       // in step order
};

struct ChartLevel {
    int level = 1;
    bool hard = false;
};

// Throws contentgen::ContentError when the description and the tune do not
// make a chart of the level: a track or bar that is not there, a note-on of a
// chosen track off the sixteenth grid, a density outside the level's range, a
// first note too late (or, on level 1, too soon), a level-1 chart that runs
// too fast, or a tune too long for a chart with its tail.
GeneratedChart GenerateChart(const MidiFile& synced, const ChartDescription& description,
                             ChartLevel level);

struct ChartFigures {
    int notes = 0;
    double meanPerSecond = 0.0;  // notes over the time from the first note to the last
    double peakPerSecond = 0.0;  // most notes in any 2 s, halved
    double lengthSeconds = 0.0;  // to the end of the chart's last step
    int longestSixteenthRun = 0;
    int longestLaneRun = 0;
};
// steps: the steps of the notes, rising; starts: StepStartsMs of the chart.
ChartFigures FiguresOf(const std::vector<int>& noteSteps, const std::vector<int>& lanes,
                       const std::vector<int64_t>& starts);

struct ChartHeaderText {
    std::string title, music, back, object, extra;
};
// The plain chart: the header, one line per tempo entry ("step,BPM"), then
// one line of steps per bar: "." for an empty step, Z X C V B for lanes 1..5.
// Such a line never reads as a number.
std::string PlainChartText(const GeneratedChart& chart, const ChartHeaderText& header);

}  // namespace korv::chartgen
