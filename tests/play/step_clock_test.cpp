// The step clock's arithmetic over many steps, with and without tempo changes.
#include "timing/step_clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace korv {
namespace {

// Builds a chart whose tempo list holds the given (step, BPM) pairs at indices 0 up; slots past
// the list keep whatever ChartBuffers' constructor gives them.
ChartBuffers Tempos(std::vector<std::pair<int16_t, int16_t>> list) {
    ChartBuffers c;
    for (size_t i = 0; i < list.size(); ++i) {
        c.TempoStep[i] = list[i].first;
        c.TempoBpm[i] = list[i].second;
    }
    return c;
}

// Step lengths of steps 0..n-1, driven exactly as the play loop drives the clock.
std::vector<int32_t> StepLengths(const ChartBuffers& c, int n, PlayState* out = nullptr) {
    PlayState s;
    InitialTiming(s, c);
    // The first length comes from InitialTiming alone, so lengths[0] is step 0 and the vector
    // holds exactly n lengths when the loop ends.
    std::vector<int32_t> lengths{s.StepMs};
    while (static_cast<int>(lengths.size()) < n) {
        // Advancing before applying the tempo change makes a listed step take its new length
        // itself, not the step after it.
        AdvanceStep(s);
        ApplyTempoChange(s, c);
        lengths.push_back(s.StepMs);
    }
    // The caller sees the state as it stands on step n-1.
    if (out) *out = s;
    return lengths;
}

// Expected values are 15000/bpm ms split into whole ms and hundredths: 140 BPM gives 107.14, so
// base 107, frac 14, and step 0 gets the extra millisecond (108).
TEST(StepClock, StepLengthAndGreatWindowAtEachTempo) {
    const struct {
        int16_t bpm;
        int32_t base, frac, firstStep;
        int16_t window;
    } cases[] = {
        {120, 125, 0, 125, 70}, {140, 107, 14, 108, 60}, {60, 250, 0, 250, 75},
        {200, 75, 0, 75, 42},   {250, 60, 0, 60, 34},    {130, 115, 38, 116, 65},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bpm);
        PlayState s;
        InitialTiming(s, Tempos({{999, c.bpm}}));  // the first entry's step is never looked at
        EXPECT_EQ(s.StepBaseMs, c.base);
        EXPECT_EQ(s.StepFrac, c.frac);
        EXPECT_EQ(s.StepMs, c.firstStep);
        EXPECT_EQ(s.GreatWindowMs, c.window);
        EXPECT_EQ(s.CurrentBpm, c.bpm);
        EXPECT_EQ(s.Step, 0);
    }
}

TEST(StepClock, GreatWindowLimit) {
    // The window grows with step length up to 75, reached from a 134 ms step on; 133 ms still
    // gives 74.
    const std::pair<int32_t, int16_t> cases[] = {{75, 42},  {108, 60}, {125, 70}, {132, 74},
                                                 {133, 74}, {134, 75}, {250, 75}, {1000, 75}};
    for (auto [stepMs, window] : cases) EXPECT_EQ(GreatWindowFor(stepMs), window) << stepMs;
}

TEST(StepClock, HundredthsAreSpreadSoEveryHundredStepsIsExact) {
    // 140 BPM: steps 0..13 last 108 ms, 14..99 last 107 ms, and the pattern repeats.
    const auto lengths = StepLengths(Tempos({{0, 140}}), 300);
    // Steps whose position within each hundred is below the 14 hundredths get 108 ms.
    for (int i = 0; i < 300; ++i) EXPECT_EQ(lengths[i], i % 100 < 14 ? 108 : 107) << i;
    for (int16_t bpm : {77, 101, 142, 163, 187, 204, 233}) {
        const auto l = StepLengths(Tempos({{0, bpm}}), 100);
        int64_t sum = 0;
        for (int32_t x : l) sum += x;
        // At 140 BPM this is 14·108 + 86·107 = 10714 hundredths' worth of milliseconds.
        EXPECT_EQ(sum, StepHundredths(bpm)) << bpm << ": 100 steps last the exact length";
    }
}

TEST(StepClock, TempoChangeGivesTheListedStepItsNewLength) {
    PlayState end;
    const auto l = StepLengths(Tempos({{0, 120}, {4, 200}, {6, 60}}), 9, &end);
    // Step 4 is the first at 200 BPM (75 ms) and step 6 the first at 60 BPM (250 ms).
    EXPECT_EQ(l, (std::vector<int32_t>{125, 125, 125, 125, 75, 75, 250, 250, 250}));
    EXPECT_EQ(end.CurrentBpm, 60);
    EXPECT_EQ(end.GreatWindowMs, 75);
    // Three entries have been taken, counting the first one applied by InitialTiming.
    EXPECT_EQ(end.TempoIndex, 3);
}

TEST(StepClock, TempoChangeKeepsTheHundredthsCounterRunning) {
    // 140 then 130 at step 20: the counter is at 20 there, below 130's 38 hundredths.
    const auto l = StepLengths(Tempos({{0, 140}, {20, 130}}), 60);
    // Steps 20 to 37 carry the extra millisecond because the counter is not reset at the change.
    for (int i = 20; i < 60; ++i) EXPECT_EQ(l[i], i < 38 ? 116 : 115) << i;
}

TEST(StepClock, EntriesThatDoNotRiseAreNeverReached) {
    const struct {
        const char* name;
        std::vector<std::pair<int16_t, int16_t>> list;
        int32_t lastBpm;
    } cases[] = {
        {"a step at or before the previous change stops the list",
         {{0, 120}, {8, 200}, {8, 60}, {20, 90}},
         200},
        {"an entry naming step 0 at index 1", {{0, 120}, {0, 200}, {5, 60}}, 120},
        {"a falling step", {{0, 120}, {10, 200}, {5, 60}, {30, 90}}, 200},
        {"one entry plays the whole chart", {{77, 150}}, 150},
    };
    // Once an entry's step fails to rise, later entries are ignored even if their steps are
    // larger, as the first case's step 20 shows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayState end;
        StepLengths(Tempos(c.list), 200, &end);
        EXPECT_EQ(end.CurrentBpm, c.lastBpm);
    }
}

}  // namespace
}  // namespace korv
