// Presses of the five lane keys, judged against the notes around the current
// step: GREAT, GOOD, OK, and a miss for a note left unhit three steps on.
#pragma once

#include <cstdint>
#include <string>

#include "model/play_state.h"

namespace korv {

struct Game;

// One new press per key stroke: sets PressedLane (the highest lane newly
// pressed, 0 for none) and KeyLatch.
void PollLaneKeys(Game& g);
// Judges PressedLane at the tick counter's present reading, then takes the
// note three steps back as a miss if it is still there.
void JudgeInput(Game& g);

enum class Grade { Great, Good, Ok };

// The width of the GREAT window, PlayState::GreatWindowMs, is set by the step
// clock whenever the step length changes: GreatWindowFor in timing/step_clock.h.

// What JudgeAt found at one moment: whether the press judged a note (its
// grade and step), and whether a note three steps back went as a miss.
struct Judgement {
    bool judged = false;
    Grade grade = Grade::Ok;
    int step = 0;
    bool missed = false;
    int missedStep = 0;
};
// The core of JudgeInput at a given moment, for the tests and the engine.
Judgement JudgeAt(PlayState& s, int32_t now);

const char* GradeName(Grade g);

}  // namespace korv
