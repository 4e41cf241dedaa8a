// Whole stages played through the headless runner: the step clock against the
// virtual clock, autoplay at every tempo, the ways a stage ends, and the
// pictures it shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/autoplay.h"
#include "app/program.h"
#include "game/game.h"
#include "support/app_folder.h"
#include "support/crafted_pictures.h"
#include "support/golden.h"
#include "support/sim_run.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

namespace korv::test {
namespace {

namespace fs = std::filesystem;

// A plain chart: the header, then tempo pairs and note rows.
void WriteChart(const fs::path& app, const std::string& name, const std::string& music,
                const std::string& back, const std::string& object, const std::string& body) {
    // Five header lines (title, music, background picture, object picture and one line more) end
    // in CR LF. The body is written after them exactly as given, so each caller supplies its own
    // line ends.
    std::ofstream(app / "data" / name) << "Test Chart\r\n"
                                       << music << "\r\n"
                                       << back << "\r\n"
                                       << object << "\r\nextra\r\n"
                                       << body;
}

// TimeOf reads the virtual time in ms that begins each transcript line.
const auto TimeOf = Transcript::TimeOf;

// The chart leaves step 0 empty and then puts one note on each of steps 1 to 120, lanes Z to B in
// turn. Autoplay presses 10 ms after each note's step begins, inside the GREAT window, so every
// tempo must keep presses and the step clock aligned. The last case gives several step and tempo
// pairs.
TEST(Stage, AutoplayGivesEveryNoteGreatAtEveryTempoUpTo250) {
    const AppFolder folder;
    const fs::path& app = folder.path();
    // Notes on every step from 1, lanes in turn, with and without tempo changes.
    std::string notes = ".";
    for (int i = 0; i < 120; ++i) notes += "ZXCVB"[i % 5];
    const struct {
        const char* name;
        const char* tempos;
    } cases[] = {{"60", "0,60"},
                 {"120", "0,120"},
                 {"140", "0,140"},
                 {"200", "0,200"},
                 {"250", "0,250"},
                 {"130", "0,130"},
                 {"changes", "0,120,16,250,40,60,70,187"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteChart(app, "auto.txt", "", "", "", std::string(c.tempos) + "\r\n" + notes + "\r\n");
        const SimRun run =
            RunSim(app, "", {"--play", "auto.txt", "--autoplay", "10", "--until", "200000"});
        const auto judged = run.Lines("judge");
        ASSERT_EQ(judged.size(), 120u) << run.Text().substr(0, 3000);
        for (const std::string& grade : Transcript::Words(judged, 2)) EXPECT_EQ(grade, "GREAT");
        EXPECT_TRUE(run.Lines("miss").empty());
        EXPECT_EQ(run.Lines("result").size(), 1u);
        // Rank 11, which an all-GREAT play reaches, leads the result text.
        EXPECT_NE(run.Text().find("result 11"), std::string::npos) << "every GREAT is MAX";
    }
}

// Notes sit on alternate steps, from step 2 to step 20. Each autoplay offset is measured from its
// note's step start, so the grades follow JudgeAt's windows, where −1 is already GOOD and −70 is
// OK.
TEST(Stage, AutoplayOffsetsLandInTheirWindows) {
    const AppFolder folder;
    const fs::path& app = folder.path();
    WriteChart(app, "o.txt", "", "", "", "0,120\r\n..Z.X.C.V.B.Z.X.C.V.B....\r\n");
    const std::pair<int, const char*> cases[] = {{0, "GREAT"},  {69, "GREAT"}, {70, "GOOD"},
                                                 {124, "GOOD"}, {-1, "GOOD"},  {-69, "GOOD"},
                                                 {-70, "OK"},   {-124, "OK"}};
    for (auto [offset, grade] : cases) {
        SCOPED_TRACE(offset);
        const SimRun run = RunSim(
            app, "", {"--play", "o.txt", "--autoplay", std::to_string(offset), "--until", "60000"});
        const auto grades = Transcript::Words(run.Lines("judge"), 2);
        ASSERT_EQ(grades.size(), 10u) << run.Text();
        for (const std::string& g : grades) EXPECT_EQ(g, grade);
    }
}

// At 140 BPM a step is 60000 / 140 / 4 = 107.14 ms. The steps keep to an absolute schedule: 100
// steps take 10714 ms, which is 14 × 108 + 86 × 107, and the expected times put the 108 ms steps
// first in each hundred.
TEST(Stage, StepsFollowTheAbsoluteScheduleAndTheLastFrameIsStepCount) {
    const AppFolder folder;
    const fs::path& app = folder.path();
    WriteChart(app, "s.txt", "", "", "", "0,140\r\n" + std::string(150, '.') + "\r\n");
    const SimRun run = RunSim(app, "", {"--play", "s.txt", "--until", "60000"});
    const auto steps = run.Lines("step");
    ASSERT_EQ(steps.size(), 151u) << "steps 0..150, the last frame drawn for Step = StepCount";
    const int64_t start = TimeOf(steps[0]);
    int64_t expected = start;
    for (size_t k = 0; k < steps.size(); ++k) {
        EXPECT_EQ(TimeOf(steps[k]), expected) << "step " << k;
        expected += k % 100 < 14 ? 108 : 107;
    }
}

// The program is built by hand instead of through RunSim, so that a hook can stall one frame. The
// Z at 100000 ms answers the result screen's wait for a key, so RunProgram returns.
TEST(Stage, LatePassCatchesUpOneStepPerPassWithoutDrift) {
    const AppFolder folder;
    const fs::path& app = folder.path();
    WriteChart(app, "l.txt", "", "", "", "0,120\r\n" + std::string(40, '.') + "\r\n");
    HeadlessOptions options;
    options.appDir = app.string();
    options.script = {{100000, ScriptEvent::Kind::Down, 'Z'}};
    options.audio = false;
    std::ostringstream transcript;
    TestPlatform platform(options, transcript);
    ProgramOptions program;
    program.stage = SingleStage{"l.txt", 14, false};
    // A frame at step 5 takes 400 ms, as a stalled machine might.
    program.prepare = [&platform](Game& g) {
        // At step 5 the hook moves the clock 400 ms, so that frame ends at start + 625 + 400 =
        // start + 1025.
        g.onStepBegin = [&platform](Game& game) {
            if (game.play.Step == 5) platform.Advance(400);
        };
    };
    RunProgram(platform, program);
    std::vector<int64_t> at;
    for (const std::string& line : Transcript(transcript.str()).Lines("step"))
        at.push_back(TimeOf(line));
    ASSERT_EQ(at.size(), 41u);
    const int64_t start = at[0];
    for (int k = 0; k <= 5; ++k) EXPECT_EQ(at[k], start + 125 * k);
    // Steps 6..8 were due while the frame stalled: they follow at once, one per pass.
    for (int k = 6; k <= 8; ++k) EXPECT_EQ(at[k], start + 125 * 5 + 400) << k;
    // Steps 6 to 8 were due at start + 750, 875 and 1000, all before the stalled frame ended at
    // 1025. Step 9 falls due at 1125, after it, so the schedule resumes unchanged.
    for (int k = 9; k <= 40; ++k)
        EXPECT_EQ(at[k], start + 125 * k) << "back on the schedule at step " << k;
}

// The notes are on steps 1 to 10 and nothing is pressed. Each note is missed at the third step
// after its own, so misses come at steps 4, 5, 6 and 7.
TEST(Stage, EmptiedGaugeFailsTheStage) {
    const AppFolder folder;
    const fs::path& app = folder.path();
    WriteChart(app, "f.txt", "", "", "", "0,120\r\n.ZXCVBZXCVB" + std::string(30, '.') + "\r\n");
    const SimRun run = RunSim(app, "", {"--play", "f.txt", "--until", "60000"});
    const auto misses = run.Lines("miss");
    // 24 less 8 per miss is empty after the third; the frame of the next step
    // fails the stage, and that pass still judges, taking a fourth miss.
    ASSERT_EQ(misses.size(), 4u) << run.Text();
    const auto results = run.Lines("result");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_NE(results[0].find(" result -10"), std::string::npos);
    // The frame drawn with the empty gauge is the next step's; 1000 ms later the screen.
    const auto steps = run.Lines("step");
    const int64_t lastFrame = TimeOf(steps.back());
    // The third miss comes at step 6; the frame 125 ms later, step 7's, sees the empty gauge and
    // also carries the fourth miss.
    EXPECT_EQ(lastFrame - TimeOf(misses[2]), 125);
    EXPECT_EQ(lastFrame, TimeOf(misses[3]));
    // The failure screen begins 1000 ms after a moment 1 ms past that last frame, the same +1 the
    // next test counts as the loop's end; F is the first letter of "FAILED..." at x = 100.
    EXPECT_NE(run.Text().find(std::to_string(lastFrame + 1000 + 1) + " fill 0 0 320 320 000000"),
              std::string::npos)
        << run.Text();
    EXPECT_TRUE(run.Has(std::to_string(lastFrame + 1000 + 1) + " print 100 140 20 FFFF00 F"));
    // Then come ShowFailed's typing and pause, 9 × 150 + 2000 ms, before the program exits with 0.
    EXPECT_EQ(run.lines.back(), std::to_string(lastFrame + 1 + 1000 + 9 * 150 + 2000) + " exit 0");
}

// The miss that empties the gauge may come in the pass after the last frame:
// no frame is drawn with the empty gauge then, and the stage still fails.
TEST(Stage, AGaugeEmptiedInTheLastPassFailsTheStage) {
    // Both charts have notes on steps 1 to 3 and no presses, so three misses take the gauge from
    // 24 to 0. One trailing empty step decides whether a frame is drawn between the third miss and
    // the loop's end, which falls 1 ms or 126 ms after it.
    const AppFolder folder;
    const fs::path& app = folder.path();
    const struct {
        const char* notes;
        const char* why;
        int64_t loopEndAfterLastMiss;
    } cases[] = {
        {".ZXC..", "the third miss comes in the pass after the last frame", 1},
        {".ZXC...", "the frame after the third miss shows the empty gauge", 125 + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        WriteChart(app, "f.txt", "", "", "", std::string("0,120\r\n") + c.notes + "\r\n");
        const SimRun run = RunSim(app, "", {"--play", "f.txt", "--until", "60000"});
        ASSERT_EQ(run.Lines("miss").size(), 3u) << run.Text();
        const auto results = run.Lines("result");
        ASSERT_EQ(results.size(), 1u) << run.Text();
        // A failed stage with score 0 reads -10 after the time.
        EXPECT_EQ(results[0].substr(results[0].find(' ')), " result -10");
        const int64_t loopEnd = TimeOf(run.Lines("miss").back()) + c.loopEndAfterLastMiss;
        // The music stop marks the loop's end; the result line and the failure screen's first
        // letter follow 1000 ms later.
        EXPECT_TRUE(run.Has(std::to_string(loopEnd) + " mci stop midifile "))
            << "the music stops as the loop ends\n"
            << run.Text();
        EXPECT_EQ(TimeOf(results[0]), loopEnd + 1000) << "the failure screen after 1000 ms";
        EXPECT_TRUE(run.Has(std::to_string(loopEnd + 1000) + " print 100 140 20 FFFF00 F"));
    }
}

// Step 0 begins 980 ms of "Are You Ready?" and 2500 ms of pause after the
// release waits end.
constexpr int64_t kReleaseToFirstStep = 14 * 70 + 2500;

// With nothing held, the first step comes at 3480 ms. A key held from time 0 pushes both the first
// step and the start of the typing back to the moment it is released.
TEST(Stage, KeysHeldWhenTheStageBeginsDelayEverythingUntilReleased) {
    const AppFolder folder;
    const fs::path& app = folder.path();
    WriteChart(app, "h.txt", "", "", "", "0,120\r\n..Z..\r\n");
    const struct {
        const char* name;
        const char* script;
        int64_t lastRelease;
    } cases[] = {
        {"nothing held", "", 0},
        {"Z", "0 down z\n5000 up z\n", 5000},
        {"Escape", "0 down esc\n5000 up esc\n", 5000},
        {"X", "0 down x\n5000 up x\n", 5000},
        {"C", "0 down c\n5000 up c\n", 5000},
        {"V", "0 down v\n5000 up v\n", 5000},
        {"B", "0 down b\n5000 up b\n", 5000},
        {"Z, Escape and C released in the order of the waits",
         "0 down c\n0 down z\n0 down esc\n2000 up z\n3000 up esc\n6000 up c\n", 6000},
        {"B released before Z, whose wait comes first",
         "0 down b\n0 down z\n1000 up b\n4000 up z\n", 4000},
        {"Escape released last, after the lane keys",
         "0 down esc\n0 down v\n0 down x\n1500 up v\n2500 up x\n3500 up esc\n", 3500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SimRun run = RunSim(app, c.script, {"--play", "h.txt", "--until", "30000"});
        const auto steps = run.Lines("step");
        ASSERT_FALSE(steps.empty()) << run.Text();
        // Whatever order the keys went up in, the first step follows the last release by the same
        // 3480 ms.
        EXPECT_EQ(TimeOf(steps[0]), c.lastRelease + kReleaseToFirstStep);
        EXPECT_TRUE(run.Has(std::to_string(c.lastRelease) + " print 70 170 18 FFFF00 A"))
            << "the typing starts as the last key goes up\n"
            << run.Text().substr(0, 2000);
    }
}

// A key pressed and released since it was last read reads down once (the
// latch); a release wait must then look again at once, not sleep until the
// next key event.
TEST(Stage, AKeyPressedAndReleasedBeforeAReleaseWaitDoesNotStallIt) {
    // Each key goes down and up at time 0, before the stage reads it. The first step must still
    // come at 3480 ms, with no wait left hanging on the latched press.
    const AppFolder folder;
    const fs::path& app = folder.path();
    WriteChart(app, "s.txt", "", "", "", "0,120\r\n..Z..\r\n");
    const struct {
        const char* name;
        const char* script;
    } starts[] = {
        {"Escape", "0 down esc\n0 up esc\n"},
        {"B", "0 down b\n0 up b\n"},
        {"X", "0 down x\n0 up x\n"},
        {"Escape, B and X", "0 down esc\n0 up esc\n0 down b\n0 up b\n0 down x\n0 up x\n"},
    };
    for (const auto& c : starts) {
        SCOPED_TRACE(std::string("at the stage start: ") + c.name);
        const SimRun run = RunSim(app, c.script, {"--play", "s.txt", "--until", "30000"});
        const auto steps = run.Lines("step");
        ASSERT_FALSE(steps.empty()) << run.Text();
        EXPECT_EQ(TimeOf(steps[0]), kReleaseToFirstStep);
    }

    SCOPED_TRACE("at the result screen: Z tapped during play, after the last note");
    const SimRun quiet = RunSim(app, "", {"--play", "s.txt", "--until", "30000"});
    const SimRun tapped = RunSim(app, "4500 tap z\n", {"--play", "s.txt", "--until", "30000"});
    for (const SimRun* run : {&quiet, &tapped}) {
        const auto results = run->Lines("result");
        ASSERT_EQ(results.size(), 1u) << run->Text();
        const int64_t resultAt = TimeOf(results[0]);
        // Chart "..Z.." has 5 steps from 3480 ms. Step 5's frame is at 4105, the loop ends 1 ms
        // later and the result screen follows 1000 ms after that, at 5106, with or without the
        // tap.
        EXPECT_EQ(resultAt, 3480 + 125 * 5 + 1 + 1000);
        EXPECT_TRUE(run->Has(std::to_string(resultAt) + " fill 0 0 320 320 000000"))
            << "the screen is drawn as soon as Z is up\n"
            << run->Text();
    }
}

// Escape at 4000, during step 4, ends free play before step 10 and without a result. In the course
// the same press changes nothing: all 61 step lines (0 to 60) appear, and a result.
TEST(Stage, EscapeQuitsFreePlayOnlyAndLeavesNoResult) {
    const AppFolder folder;
    const fs::path& app = folder.path();
    WriteChart(app, "e.txt", "", "", "", "0,120\r\n" + std::string(60, '.') + "\r\n");
    const SimRun free =
        RunSim(app, "4000 tap esc\n", {"--play", "e.txt", "--free", "--until", "60000"});
    EXPECT_TRUE(free.Lines("result").empty()) << free.Text();
    EXPECT_LT(free.Lines("step").size(), 10u);
    EXPECT_EQ(free.exitCode, 0);
    const SimRun course = RunSim(app, "4000 tap esc\n", {"--play", "e.txt", "--until", "60000"});
    EXPECT_EQ(course.Lines("step").size(), 61u) << "the course ignores Escape";
    EXPECT_EQ(course.Lines("result").size(), 1u);
}

// The close at 5000 falls inside step 12 (3480 + 125 × 12 = 4980), so it is answered at the start
// of step 13, at 5105.
TEST(Stage, CloseDuringPlayIsAnsweredAtTheNextStepAndLeavesNoResult) {
    const AppFolder folder;
    const fs::path& app = folder.path();
    WriteChart(app, "c.txt", "", "", "", "0,120\r\n" + std::string(60, '.') + "\r\n");
    const SimRun run = RunSim(app, "5000 close\n", {"--play", "c.txt", "--until", "60000"});
    EXPECT_EQ(run.exitCode, 0);
    // Play lets window events through once a step: the first step at or after 5000.
    int64_t answered = 0;
    for (const std::string& l : run.Lines("step"))
        if (TimeOf(l) >= 5000) {
            answered = TimeOf(l);
            break;
        }
    ASSERT_GT(answered, 0);
    EXPECT_LT(answered - 5000, 125);
    // The music stops at the same ms as the step that answers, and the exit is the transcript's
    // last line.
    EXPECT_TRUE(run.Has(std::to_string(answered) + " mci stop midifile "))
        << "the music stops first";
    EXPECT_EQ(run.lines.back(), std::to_string(answered) + " exit 0");
    EXPECT_TRUE(run.Lines("result").empty());
}

// Notes in the transcript when the stage asks to run time-critical and when
// it lets go.
class PriorityWatch : public TestPlatform {
  public:
    using TestPlatform::TestPlatform;
    // Records each request as a transcript event in place of the base class's version.
    void SetTimeCritical(bool on) override { TraceEvent(on ? "critical on" : "critical off"); }
};

// Three endings are tested: a course stage played out, free play left with Escape, and a close
// answered from within the steps. Critical mode must go on exactly once, before step 0, and off
// exactly once, after the last step.
TEST(Stage, OnlyTheStepsRunTimeCriticalHoweverTheStageEnds) {
    const AppFolder folder;
    const fs::path& app = folder.path();
    WriteChart(app, "t.txt", "", "", "", "0,120\r\n" + std::string(40, '.') + "\r\n");
    const struct {
        const char* name;
        const char* script;
        bool freePlay;
        // The first event after the steps, no longer critical; "" when the
        // steps end the program (a close is answered from within them).
        const char* after;
    } cases[] = {
        {"played to its end", "", false, "mci stop midifile"},
        {"left with Escape", "4000 tap esc\n", true, "mci stop midifile"},
        {"closed", "5000 close\n", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream script(c.script);
        // The script text takes the same time-action-key form RunSim uses. The run is cut at 60000
        // ms, and RunnerTimeout, which the try below ignores, ends a run whose result screen still
        // waits for a key.
        HeadlessOptions options = TestOptions(ParseScript(script));
        options.appDir = app.string();
        options.untilMs = 60000;
        std::ostringstream out;
        PriorityWatch platform(options, out);
        ProgramOptions program;
        program.stage = SingleStage{"t.txt", 14, c.freePlay};
        try {
            RunProgram(platform, program);
        } catch (const RunnerTimeout&) {
        }
        // The events in order, without their times.
        std::vector<std::string> events;
        for (const std::string& line : Transcript(out.str()).lines)
            events.push_back(line.substr(line.find(' ') + 1));
        ASSERT_EQ(std::count(events.begin(), events.end(), "critical on"), 1) << out.str();
        ASSERT_EQ(std::count(events.begin(), events.end(), "critical off"), 1) << out.str();
        const auto on = std::find(events.begin(), events.end(), "critical on");
        const auto off = std::find(events.begin(), events.end(), "critical off");
        ASSERT_LT(on, off);
        EXPECT_EQ(*std::next(on), "step 0 120 125") << "the first step is already critical";
        EXPECT_EQ(std::find_if(off, events.end(),
                               [](const std::string& e) { return e.rfind("step ", 0) == 0; }),
                  events.end())
            << "no step after";
        // An empty after marks the close case, where critical off must be the transcript's last
        // event.
        if (!*c.after) {
            EXPECT_EQ(std::next(off), events.end()) << out.str();
            continue;
        }
        ASSERT_NE(std::next(off), events.end()) << out.str();
        EXPECT_EQ(std::next(off)->rfind(c.after, 0), 0u) << *std::next(off);
    }
}

// The tick counter is 32 bits wide and wraps; a stage that is running when
// it passes 2^31 (a signed tick's limit) or 2^32 plays exactly as any other.
TEST(Stage, PlaysTheSameWhereverTheTickCounterStands) {
    const AppFolder folder;
    const fs::path& app = folder.path();
    std::string notes;
    for (int i = 0; i < 8; ++i) notes += "Z.X.C.V.B.";
    WriteChart(app, "t.txt", "", "", "", "0,120\r\n40,150\r\n" + notes + "\r\n");
    // Autoplay 10 ms early and 10 ms late, so both the GOOD presses before a note and the GREAT
    // presses after it run across the wrap; the chart also holds two tempo lines.
    for (const int64_t offset : {-10, 10}) {
        std::string first;
        for (const uint32_t tickBase : {0u, 0x7FFFF000u, 0xFFFFF000u}) {
            SCOPED_TRACE("autoplay " + std::to_string(offset) + ", counter from " +
                         std::to_string(tickBase));
            HeadlessOptions options = TestOptions({}, tickBase);
            options.appDir = app.string();
            options.untilMs = 60000;
            std::ostringstream out;
            TestPlatform platform(options, out);
            ProgramOptions program;
            program.stage = SingleStage{"t.txt", 14, false};
            program.prepare = [&platform, offset](Game& g) { AttachAutoplay(g, platform, offset); };
            try {
                RunProgram(platform, program);
            } catch (const RunnerTimeout&) {  // the result screen waits for a key
            }
            // The first counter base gives the reference transcript, which must reach a result.
            // The others must match it line for line, times included, so no transcript time may
            // depend on where the counter started.
            if (first.empty()) {
                first = out.str();
                EXPECT_NE(first.find(" result "), std::string::npos) << first;
            } else {
                EXPECT_EQ(out.str(), first);
            }
        }
    }
}

// Notes sit on steps 10 and 11 of a 12-step chart. The loop ends before the third step after
// either note, so no miss is reported, yet both stay ungraded and the result screen shows BAD 2 at
// (160, 160).
TEST(Stage, NotesOnTheLastTwoStepsAreNeverMissedButCountAsBad) {
    const AppFolder folder;
    const fs::path& app = folder.path();
    WriteChart(app, "n.txt", "", "", "", "0,120\r\n..........ZX\r\n");
    const SimRun run = RunSim(app, "", {"--play", "n.txt", "--until", "60000"});
    EXPECT_TRUE(run.Lines("miss").empty());
    EXPECT_NE(run.Text().find(" print 160 160 18 FFFFFF       2\n"), std::string::npos) << "BAD 2";
}

// A missing file gives ErrNo 2, bytes that are not an MP3 stream give 4, and a name leading out of
// the data folder is treated like a missing file. The box text is the title, a bar, then the
// message. The stage is skipped with no step or result, and the exit code is still 0.
TEST(Stage, MusicThatCannotBeOpenedSkipsTheStage) {
    const AppFolder folder;
    const fs::path& app = folder.path();
    std::ofstream(app / "data" / "noise.mp3") << "not an mp3 stream at all";
    const struct {
        const char* music;
        const char* box;
    } cases[] = {{"missing.mp3", "ErrNo : 2 Open Error"},
                 {"noise.mp3", "ErrNo : 4 Open Error"},
                 {"../outside.MP3", "ErrNo : 2 Open Error"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.music);
        WriteChart(app, "m.txt", c.music, "", "", "0,120\r\n..ZX\r\n");
        const SimRun run = RunSim(app, "", {"--play", "m.txt", "--until", "60000"});
        const auto boxes = run.Lines("msgbox");
        ASSERT_EQ(boxes.size(), 1u) << run.Text();
        EXPECT_NE(boxes[0].find(std::string("Lumo Korvanthe Q.D.R.|") + c.box), std::string::npos)
            << boxes[0];
        EXPECT_TRUE(run.Lines("step").empty());
        EXPECT_TRUE(run.Lines("result").empty()) << "the stage keeps no result";
        EXPECT_EQ(run.exitCode, 0);
    }
}

// The background name is missing and the object name is an absolute path. Each gives a warning box
// showing the name joined after the data folder and its slash: the first box says play starts
// without the picture, the second that a default picture is used. The 4-step chart still gives 5
// step lines.
TEST(Stage, MissingPicturesAreWarnedAboutAndPlayGoesOn) {
    const AppFolder folder;
    const fs::path& app = folder.path();
    WriteChart(app, "p.txt", "", "nothere.jpg", "/etc/passwd", "0,120\r\n..ZX\r\n");
    const SimRun run = RunSim(app, "", {"--play", "p.txt", "--until", "60000"});
    const auto boxes = run.Lines("msgbox");
    ASSERT_EQ(boxes.size(), 2u) << run.Text();
    const std::string dataDir = (app / "data").string() + "/";
    EXPECT_NE(boxes[0].find("|オブジェクト画像ファイル(" + dataDir +
                            "nothere.jpg)がありません。\\r"
                            "背景画像を使用しないでゲームを始めます。"),
              std::string::npos)
        << boxes[0];
    EXPECT_NE(boxes[1].find("|オブジェクト画像ファイル(" + dataDir +
                            "/etc/passwd)がありません。\\r"
                            "デフォルトの画像を使用してゲームを始めます。"),
              std::string::npos)
        << "a name outside the data folder counts as missing: " << boxes[1];
    EXPECT_EQ(run.Lines("step").size(), 5u);
}

// A text file and a JPEG whose header claims 30000 × 30000 pixels both end the program with error
// box 481 and exit code 1 before any step. The second box must also name the claimed size; for the
// garbage file why is empty, which find matches at position 0.
TEST(Stage, UnreadableBackgroundEndsTheProgramWithItsError) {
    const AppFolder folder;
    const fs::path& app = folder.path();
    const struct {
        const char* name;
        std::string bytes;
        const char* why;
    } cases[] = {
        {"garbage.jpg", "garbage", ""},
        {"huge.jpg", JpegClaiming(30000, 30000, true), "30000x30000 pixels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(app / "data" / c.name, c.bytes);
        WriteChart(app, "b.txt", "", c.name, "", "0,120\r\n..ZX\r\n");
        const SimRun run = RunSim(app, "", {"--play", "b.txt", "--until", "60000"});
        const auto boxes = run.Lines("msgbox");
        ASSERT_EQ(boxes.size(), 1u) << run.Text();
        EXPECT_NE(boxes[0].find(" msgbox エラー481|ピクチャが不正です。"), std::string::npos)
            << boxes[0];
        EXPECT_NE(boxes[0].find(c.why), std::string::npos) << boxes[0];
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.Lines("step").empty());
    }
}

// The play field at a known step, pixel for pixel: notes in all five lanes,
// a passed note, a held key and a judgement word.
TEST(Stage, GoldenPlayField) {
    const AppFolder folder;
    const fs::path& app = folder.path();
    // 120 BPM; the loop starts at 3480 ms, so step k begins at 3480 + 125 k.
    // Step 18 is hit GREAT in lane 2; step 19 (lane 5) is left unhit; C is held
    // from step 19 on; the notes ahead spread over all five lanes.
    WriteChart(app, "g.txt", "", "bg08.jpg", "",
               "0,120\r\n" + std::string(18, '.') + "XB.ZXCVBVCX.Z.B..C.V....\r\n");
    // X is tapped 10 ms into step 18 for a GREAT. C goes down at the start of step 19 and up 150
    // ms into step 21, so it is still held when the picture is taken.
    const int64_t step18 = 3480 + 125 * 18;
    const std::string script = std::to_string(step18 + 10) + " tap x\n" +
                               std::to_string(step18 + 125) + " down c\n" +
                               std::to_string(step18 + 400) + " up c\n";
    // The picture is taken 5 ms into step 20, and the run stops 1 ms after it.
    const int64_t at = 3480 + 125 * 20 + 5;
    const SimRun run = RunSim(app, script,
                              {"--play", "g.txt", "--until", std::to_string(at + 1), "--shot",
                               std::to_string(at) + ":" + (app / "play-field.png").string()});
    EXPECT_TRUE(run.Has(std::to_string(step18 + 10) + " judge GREAT 18 2"));
    ExpectSameAsGolden(app / "play-field.png", Golden("play-field.png"));
}

// The result screen of an autoplayed chart with a first record.
TEST(Stage, GoldenResult) {
    // A probe run finds when the result line appears. The second run repeats it with the same
    // chart, offset and limit apart from the later stop, so it takes the picture 10 ms after that
    // same moment.
    const AppFolder folder;
    const fs::path& app = folder.path();
    WriteChart(app, "r.txt", "", "", "", "0,150\r\nZZXCVBZXCVBZXCVB..Z.X\r\n");
    const SimRun probe =
        RunSim(app, "", {"--play", "r.txt", "--autoplay", "10", "--until", "30000"});
    const auto result = probe.Lines("result");
    ASSERT_EQ(result.size(), 1u) << probe.Text();
    const int64_t at = TimeOf(result[0]) + 10;
    RunSim(app, "",
           {"--play", "r.txt", "--autoplay", "10", "--until", std::to_string(at + 1), "--shot",
            std::to_string(at) + ":" + (app / "result.png").string()});
    ExpectSameAsGolden(app / "result.png", Golden("result.png"));
}

}  // namespace
}  // namespace korv::test
