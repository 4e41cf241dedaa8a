// The step clock's arithmetic: a chart is cut into sixteenth-note steps whose
// lengths in whole milliseconds add up, over every run of 100 steps, to the
// exact length at the tempo in force.
#pragma once

#include <cstdint>

#include "model/chart_buffers.h"
#include "model/play_state.h"

namespace korv {

// One step at bpm in hundredths of a millisecond: 15,000 ms is a sixteenth
// note at 1 BPM.
int32_t StepHundredths(int32_t bpm);
// The GREAT window for a step length: 56 % of it, and never above 75 ms.
int16_t GreatWindowFor(int32_t stepMs);

// Sets the tempo and the timing for step 0 of a stage.
void InitialTiming(PlayState& s, const ChartBuffers& chart);
// Moves the clock to the next step: advances StepStart by the step that
// ended, works out the new step's length at the old tempo, and counts Step up.
void AdvanceStep(PlayState& s);
// When the step just begun is the next listed tempo change, switches to it;
// the new step then already has the new length.
void ApplyTempoChange(PlayState& s, const ChartBuffers& chart);

}  // namespace korv
