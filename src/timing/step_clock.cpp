/*
 * Cuts play into steps of whole milliseconds: StepHundredths gives the exact step length, SetTempo
 * splits it into StepBaseMs and a remainder StepFrac, and FracCounter, cycling 0..99, makes the
 * first StepFrac steps of each hundred 1 ms longer. InitialTiming sets up PlayState first; then,
 * once per step, AdvanceStep runs and ApplyTempoChange follows it.
 */
#include "timing/step_clock.h"

#include <cmath>

#include "model/ticks.h"

namespace korv {

int32_t StepHundredths(int32_t bpm) {
    // Example: 140 BPM gives 10714, so steps of 107 ms with StepFrac 14.
    return static_cast<int32_t>(1500000.0 / bpm);
}

int16_t GreatWindowFor(int32_t stepMs) {
    // 56 % of a whole number of milliseconds never lands on an exact half.
    const auto window = static_cast<int16_t>(std::lround(stepMs * 56 / 100.0));
    // Example: a 107 ms step gives 60; from 134 ms on the result is 75.
    return window > 74 ? 75 : window;
}

namespace {

void SetTempo(PlayState& s, int32_t bpm) {
    s.CurrentBpm = bpm;
    const int32_t hundredths = StepHundredths(bpm);
    s.StepFrac = static_cast<int16_t>(hundredths % 100);
    s.StepBaseMs = hundredths / 100;
}

}  // namespace

void InitialTiming(PlayState& s, const ChartBuffers& chart) {
    SetTempo(s, chart.TempoBpm[0]);
    s.TempoIndex = 1;
    s.FracCounter = 0;
    s.StepMs = s.StepFrac >= 1 ? s.StepBaseMs + 1 : s.StepBaseMs;
    s.GreatWindowMs = GreatWindowFor(s.StepMs);
    s.Step = 0;
}

void AdvanceStep(PlayState& s) {
    s.StepStart = TickAfter(s.StepStart, s.StepMs);
    if (s.StepFrac > 0) {
        s.FracCounter = static_cast<int16_t>((s.FracCounter + 1) % 100);
        s.StepMs = s.FracCounter < s.StepFrac ? s.StepBaseMs + 1 : s.StepBaseMs;
    } else {
        s.StepMs = s.StepBaseMs;
    }
    ++s.Step;
}

void ApplyTempoChange(PlayState& s, const ChartBuffers& chart) {
    if (s.TempoIndex >= kTempoEntries || s.Step != chart.TempoStep[s.TempoIndex]) return;
    SetTempo(s, chart.TempoBpm[s.TempoIndex]);
    ++s.TempoIndex;
    // FracCounter already moved for this step; it is not advanced again.
    s.StepMs = s.FracCounter < s.StepFrac ? s.StepBaseMs + 1 : s.StepBaseMs;
    s.GreatWindowMs = GreatWindowFor(s.StepMs);
}

}  // namespace korv
