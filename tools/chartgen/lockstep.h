// Music and step clock in lockstep.
//
// The game does not play a chart at its exact tempo. A step (a sixteenth note)
// lasts floor(1,500,000 / BPM) hundredths of a millisecond on average, but in
// whole milliseconds, the longer steps first in every run of 100 steps; a
// tempo change keeps that count of 100 going (timing/step_clock.h). At 130 BPM
// the step starts therefore wander up to about 24 ms from an exact 130 BPM
// grid within every 100 steps, so a MIDI file at the exact tempo can never
// keep every note within a few milliseconds of its step.
//
// So the MIDI file follows the game instead. Its tempo list (the starting
// tempo and the changes on bar lines, as abc2midi wrote them; step =
// tick / (division / 4)) goes through the game's own step clock, which gives
// every step's length in whole milliseconds, and the file gets a tempo event
// of 4000 x StepMs microseconds per quarter note at tick step x (division / 4)
// wherever the step length changes, in place of abc2midi's tempo events. A
// sixteenth of the file then lasts exactly as long as the game's step, and a
// note-on on the sixteenth grid sounds exactly when its step begins, over the
// whole song and across tempo changes. The tempo list itself keeps its exact
// whole BPM numbers: they go into the chart as they are, and into the synced
// file as markers ("BPM 130" at the tick of each entry), where the chart
// generator reads them back and checks the file's tempo events against the
// step clock.
//
// abc2midi starts every note one tick after its sixteenth. The rewrite moves
// a track whose note-ons all stand the same few ticks after the grid back by
// those ticks, so its notes lie on the grid itself.
//
// A song does not stop at its last note-off: the last chord's release and the
// reverb ring on, and the result screen stops the music the moment the chart
// ends. So every chart runs on kTailMs of empty steps after the music's last
// note-off, and the synced file runs on as long (its tracks end there): a
// player that stops at the end of the file, as not every one waits for the
// last voices to die away, still sounds the release up to the chart's end.
#pragma once

#include <cstdint>
#include <vector>

#include "chartgen/midi_file.h"

namespace korv::chartgen {

// The most steps a chart holds.
inline constexpr int kMaxSteps = 2001;
// How long a chart and its synced file run on after the music's last note-off.
inline constexpr int kTailMs = 1500;

struct TempoChange {
    int step = 0;  // entry 0 is the starting tempo, at step 0
    int bpm = 0;
    bool operator==(const TempoChange&) const = default;
};

// A sixteenth note in ticks; the division must be a multiple of 4.
int TicksPerStep(const MidiFile& file);

// The whole BPM of a tempo event as abc2midi writes it, 60,000,000 / BPM
// truncated; throws when no whole BPM gives exactly that value.
int WholeBpmOf(uint32_t microsecondsPerQuarter);

// The tempo list of a file made by abc2midi: the tempo at tick 0 (120 BPM
// when none is set) and every change after it. Throws for a change off the
// sixteenth grid or a tempo that is not a whole BPM.
std::vector<TempoChange> TempoListOfRaw(const MidiFile& raw);

// Steps from the start of the file to the end of its last note.
int MusicSteps(const MidiFile& file);

// The length in milliseconds of steps 0 .. count-1, by the game's step clock.
std::vector<int32_t> StepLengthsMs(const std::vector<TempoChange>& tempos, int count);

// The start of each step 0 .. count in milliseconds (entry count is the end).
std::vector<int64_t> StepStartsMs(const std::vector<TempoChange>& tempos, int count);

// The steps of a song whose music ends with step musicSteps, with its tail:
// the fewest steps whose end lies kTailMs or more after the music's end. The
// last tempo goes on over the tail. Throws when that is more than kMaxSteps.
int StepsWithTail(const std::vector<TempoChange>& tempos, int musicSteps);

// The rewrite described above; every track of the result ends with the tail
// after the last note-off. Throws for a tune the game cannot play in
// lockstep: a tempo change off the sixteenth grid, a tempo that is not a whole
// BPM, or more than kMaxSteps steps with the tail.
MidiFile SyncToStepClock(const MidiFile& raw);

// The tempo list that a synced file carries, after checking that its tempo
// events are exactly those the step clock gives; throws otherwise.
std::vector<TempoChange> TempoListOfSynced(const MidiFile& synced);

// The first step of every bar, from the file's time signatures (4/4 until the
// first), for a song of steps steps. Throws for a time signature that is not
// a whole number of sixteenths a bar, or that does not stand on a bar line.
std::vector<int> BarStarts(const MidiFile& file, int steps);

}  // namespace korv::chartgen
