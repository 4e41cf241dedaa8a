// Putting a tune in lockstep with the step clock: the tempo list read from
// abc2midi's tempo events, the step lengths across tempo changes, the
// rewritten tempo map, the tail the file runs on after its last note, and the
// tunes that cannot be played in lockstep.
#include "chartgen/lockstep.h"

#include <gtest/gtest.h>

#include <string>

#include "contentgen/source_file.h"
#include "tune_fixture.h"

namespace korv::chartgen {
namespace {

using contentgen::ContentError;
using test::kTicksPerStep;
using test::Tune;

std::vector<int64_t> NoteOnTicks(const MidiFile& f) {
    std::vector<int64_t> ticks;
    for (const MidiTrack& t : f.tracks)
        for (const MidiEvent& e : t.events)
            if (e.IsNoteOn()) ticks.push_back(e.tick);
    return ticks;
}

std::vector<std::pair<int64_t, uint32_t>> Tempos(const MidiFile& f) {
    std::vector<std::pair<int64_t, uint32_t>> out;
    for (const MidiTrack& t : f.tracks)
        for (const MidiEvent& e : t.events)
            if (e.IsMeta(kMetaTempo)) out.emplace_back(e.tick, TempoOf(e));
    return out;
}

void ExpectRefused(const MidiFile& file, const std::string& says) {
    try {
        SyncToStepClock(file);
        ADD_FAILURE() << "synced without complaint; expected: " << says;
    } catch (const ContentError& e) {
        EXPECT_NE(std::string(e.what()).find(says), std::string::npos) << e.what();
    }
}

TEST(Lockstep, WholeBpmComesBackFromAbc2midisTruncatedTempo) {
    for (int bpm : {70, 77, 88, 100, 130, 142, 165, 172, 180, 204})
        EXPECT_EQ(WholeBpmOf(60'000'000 / bpm), bpm);
    EXPECT_THROW(WholeBpmOf(461539), ContentError) << "130 BPM is 461538 us";
    EXPECT_THROW(WholeBpmOf(600001), ContentError);
    EXPECT_THROW(WholeBpmOf(0), ContentError);
}

TEST(Lockstep, StepLengthsSpreadTheHundredthsAndKeepCountingAcrossAChange) {
    // 140 BPM: 10714 hundredths, so 14 steps of 108 ms, then 86 of 107.
    const std::vector<int32_t> at140 = StepLengthsMs({{0, 140}}, 200);
    for (int k = 0; k < 200; ++k) EXPECT_EQ(at140[k], k % 100 < 14 ? 108 : 107) << "step " << k;
    // 130 BPM is 115.38 ms: 38 steps of 116 first. At step 32 the tempo turns
    // 180 (83.33 ms): the count of hundredths is not reset, so step 32 (count
    // 32 < 33) is 84 ms and step 33 on are 83 ms until the count wraps at 100.
    const std::vector<int32_t> change = StepLengthsMs({{0, 130}, {32, 180}}, 140);
    for (int k = 0; k < 32; ++k) EXPECT_EQ(change[k], 116) << "step " << k;
    EXPECT_EQ(change[32], 84);
    for (int k = 33; k < 100; ++k) EXPECT_EQ(change[k], 83) << "step " << k;
    for (int k = 100; k < 133; ++k) EXPECT_EQ(change[k], 84) << "step " << k;
    EXPECT_EQ(change[133], 83);
    const std::vector<int64_t> starts = StepStartsMs({{0, 130}, {32, 180}}, 140);
    EXPECT_EQ(starts[32], 32 * 116);
    EXPECT_EQ(starts[34], 32 * 116 + 84 + 83);
}

TEST(Lockstep, EveryNoteOnSoundsExactlyWhenItsStepBegins) {
    // Two bars at 130, two at 180, one at 97, notes on every eighth of voice 1
    // and every sixteenth of voice 2, each one tick late as abc2midi writes them.
    Tune tune(130, 4, 2);
    tune.Tempo(2 * 16 * kTicksPerStep, 180).Tempo(4 * 16 * kTicksPerStep, 97);
    for (int s = 0; s < 80; s += 2) tune.Note(1, s, 60 + s % 12, 2);
    for (int s = 0; s < 80; ++s) tune.Note(2, s, 48, 1);
    const MidiFile synced = SyncToStepClock(tune.Build());

    const std::vector<TempoChange> tempos = TempoListOfSynced(synced);
    ASSERT_EQ(tempos, (std::vector<TempoChange>{{0, 130}, {32, 180}, {64, 97}}));
    EXPECT_EQ(MusicSteps(synced), 80);
    const std::vector<int64_t> starts = StepStartsMs(tempos, 80);
    const std::vector<int32_t> lengths = StepLengthsMs(tempos, 80);
    const TempoMap map(synced);
    for (int64_t tick : NoteOnTicks(synced)) {
        ASSERT_EQ(tick % kTicksPerStep, 0) << "moved onto the grid";
        EXPECT_DOUBLE_EQ(map.Ms(tick), static_cast<double>(starts[tick / kTicksPerStep]))
            << "tick " << tick;
    }
    // One tempo event wherever the step length changes, 4000 us per ms of
    // step, over the music and its tail.
    const int total = StepsWithTail(tempos, 80);
    const std::vector<int32_t> withTail = StepLengthsMs(tempos, total);
    int32_t previous = 0;
    std::vector<std::pair<int64_t, uint32_t>> expected;
    for (int k = 0; k < total; ++k) {
        if (withTail[k] != previous) expected.emplace_back(k * kTicksPerStep, 4000 * withTail[k]);
        previous = withTail[k];
    }
    EXPECT_EQ(Tempos(synced), expected);
    // The written file reads back the same.
    EXPECT_EQ(TempoListOfSynced(ParseMidi(SerializeMidi(synced))), tempos);
}

TEST(Lockstep, TheFileRunsOnAfterItsLastNoteExactlyAsLongAsTheChart) {
    // A player may stop at the end of the file, release or not: every track
    // ends on the chart's last step, kTailMs or more after the last note-off
    // by the step clock and by the file's own tempo map, but not a whole step
    // more. abc2midi's tempo track, which runs on for a minute
    // after a tempo change, does not make it longer.
    const struct {
        int bpm;
        int changeTo;  // 0: no change
        int tailSteps;
    } cases[] = {
        {60, 0, 6},      // 250 ms steps: exactly 1500 ms
        {97, 0, 10},     // 154.63 ms on average
        {130, 0, 14},    // 115 ms here: thirteen come to 1495 ms
        {200, 0, 20},    // 75 ms: exactly 1500 ms
        {100, 180, 18},  // the last tempo's steps, 84 ms here (83.33 on average)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpm << " BPM, then " << c.changeTo);
        Tune tune(c.bpm, 4, 1);
        if (c.changeTo) tune.Tempo(32 * kTicksPerStep, c.changeTo);
        tune.Line(1, 16, {60, 64, 67, 72}, 8);
        tune.Tempo(4000 * kTicksPerStep, 60);  // abc2midi's late tempo track
        const MidiFile synced = SyncToStepClock(tune.Build());
        const std::vector<TempoChange> tempos = TempoListOfSynced(synced);
        ASSERT_EQ(MusicSteps(synced), 48);
        const int total = StepsWithTail(tempos, 48);
        EXPECT_EQ(total - 48, c.tailSteps);
        const std::vector<int64_t> starts = StepStartsMs(tempos, total);
        EXPECT_GE(starts[total] - starts[48], kTailMs);
        EXPECT_LT(starts[total - 1] - starts[48], kTailMs);
        const TempoMap map(synced);
        for (const MidiTrack& t : synced.tracks) {
            EXPECT_EQ(t.endTick, total * kTicksPerStep);
            EXPECT_DOUBLE_EQ(map.Ms(t.endTick), static_cast<double>(starts[total]));
        }
        const MidiFile back = ParseMidi(SerializeMidi(synced));
        for (const MidiTrack& t : back.tracks) EXPECT_EQ(t.endTick, total * kTicksPerStep);
    }
}

TEST(Lockstep, OnlyATrackWhoseNoteOnsShareOneSmallOffsetMoves) {
    Tune tune(120, 4, 3);
    tune.Note(1, 4, 60, 1, 1).Note(1, 8, 62, 1, 1);   // abc2midi's one tick: moves
    tune.Note(2, 4, 60, 1, 0).Note(2, 9, 62, 1, 0);   // on the grid already
    tune.Note(3, 4, 60, 1, 0).Note(3, 8, 62, 1, 60);  // a swung eighth: stays
    const MidiFile synced = SyncToStepClock(tune.Build());
    auto ticks = [&](size_t track) {
        std::vector<int64_t> out;
        for (const MidiEvent& e : synced.tracks[track].events)
            if (e.IsNoteOn()) out.push_back(e.tick);
        return out;
    };
    EXPECT_EQ(ticks(1), (std::vector<int64_t>{4 * kTicksPerStep, 8 * kTicksPerStep}));
    EXPECT_EQ(ticks(2), (std::vector<int64_t>{4 * kTicksPerStep, 9 * kTicksPerStep}));
    EXPECT_EQ(ticks(3), (std::vector<int64_t>{4 * kTicksPerStep, 8 * kTicksPerStep + 60}));
}

TEST(Lockstep, TunesThatCannotBePlayedInLockstepAreRefused) {
    {
        SCOPED_TRACE("a tempo change off the sixteenth grid");
        Tune tune(120);
        tune.Tempo(16 * kTicksPerStep + 30, 140).Note(1, 20, 60);
        ExpectRefused(tune.Build(), "off the sixteenth grid");
    }
    {
        SCOPED_TRACE("a tempo that is not a whole BPM");
        Tune tune(120);
        tune.file.tracks[0].events.push_back(TempoEvent(16 * kTicksPerStep, 461000));
        tune.Note(1, 20, 60);
        ExpectRefused(tune.Build(), "not a whole BPM");
    }
    {
        SCOPED_TRACE("longer than 2001 steps");
        Tune tune(120);
        tune.Note(1, 1990, 60, 12);
        ExpectRefused(tune.Build(), "at most 2001");
    }
    {
        SCOPED_TRACE("2001 steps only with the tail");
        Tune tune(120);
        tune.Note(1, 1980, 60, 10);
        ExpectRefused(tune.Build(), "1990 steps, 2002 with the 1500 ms it rings on");
    }
    {
        SCOPED_TRACE("a division without a whole sixteenth");
        Tune tune(120);
        tune.Note(1, 4, 60);
        MidiFile odd = tune.Build();
        odd.division = 90;
        ExpectRefused(odd, "no whole sixteenth");
    }
    {
        SCOPED_TRACE("no notes");
        ExpectRefused(Tune(120).Build(), "no notes");
    }
    // 2001 steps exactly is a chart's length, the tail (twelve steps of 125
    // ms) included.
    Tune longest(120);
    longest.Note(1, 1980, 60, 9);
    const MidiFile synced = SyncToStepClock(longest.Build());
    EXPECT_EQ(StepsWithTail(TempoListOfSynced(synced), MusicSteps(synced)), 2001);
}

TEST(Lockstep, AFileNotMadeBySyncIsNotTakenForASyncedOne) {
    Tune tune(130, 4, 1);
    tune.Tempo(32 * kTicksPerStep, 150).Line(1, 4, {60, 62, 64, 65, 67, 69}, 8);
    EXPECT_THROW(TempoListOfSynced(tune.Build()), ContentError) << "abc2midi's own file";

    MidiFile synced = SyncToStepClock(tune.Build());
    for (MidiEvent& e : synced.tracks[0].events)
        if (e.IsMeta(kMetaTempo) && e.tick > 0) {
            e = TempoEvent(e.tick, TempoOf(e) + 4000);  // a tempo edited by hand
            break;
        }
    EXPECT_THROW(TempoListOfSynced(synced), ContentError);
}

TEST(Lockstep, BarsFollowTheTimeSignatures) {
    Tune tune(120, 3, 1);
    tune.Note(1, 40, 60);
    EXPECT_EQ(BarStarts(tune.Build(), 40), (std::vector<int>{0, 12, 24, 36}));

    // 3/4 for two bars, then 2/4 on the bar line.
    tune.Meta(24 * kTicksPerStep, kMetaTimeSignature, {2, 2, 24, 8});
    EXPECT_EQ(BarStarts(tune.Build(), 41), (std::vector<int>{0, 12, 24, 32, 40}));

    Tune off(120, 4, 1);
    off.Meta(20 * kTicksPerStep, kMetaTimeSignature, {3, 2, 24, 8});
    EXPECT_THROW(BarStarts(off.Build(), 64), ContentError) << "a change inside bar 2";
    Tune odd(120, 4, 1);
    odd.file.tracks[0].events[0].data = {7, 5, 24, 8};  // 7/32
    EXPECT_THROW(BarStarts(odd.Build(), 64), ContentError);
}

}  // namespace
}  // namespace korv::chartgen
