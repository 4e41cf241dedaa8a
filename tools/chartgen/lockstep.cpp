/*
 * Rewrites an abc2midi file so its ticks follow the game's step clock, and reads such a file back.
 * SyncToStepClock takes the whole-BPM tempo list from the raw file, shifts tracks whose note-ons
 * sit a fixed small offset after the grid, drops changes past the last note, and puts one tempo
 * event per change of step length plus a "BPM n" marker per entry into the first track.
 * TempoListOfSynced reads the markers back and rebuilds the tempo events through the same
 * StepLengthsMs and LockstepTempoEvents to compare them. StepsWithTail fixes where chart and file
 * end, and BarStarts cuts the steps into bars.
 */
#include "chartgen/lockstep.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>

#include "contentgen/source_file.h"
#include "model/chart_buffers.h"
#include "model/play_state.h"
#include "timing/step_clock.h"

namespace korv::chartgen {
namespace {

using contentgen::ContentError;

constexpr int kMinBpm = 1;
// Beyond this a step is shorter than 15 ms: no tune, and no player, goes there.
constexpr int kMaxBpm = 1000;
constexpr const char* kBpmMarker = "BPM ";

// With 120 ticks a step, tick 250 reads "tick 250 (step 2 and 10 ticks)"; a tick on the grid gets
// no remainder part.
std::string PlaceOf(int64_t tick, int ticksPerStep) {
    return "tick " + std::to_string(tick) + " (step " + std::to_string(tick / ticksPerStep) +
           (tick % ticksPerStep ? " and " + std::to_string(tick % ticksPerStep) + " ticks" : "") +
           ")";
}

// The common offset of a track's note-ons from the sixteenth grid, when they
// all share one small offset.
std::optional<int64_t> GridOffset(const MidiTrack& track, int ticksPerStep) {
    // The offset is each note-on's tick modulo the step; a second, different remainder ends the
    // search. With no note-on the offset stays empty, and an offset of 0 needs no shift.
    std::optional<int64_t> offset;
    for (const MidiEvent& e : track.events) {
        if (!e.IsNoteOn()) continue;
        const int64_t o = e.tick % ticksPerStep;
        if (offset && *offset != o) return std::nullopt;
        offset = o;
    }
    // A sixty-fourth note or less: a writer's habit, not a rhythm.
    if (!offset || *offset == 0 || *offset > ticksPerStep / 4) return std::nullopt;
    return offset;
}

void ShiftTrack(MidiTrack& track, int64_t by) {
    // Every event moves, not only note-ons, and clamping at 0 keeps the ticks in rising order:
    // events within the offset of the start all land on tick 0.
    for (MidiEvent& e : track.events) e.tick = std::max<int64_t>(0, e.tick - by);
    track.endTick = std::max<int64_t>(0, track.endTick - by);
}

// The tempo events that put the file in lockstep with the step clock.
std::vector<MidiEvent> LockstepTempoEvents(const std::vector<TempoChange>& tempos, int steps,
                                           int ticksPerStep) {
    const std::vector<int32_t> lengths = StepLengthsMs(tempos, steps);
    std::vector<MidiEvent> events;
    for (int k = 0; k < steps; ++k) {
        // Step 0 always gets an event, a later step only when its length differs from the one
        // before, so a run of equal steps costs one event. A 115 ms step gives 460,000 us per
        // quarter.
        if (k > 0 && lengths[k] == lengths[k - 1]) continue;
        // A step is a sixteenth, a quarter four steps: 4 x 1000 us per ms.
        events.push_back(
            TempoEvent(int64_t{k} * ticksPerStep, static_cast<uint32_t>(4000 * lengths[k])));
    }
    return events;
}

}  // namespace

int TicksPerStep(const MidiFile& file) {
    if (file.division % 4 != 0)
        throw ContentError("a division of " + std::to_string(file.division) +
                           " ticks per quarter note has no whole sixteenth");
    return file.division / 4;
}

int WholeBpmOf(uint32_t microsecondsPerQuarter) {
    if (microsecondsPerQuarter == 0)
        throw ContentError("a tempo of 0 microseconds per quarter note");
    const auto bpm = static_cast<int>(std::lround(60'000'000.0 / microsecondsPerQuarter));
    // The round trip needs an exact match: 461,538 us gives 130 BPM and 60,000,000 / 130 truncates
    // to 461,538 again, while 461,539 also rounds to 130 but fails. A BPM of 0 fails the range
    // test first, so the division never divides by zero.
    if (bpm < kMinBpm || bpm > kMaxBpm ||
        60'000'000u / static_cast<uint32_t>(bpm) != microsecondsPerQuarter)
        throw ContentError("a tempo of " + std::to_string(microsecondsPerQuarter) +
                           " microseconds per quarter note is not a whole BPM of " +
                           std::to_string(kMinBpm) + ".." + std::to_string(kMaxBpm) +
                           " (the game's tempo list holds whole BPM only)");
    return bpm;
}

std::vector<TempoChange> TempoListOfRaw(const MidiFile& raw) {
    const int ticksPerStep = TicksPerStep(raw);
    // Entry 0 starts at 120 BPM; an event at tick 0 overwrites its tempo, and a change to the
    // tempo already in force adds no entry.
    std::vector<TempoChange> list{{0, 120}};
    for (const auto& [tick, us] : TempoEventsOf(raw)) {
        const int bpm = WholeBpmOf(us);
        if (tick % ticksPerStep != 0)
            throw ContentError("a tempo change at " + PlaceOf(tick, ticksPerStep) +
                               " lies off the sixteenth grid; the game changes tempo only "
                               "where a step begins");
        // Clamping at kMaxSteps + 1 keeps a far tick from overflowing int; such a step lies past
        // any tune SyncToStepClock accepts, so its filter drops it.
        const int step = static_cast<int>(std::min<int64_t>(tick / ticksPerStep, kMaxSteps + 1));
        if (step == 0)
            list[0].bpm = bpm;
        else if (bpm != list.back().bpm)
            list.push_back({step, bpm});
    }
    return list;
}

int MusicSteps(const MidiFile& file) {
    const int ticksPerStep = TicksPerStep(file);
    int64_t end = 0;
    for (const MidiTrack& t : file.tracks)
        for (const MidiEvent& e : t.events)
            if (e.IsNoteOff() || e.IsNoteOn()) end = std::max(end, e.tick);
    // The last note event rounds up to whole steps: tick 1,000 at 120 ticks a step gives 9. The
    // cap at INT32_MAX / 2 leaves room for the tail StepsWithTail adds before its kMaxSteps test.
    return static_cast<int>(
        std::min<int64_t>((end + ticksPerStep - 1) / ticksPerStep, INT32_MAX / 2));
}

std::vector<int32_t> StepLengthsMs(const std::vector<TempoChange>& tempos, int count) {
    if (tempos.empty() || static_cast<int>(tempos.size()) > kTempoEntries)
        throw ContentError("a tempo list needs 1.." + std::to_string(kTempoEntries) + " entries");
    ChartBuffers chart;
    for (size_t k = 0; k < tempos.size(); ++k) {
        chart.TempoStep[k] = static_cast<int16_t>(tempos[k].step);
        chart.TempoBpm[k] = static_cast<int16_t>(tempos[k].bpm);
    }
    PlayState clock;
    InitialTiming(clock, chart);
    std::vector<int32_t> lengths;
    lengths.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int k = 0; k < count; ++k) {
        // Step 0 takes its length from InitialTiming; each later step first advances the clock and
        // then applies any change there, so lengths[k] is the length in force at step k. A count
        // of 0 or less gives an empty list.
        if (k > 0) {
            AdvanceStep(clock);
            ApplyTempoChange(clock, chart);
        }
        lengths.push_back(clock.StepMs);
    }
    return lengths;
}

std::vector<int64_t> StepStartsMs(const std::vector<TempoChange>& tempos, int count) {
    std::vector<int64_t> starts{0};
    // Running sums, count + 1 entries: lengths 116 and 115 give starts 0, 116 and 231.
    for (int32_t ms : StepLengthsMs(tempos, count)) starts.push_back(starts.back() + ms);
    return starts;
}

int StepsWithTail(const std::vector<TempoChange>& tempos, int musicSteps) {
    // A step lasts at least 15 ms (kMaxBpm), so the tail never needs more.
    const int most = musicSteps + kTailMs / 15 + 1;
    const std::vector<int64_t> starts = StepStartsMs(tempos, most);
    const int64_t end = starts[static_cast<size_t>(musicSteps)] + kTailMs;
    // lower_bound finds the first start at or after the end, and the start of step i is the end of
    // step i - 1, so i steps suffice. At 115 ms a step and musicSteps 10, the end is 1,150 + 1,500
    // = 2,650 ms; step 23 starts at 2,645 and step 24 at 2,760, so the song has 24 steps.
    const int steps =
        static_cast<int>(std::lower_bound(starts.begin(), starts.end(), end) - starts.begin());
    if (steps > kMaxSteps)
        throw ContentError("the tune runs " + std::to_string(musicSteps) + " steps, " +
                           std::to_string(steps) + " with the " + std::to_string(kTailMs) +
                           " ms it rings on after its last note; a chart holds at most " +
                           std::to_string(kMaxSteps));
    return steps;
}

MidiFile SyncToStepClock(const MidiFile& raw) {
    MidiFile synced = raw;
    if (synced.tracks.empty()) throw ContentError("the file has no track");
    const int ticksPerStep = TicksPerStep(synced);
    // The tempo list is read before any track is shifted, so a shift cannot move a tempo event off
    // the grid before it is checked.
    const std::vector<TempoChange> tempos = TempoListOfRaw(synced);

    for (MidiTrack& t : synced.tracks)
        if (const auto offset = GridOffset(t, ticksPerStep)) ShiftTrack(t, *offset);

    const int steps = MusicSteps(synced);
    if (steps > kMaxSteps)
        throw ContentError("the tune runs " + std::to_string(steps) +
                           " steps; a chart holds at most " + std::to_string(kMaxSteps));
    if (steps == 0) throw ContentError("the tune has no notes");
    std::vector<TempoChange> kept;
    for (const TempoChange& c : tempos) {
        // A change after the last note would never be reached by the game.
        if (c.step == 0 || c.step < steps) kept.push_back(c);
    }

    for (MidiTrack& t : synced.tracks)
        std::erase_if(t.events, [](const MidiEvent& e) { return e.IsMeta(kMetaTempo); });

    // The tempo map runs on over the tail, so the file ends when the chart does.
    const int total = StepsWithTail(kept, steps);
    std::vector<MidiEvent> added = LockstepTempoEvents(kept, total, ticksPerStep);
    for (const TempoChange& c : kept)
        added.push_back(
            MarkerEvent(int64_t{c.step} * ticksPerStep, kBpmMarker + std::to_string(c.bpm)));
    // Tempo events come first in added, and the stable sort keeps each ahead of a marker on the
    // same tick; std::merge needs both ranges in tick order and, on a tie, takes from added first.
    std::stable_sort(added.begin(), added.end(),
                     [](const MidiEvent& a, const MidiEvent& b) { return a.tick < b.tick; });

    // The tempo map goes into the first track, ahead of what stands on the same tick.
    MidiTrack& first = synced.tracks.front();
    std::vector<MidiEvent> merged;
    merged.reserve(first.events.size() + added.size());
    std::merge(added.begin(), added.end(), first.events.begin(), first.events.end(),
               std::back_inserter(merged),
               [](const MidiEvent& a, const MidiEvent& b) { return a.tick < b.tick; });
    first.events = std::move(merged);

    // abc2midi ends its tempo track long after the music when the tempo
    // changes; every track ends where the chart does, the tail after the
    // last note-off.
    for (MidiTrack& t : synced.tracks) t.endTick = int64_t{total} * ticksPerStep;
    return synced;
}

std::vector<TempoChange> TempoListOfSynced(const MidiFile& synced) {
    const int ticksPerStep = TicksPerStep(synced);
    std::vector<TempoChange> tempos;
    for (const MidiTrack& t : synced.tracks) {
        for (const MidiEvent& e : t.events) {
            if (!e.IsMeta(kMetaMarker)) continue;
            const std::string text = TextOf(e);
            if (text.rfind(kBpmMarker, 0) != 0) continue;
            const std::string number = text.substr(std::string(kBpmMarker).size());
            int bpm = 0;
            // Once the value passes kMaxBpm the next digit ends the loop, so a long number cannot
            // overflow: "BPM 130" gives 130, while "BPM 13a" and "BPM " are refused.
            for (char c : number) {
                if (c < '0' || c > '9' || bpm > kMaxBpm) {
                    bpm = -1;
                    break;
                }
                bpm = bpm * 10 + (c - '0');
            }
            if (number.empty() || bpm < kMinBpm || bpm > kMaxBpm || e.tick % ticksPerStep != 0)
                throw ContentError("a tempo marker \"" + text + "\" at " +
                                   PlaceOf(e.tick, ticksPerStep) + " is not a whole BPM on a step");
            tempos.push_back({static_cast<int>(e.tick / ticksPerStep), bpm});
        }
    }
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.step < b.step; });
    // After sorting, entry 0 must lie on step 0 and no step may carry two markers, the shape
    // SyncToStepClock writes.
    if (tempos.empty() || tempos.front().step != 0)
        throw ContentError(
            "the file carries no tempo list; it is not made by korvanthe-chartgen sync");
    for (size_t k = 1; k < tempos.size(); ++k)
        if (tempos[k].step == tempos[k - 1].step)
            throw ContentError("two tempo markers on step " + std::to_string(tempos[k].step));

    // The tempo events are rebuilt from the markers and the file's own note length, as the sync
    // made them, and must equal the file's tempo events exactly.
    const int steps = StepsWithTail(tempos, MusicSteps(synced));
    std::vector<TempoAt> expected;
    for (const MidiEvent& e : LockstepTempoEvents(tempos, steps, ticksPerStep))
        expected.push_back({e.tick, TempoOf(e)});
    if (TempoEventsOf(synced) != expected)
        throw ContentError(
            "the file's tempo events are not in lockstep with the game's step "
            "clock for its tempo list; make it with korvanthe-chartgen sync");
    return tempos;
}

std::vector<int> BarStarts(const MidiFile& file, int steps) {
    const int ticksPerStep = TicksPerStep(file);
    std::map<int64_t, std::pair<int, int>> signatures;  // tick -> numerator, log2 denominator
    for (const MidiTrack& t : file.tracks)
        for (const MidiEvent& e : t.events)
            if (e.IsMeta(kMetaTimeSignature) && e.data.size() >= 2)
                signatures[e.tick] = {e.data[0], e.data[1]};
    auto stepsPerBar = [](int numerator, int log2Denominator) {
        // A bar of numerator notes of 1 / 2^log2Denominator, in sixteenths.
        if (numerator <= 0 || log2Denominator > 4 ||
            ((numerator << 4) % (1 << log2Denominator)) != 0)
            throw ContentError("a time signature of " + std::to_string(numerator) + "/" +
                               std::to_string(1 << std::min(log2Denominator, 30)) +
                               " is not a whole number of sixteenths a bar");
        // 3/4 gives (3 << 4) >> 2 = 12 steps and 6/8 gives 96 >> 3 = 12; a denominator past 16, or
        // a bar that is not whole sixteenths, is refused.
        return (numerator << 4) >> log2Denominator;
    };
    int barSteps = 16;
    auto next = signatures.begin();
    if (next != signatures.end() && next->first == 0) {
        barSteps = stepsPerBar(next->second.first, next->second.second);
        ++next;
    }
    std::vector<int> starts;
    for (int step = 0; step < steps; step += barSteps) {
        // A signature applies at the first bar starting on or after its tick and must stand
        // exactly there; one inside a bar is refused. With 3/4 at tick 0 and 4/4 at step 12, bars
        // start at 0, 12 and 28.
        if (next != signatures.end() && next->first <= int64_t{step} * ticksPerStep) {
            if (next->first != int64_t{step} * ticksPerStep)
                throw ContentError("a time signature at " + PlaceOf(next->first, ticksPerStep) +
                                   " does not stand on a bar line");
            barSteps = stepsPerBar(next->second.first, next->second.second);
            ++next;
        }
        starts.push_back(step);
    }
    return starts;
}

}  // namespace korv::chartgen
