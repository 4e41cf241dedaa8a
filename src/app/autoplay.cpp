#include "app/autoplay.h"

#include "game/game.h"
#include "model/ticks.h"
#include "platform/headless/headless_platform.h"

namespace korv {

namespace {

// A step's beginning is known once the step before it has begun, so notes
// are scheduled one step ahead when the offset is negative.
void PressNoteOfStep(Game& g, HeadlessPlatform& platform, int64_t offset) {
    const PlayState& s = g.play;
    const int step = offset < 0 ? s.Step + 1 : s.Step;
    const int32_t stepStart = offset < 0 ? TickAfter(s.StepStart, s.StepMs) : s.StepStart;
    if (step >= kChartSteps || step >= g.chart.StepCount) return;
    const int lane = g.chart.ChartNotes[step];
    if (lane == 0) return;
    const int64_t at = platform.Now() + TickDiff(stepStart, platform.TickCount()) + offset;
    const int key = static_cast<unsigned char>(g.LaneKeys[lane - 1]);
    platform.ScheduleKey(at, true, key);
    platform.ScheduleKey(at + kAutoplayHoldMs, false, key);
}

}  // namespace

void AttachAutoplay(Game& g, HeadlessPlatform& platform, int64_t offset) {
    g.onStepBegin = [&platform, offset](Game& game) { PressNoteOfStep(game, platform, offset); };
}

}  // namespace korv
