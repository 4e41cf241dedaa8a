/*
 * Turns lane-key presses into grades and scores them against the notes around the current step.
 * PollLaneKeys turns held keys into at most one press per stroke through KeyLatch, and must run
 * before judging in each pass, since it resets PressedLane. JudgeAt matches PressedLane against
 * the current, previous and next step, applies the grade to score, combo and gauge, and clears any
 * note still left three steps back as a miss. JudgeInput feeds JudgeAt the tick counter and traces
 * what it found.
 */
#include "play/judgement.h"

#include <algorithm>

#include "game/game.h"
#include "model/ticks.h"
#include "platform/vocabulary.h"

namespace korv {

namespace {

constexpr int kLanes = 5;
constexpr int kMissAfterSteps = 3;
constexpr int16_t kMissPenalty = 8;

// The level is min(Combo / 10, 10), so GREAT scores 200 to 1200 and GOOD 100 to 600. GaugeCarry
// counts fifths of a gauge point: GREAT adds three, GOOD one. Only GREAT raises the combo.
void Apply(PlayState& s, Grade grade, int step, int level, int32_t now) {
    switch (grade) {
        case Grade::Great:
            s.Score += 200 + 100 * level;
            ++s.Combo;
            s.GaugeCarry += 3;
            // GREAT keeps the remainder: a carry of 3 plus 3 makes 6, which gives one gauge point
            // and leaves 1.
            if (s.GaugeCarry > 4) ++s.Gauge, s.GaugeCarry -= 5;
            ++s.GreatCount;
            s.JudgeText = "GREAT!";
            break;
        case Grade::Good:
            s.Score += 100 + 50 * level;
            s.GaugeCarry += 1;
            if (s.GaugeCarry > 4) ++s.Gauge, s.GaugeCarry = 0;
            ++s.GoodCount;
            s.JudgeText = "GOOD!";
            break;
        case Grade::Ok:
            s.Score += 50;
            ++s.OkCount;
            s.JudgeText = " OK! ";
            break;
    }
    // PlayNotes holds lanes 1..5 and 0 for no note; the lane is kept 0-based for placing the word.
    // Clearing the note means it cannot be judged or missed again.
    s.JudgeLane = static_cast<int16_t>(s.PlayNotes[step] - 1);
    s.PlayNotes[step] = 0;
    s.JudgeTime = now;
}

}  // namespace

const char* GradeName(Grade g) {
    switch (g) {
        case Grade::Great:
            return "GREAT";
        case Grade::Good:
            return "GOOD";
        case Grade::Ok:
            return "OK";
    }
    return "?";
}

void PollLaneKeys(Game& g) {
    PlayState& s = g.play;
    s.PressedLane = 0;
    for (int i = 0; i < kLanes; ++i)
        if (GameKeyDown(g.platform, g.LaneKeys, i) && s.KeyLatch[i] == 0) {
            s.KeyLatch[i] = 1;
            s.PressedLane = static_cast<int16_t>(i + 1);
        }
    for (int i = 0; i < kLanes; ++i)
        if (!GameKeyDown(g.platform, g.LaneKeys, i)) s.KeyLatch[i] = 0;
}

Judgement JudgeAt(PlayState& s, int32_t now) {
    Judgement j;
    // Before step 1 nothing is judged and nothing is missed.
    if (s.Step <= 0) return j;
    const int level = std::min(s.Combo / 10, 10);
    const int32_t t = TickDiff(now, s.StepStart);
    const int lane = s.PressedLane;
    if (lane > 0) {
        // Only the first match counts. The current step's note is GREAT within the step's first
        // GreatWindowMs and GOOD after. The previous step's note is OK. The next step's note is
        // GOOD in the step's last GreatWindowMs and OK before: with StepMs 150 and a 40 ms window,
        // a press at t 120 is GOOD and one at t 100 is OK.
        if (NoteAt(s, s.Step) == lane) {
            j = {true, t < s.GreatWindowMs ? Grade::Great : Grade::Good, s.Step};
        } else if (NoteAt(s, s.Step - 1) == lane) {
            j = {true, Grade::Ok, s.Step - 1};
        } else if (NoteAt(s, s.Step + 1) == lane) {
            j = {true, t > s.StepMs - s.GreatWindowMs ? Grade::Good : Grade::Ok, s.Step + 1};
        }
        if (j.judged) Apply(s, j.grade, j.step, level, now);
    }
    s.MaxCombo = std::max(s.MaxCombo, s.Combo);
    // At most one miss per call. It resets the combo and takes 8 off the gauge, never below 0.
    if (s.Step >= kMissAfterSteps && NoteAt(s, s.Step - kMissAfterSteps) != 0) {
        j.missed = true;
        j.missedStep = s.Step - kMissAfterSteps;
        s.Combo = 0;
        s.PlayNotes[j.missedStep] = 0;
        s.Gauge = static_cast<int16_t>(std::max(0, s.Gauge - kMissPenalty));
    }
    // The gauge is capped at 100, since GREAT and GOOD can push it past.
    if (s.Gauge > 100) s.Gauge = 100;
    return j;
}

void JudgeInput(Game& g) {
    const Judgement j = JudgeAt(g.play, static_cast<int32_t>(g.platform.TickCount()));
    if (j.judged)
        g.platform.TraceEvent(std::string("judge ") + GradeName(j.grade) + " " +
                              std::to_string(j.step) + " " + std::to_string(g.play.PressedLane));
    if (j.missed) g.platform.TraceEvent("miss " + std::to_string(j.missedStep));
}

}  // namespace korv
