// The state of the stage in play. It lives for the whole run; StartPlay sets
// it up afresh for every stage.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "model/chart_buffers.h"

namespace korv {

// The values of AbortState.
inline constexpr int16_t kAbortRunning = 0;  // running, or ran to the chart's end
inline constexpr int16_t kAbortQuit = 1;     // left by Escape in free play
inline constexpr int16_t kAbortFailed = 2;   // the gauge emptied

struct PlayState {
    // Notes still to be judged: 0 empty, 1..5 lane. Judging or missing a note clears it.
    std::array<uint8_t, kChartSteps> PlayNotes{};

    // The step clock.
    int16_t Step = 0;
    int32_t StepStart = 0;    // tick at which the current step was scheduled to begin
    int32_t StepMs = 0;       // length of the current step
    int32_t StepBaseMs = 0;   // whole milliseconds of a step at CurrentBpm
    int16_t StepFrac = 0;     // the further hundredths of a millisecond, 0..99
    int16_t FracCounter = 0;  // spreads StepFrac over the steps, 0..99
    int32_t CurrentBpm = 0;
    int16_t TempoIndex = 1;  // next tempo entry to apply
    int16_t GreatWindowMs = 0;

    // Judgement.
    int32_t Score = 0;
    int32_t Combo = 0;
    int32_t MaxCombo = 0;
    int16_t GreatCount = 0, GoodCount = 0, OkCount = 0;
    int16_t BadCount = 0;
    int16_t Gauge = 24;
    int16_t GaugeCarry = 0;  // fifths of a gauge point, 0..4
    std::string JudgeText;
    int32_t JudgeTime = 0;
    int16_t JudgeLane = -1;  // lane index 0..4 of the last judgement
    int16_t AbortState = kAbortRunning;
    int16_t PressedLane = 0;            // lane newly pressed in the last poll, 0 for none
    std::array<uint8_t, 6> KeyLatch{};  // per game key; lives across stages

    // How the field is drawn.
    int32_t ViewAhead = 16;
    int32_t ViewBehind = -3;
    int32_t SpreadBase = 12;
    int32_t SpreadPerLane = 4;
    int32_t RowPitch = 16;

    int16_t GreatRatio = 0;

    // How the stage ended, for the course: "00000" while there is no result,
    // two digits of rank and the score when cleared, "-1" and the score when
    // failed.
    std::string StageResult = "00000";
};

// The note on step s, with every step past the buffer read as empty: the
// field looks 16 steps ahead and the judgement one step past the chart's end.
inline uint8_t NoteAt(const PlayState& s, int step) {
    return step >= 0 && step < kChartSteps ? s.PlayNotes[step] : 0;
}

}  // namespace korv
