// Judging presses against the notes around the current step.
#include "play/judgement.h"

#include <gtest/gtest.h>

#include <sstream>

#include "game/game.h"
#include "support/test_platform.h"
#include "timing/step_clock.h"

namespace korv {
namespace {

using test::TestOptions;
using test::TestPlatform;

// Steps are sixteenths: a 500 ms beat at 120 BPM, split in four, gives 125 ms, the length At()
// uses to place the clock inside a step.
constexpr int32_t kStepMs = 125;  // 120 BPM
// Width in ms of the GREAT window; the table below expects GREAT from the note's start T up to,
// but not including, T + 70.
constexpr int16_t kWindow = 70;
constexpr int kNoteStep = 5;
constexpr int32_t kNoteStart = 10000;  // the scheduled start of the note's step

// The clock as it stands `offset` ms after the note's step was scheduled to begin.
PlayState At(int32_t offset, uint8_t lane = 3) {
    PlayState s;
    s.StepMs = kStepMs;
    s.GreatWindowMs = kWindow;
    // Floor division, so that early offsets land in the right earlier step. -1 gives -((1 + 124) /
    // 125) = -1, which is step 4 from 9875; -126 gives -2, which is step 3 from 9750; 125 gives
    // step 6 from 10125. Plain / would round -1 toward zero and leave the clock in the note's own
    // step.
    const int32_t steps = offset >= 0 ? offset / kStepMs : -((-offset + kStepMs - 1) / kStepMs);
    s.Step = static_cast<int16_t>(kNoteStep + steps);
    s.StepStart = kNoteStart + steps * kStepMs;
    // Lanes count from 1, and 0 stands for no note or no press; the note and the press share a
    // lane, so each row tests timing alone.
    s.PlayNotes[kNoteStep] = lane;
    s.PressedLane = lane;
    return s;
}

// In the note's own step, GREAT lasts while the offset is below the window and GOOD after that. In
// the step before, a press within the window of T is GOOD and an earlier one is OK. The first step
// after gives OK. The second step after judges nothing, and only the third step after takes the
// note as a miss.
TEST(Judgement, WindowsSeenFromTheNote) {
    struct Row {
        int32_t offset;
        bool judged;
        Grade grade;
    };
    const Row rows[] = {
        {-126, false, {}},         // two steps early: the note is not in reach
        {-125, true, Grade::Ok},   // the step before, early
        {-70, true, Grade::Ok},    // up to T - window
        {-69, true, Grade::Good},  // after T - window
        {-1, true, Grade::Good},  {0, true, Grade::Great},
        {69, true, Grade::Great}, {70, true, Grade::Good},  // T + window is excluded from GREAT
        {124, true, Grade::Good}, {125, true, Grade::Ok},   // the step after, late
        {249, true, Grade::Ok},   {250, false, {}},  // the second step after: no longer hittable
        {374, false, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.offset);
        PlayState s = At(r.offset);
        // JudgeAt changes s in place: it removes the judged note and fills the JudgeLane,
        // JudgeTime and JudgeText fields checked below.
        const Judgement j = JudgeAt(s, kNoteStart + r.offset);
        EXPECT_EQ(j.judged, r.judged);
        EXPECT_FALSE(j.missed);
        if (!r.judged) {
            EXPECT_EQ(s.PlayNotes[kNoteStep], 3) << "the note stays";
            continue;
        }
        EXPECT_EQ(j.grade, r.grade);
        EXPECT_EQ(j.step, kNoteStep);
        EXPECT_EQ(s.PlayNotes[kNoteStep], 0) << "a judged note is gone";
        // JudgeLane is one below the lane of the note: lane 3 gives 2.
        EXPECT_EQ(s.JudgeLane, 2);
        EXPECT_EQ(s.JudgeTime, kNoteStart + r.offset);
        EXPECT_EQ(s.JudgeText, r.grade == Grade::Great  ? "GREAT!"
                               : r.grade == Grade::Good ? "GOOD!"
                                                        : " OK! ");
    }
}

// 375 ms is the first moment of step 8, the third step after the note's step 5. The note goes as a
// miss whether nothing (0) or another lane (1) is pressed.
TEST(Judgement, MissedOnReachingTheThirdStepAfterWithOrWithoutAPress) {
    for (uint8_t pressed : {uint8_t{0}, uint8_t{1}}) {
        PlayState s = At(375);
        s.PressedLane = pressed;
        s.Combo = 7;
        s.Gauge = 20;
        const Judgement j = JudgeAt(s, kNoteStart + 375);
        EXPECT_TRUE(j.missed);
        EXPECT_EQ(j.missedStep, kNoteStep);
        EXPECT_EQ(s.PlayNotes[kNoteStep], 0);
        EXPECT_EQ(s.Combo, 0);
        // Each miss costs 8 from the gauge, taking 20 to 12, and no grade counter moves.
        EXPECT_EQ(s.Gauge, 12);
        EXPECT_EQ(s.MaxCombo, 7) << "the combo counts before the miss resets it";
        EXPECT_TRUE(s.JudgeText.empty()) << "a miss shows no word";
        EXPECT_EQ(s.GreatCount + s.GoodCount + s.OkCount, 0);
    }
}

TEST(Judgement, NothingBeforeTheFirstStepAndNotesOnSteps0And1) {
    PlayState s;
    s.StepMs = kStepMs;
    s.GreatWindowMs = kWindow;
    s.PlayNotes[0] = 1;
    s.PlayNotes[1] = 2;
    s.PressedLane = 2;
    s.Step = 0;
    // StepStart keeps its default here. With Step 0, the lane-2 press finds nothing, even though
    // it comes 25 ms before step 1's note, an offset the windows would grade GOOD.
    EXPECT_FALSE(JudgeAt(s, 100).judged) << "a note on step 1 cannot be hit early";
    s.Step = 1;
    s.StepStart = 125;
    s.PressedLane = 1;
    // At 130 ms, 5 ms into step 1, the lane-1 press finds only the step-0 note, which is now the
    // previous step's note.
    Judgement j = JudgeAt(s, 130);
    EXPECT_TRUE(j.judged);
    EXPECT_EQ(j.grade, Grade::Ok) << "a note on step 0 can only be an OK during step 1";
    EXPECT_EQ(j.step, 0);
}

// The cases show the search order: the current step's note first, then the previous step's, then
// the next step's, and each press removes one note. The next-step cases sit on the window edge:
// step 11 starts at 5125, so t = 56 is 69 ms early (GOOD) and t = 55 is 70 ms early (OK).
TEST(Judgement, PrecedenceWhenOneLaneHasNotesOnNeighbouringSteps) {
    const struct {
        const char* name;
        std::vector<int> notes;  // steps holding a lane-3 note
        int32_t t;               // ms into step 10
        int judgedStep;
        Grade grade;
    } cases[] = {
        {"current before previous", {9, 10}, 100, 10, Grade::Good},
        {"current before next", {10, 11}, 100, 10, Grade::Good},
        {"previous before next", {9, 11}, 100, 9, Grade::Ok},
        {"next, late in the step", {11}, 56, 11, Grade::Good},
        {"next, early in the step", {11}, 55, 11, Grade::Ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayState s;
        s.StepMs = kStepMs;
        s.GreatWindowMs = kWindow;
        s.Step = 10;
        s.StepStart = 5000;
        for (int step : c.notes) s.PlayNotes[step] = 3;
        s.PressedLane = 3;
        const Judgement j = JudgeAt(s, 5000 + c.t);
        EXPECT_EQ(j.step, c.judgedStep);
        EXPECT_EQ(j.grade, c.grade);
        for (int step : c.notes)
            EXPECT_EQ(s.PlayNotes[step], step == c.judgedStep ? 0 : 3) << "one press, one note";
    }
}

// The rows fit GREAT = 200 + 100 × (combo / 10), held at 1200 from combo 100; GOOD is half of that
// and OK a flat 50. For example, combo 55 gives 200 + 500 = 700 for GREAT and 350 for GOOD. The
// combo counted is the one before this press: combo 9 still pays 200, though the GREAT takes it to
// 10.
TEST(Judgement, ScoreByComboLevel) {
    const struct {
        int32_t combo;
        int32_t great, good, ok;
    } cases[] = {{0, 200, 100, 50},  {9, 200, 100, 50},    {10, 300, 150, 50},   {19, 300, 150, 50},
                 {55, 700, 350, 50}, {100, 1200, 600, 50}, {5000, 1200, 600, 50}};
    for (const auto& c : cases) {
        for (auto [grade, offset, expected] :
             {std::tuple{Grade::Great, 0, c.great}, std::tuple{Grade::Good, 100, c.good},
              std::tuple{Grade::Ok, 130, c.ok}}) {
            // Offsets 0, 100 and 130 give GREAT, GOOD (100 ms into the note's step) and OK (5 ms
            // into the step after).
            PlayState s = At(offset);
            s.Combo = c.combo;
            s.Score = 1000;
            const Judgement j = JudgeAt(s, kNoteStart + offset);
            ASSERT_EQ(j.grade, grade);
            EXPECT_EQ(s.Score - 1000, expected) << "combo " << c.combo << " " << GradeName(grade);
            EXPECT_EQ(s.Combo, grade == Grade::Great ? c.combo + 1 : c.combo)
                << "only GREAT builds the combo";
        }
    }
}

// The gauge moves in fifths kept in GaugeCarry: GREAT adds 3, GOOD adds 1 and OK adds 0, and every
// 5 fifths make a point. So 24/2 + 3 = 5 fifths gives 25/0, and 24/4 + 3 = 7 gives 25/2. At 100
// the point is dropped but the carry still wraps: 100/4 + 3 leaves 100/2.
TEST(Judgement, GaugeGrowsInFifthsAndIsHeldAt100) {
    const struct {
        Grade grade;
        int16_t gauge, carry;
        int16_t gaugeAfter, carryAfter;
    } cases[] = {
        {Grade::Great, 24, 0, 24, 3}, {Grade::Great, 24, 1, 24, 4},   {Grade::Great, 24, 2, 25, 0},
        {Grade::Great, 24, 4, 25, 2}, {Grade::Good, 24, 3, 24, 4},    {Grade::Good, 24, 4, 25, 0},
        {Grade::Ok, 24, 4, 24, 4},    {Grade::Great, 100, 4, 100, 2}, {Grade::Good, 100, 4, 100, 0},
    };
    for (const auto& c : cases) {
        const int32_t offset = c.grade == Grade::Great ? 0 : c.grade == Grade::Good ? 100 : 130;
        PlayState s = At(offset);
        s.Gauge = c.gauge;
        s.GaugeCarry = c.carry;
        JudgeAt(s, kNoteStart + offset);
        EXPECT_EQ(s.Gauge, c.gaugeAfter) << GradeName(c.grade) << " " << c.gauge << "/" << c.carry;
        EXPECT_EQ(s.GaugeCarry, c.carryAfter)
            << GradeName(c.grade) << " " << c.gauge << "/" << c.carry;
    }
    // From gauge 5, a miss's 8 would go below zero; the gauge stops at 0 instead.
    PlayState s = At(375);
    s.Gauge = 5;
    JudgeAt(s, kNoteStart + 375);
    EXPECT_EQ(s.Gauge, 0) << "a miss at 5 empties the gauge and stops there";
}

// Key events are scripted in virtual ms; ZXCVB maps to lanes 1 to 5, as the PressedLane values
// below show.
class LaneKeys : public ::testing::Test {
  protected:
    LaneKeys() : p_(TestOptions(Script()), log_), g_(p_) { g_.LaneKeys = "ZXCVB"; }
    static std::vector<ScriptEvent> Script() {
        using K = ScriptEvent::Kind;
        return {{10, K::Down, 'X'}, {10, K::Down, 'V'}, {11, K::Up, 'X'},  {11, K::Up, 'V'},
                {20, K::Down, 'Z'}, {60, K::Up, 'Z'},   {70, K::Down, 'Z'}};
    }
    std::ostringstream log_;
    TestPlatform p_;
    Game g_;
};

TEST_F(LaneKeys, TwoKeysInOnePollGiveTheHigherLaneAndAHeldKeyOnePress) {
    // Advance moves the clock to 15 and delivers every scripted event due by then, so X and V have
    // both gone down and come up before the first poll.
    p_.Advance(15);
    PollLaneKeys(g_);
    // KeyLatch is indexed from 0, so entries 1 and 3, checked next, belong to X and V.
    EXPECT_EQ(g_.play.PressedLane, 4) << "V wins over X";
    // Both keys came up again before the poll read them afresh, so both latches clear.
    EXPECT_EQ(g_.play.KeyLatch[1] + g_.play.KeyLatch[3], 0);
    p_.Advance(10);  // Z down at 20
    PollLaneKeys(g_);
    EXPECT_EQ(g_.play.PressedLane, 1);
    // The polls at 30 to 50 ms each see Z still down and report no new press.
    for (int i = 0; i < 5; ++i) {
        p_.Advance(5);  // Z still held
        PollLaneKeys(g_);
        EXPECT_EQ(g_.play.PressedLane, 0) << "held: one press only";
    }
    p_.Advance(15);  // up at 60: the poll at 65 sees it up
    PollLaneKeys(g_);
    EXPECT_EQ(g_.play.PressedLane, 0);
    p_.Advance(10);  // down again at 70
    PollLaneKeys(g_);
    EXPECT_EQ(g_.play.PressedLane, 1) << "released and pressed again: a second press";
}

}  // namespace
}  // namespace korv
