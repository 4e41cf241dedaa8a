// The mixer's clock and a cued start, on passes made up by the test: which
// frame plays at a moment, and in which pass, at which frame, cued music
// begins.
#include "media/mix_clock.h"

#include <gtest/gtest.h>

#include <cmath>

#include "media/audio_device.h"

namespace korv::test {
namespace {

constexpr int64_t kMs = 1000000;
constexpr int kPass = 256;
constexpr int kLead = kPass + kMusicLeadMarginFrames;
constexpr int64_t kPassNs = kPass * 1000000000LL / kAudioRate;

// Passes of 256 frames begun at these moments (ms).
MixClock PassesAt(std::initializer_list<double> ms) {
    MixClock clock;
    for (double at : ms) clock.BeginPass(static_cast<int64_t>(at * kMs), kPass);
    return clock;
}

TEST(MixClock, TheFramePlayingAtAMoment) {
    // The second pass began late, the third early: the stream runs as the
    // passes were begun, and a pass never plays beyond its last frame.
    const MixClock clock = PassesAt({100, 110, 112});
    const struct {
        const char* what;
        double ms;
        double frame;
    } cases[] = {
        {"the first pass's first frame", 100, 0},
        {"into the first pass", 101, 44.1},
        {"the first pass played out, waiting for the second", 109, kPass},
        {"the second pass's first frame", 110, kPass},
        {"into the second pass", 111, kPass + 44.1},
        {"into the newest pass", 113, 2 * kPass + 44.1},
        {"beyond the newest pass, counted on", 120, 2 * kPass + 8 * 44.1},
        {"before every pass, counted back", 99, -44.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(clock.FrameAt(static_cast<int64_t>(c.ms * kMs)), c.frame, 1e-6);
    }
    EXPECT_EQ(clock.passFrame(), 2 * kPass);
    EXPECT_EQ(clock.passFrames(), kPass);
    EXPECT_EQ(clock.leadFrames(), kLead);
}

TEST(MixClock, ACueBeginsOnePassAndTheMarginAfterItsFrame) {
    const MixClock clock = PassesAt({100, 100 + kPassNs / 1e6});
    EXPECT_EQ(clock.CueFrame(101 * kMs), 44 + kLead) << "44.1 frames, rounded";
    EXPECT_EQ(clock.CueFrame(100 * kMs), kLead);
}

// Where in the passes cued music begins: the frame is settled in the first
// pass that sees the cue, and the music waits for the pass that holds it.
TEST(CuedStart, BeginsInThePassThatHoldsItsFrame) {
    MixClock clock;
    int64_t ns = 0;
    const auto nextPass = [&] {
        clock.BeginPass(ns, kPass);
        ns += kPassNs;
    };
    const struct {
        const char* what;
        int passesBefore;  // passes begun before the cue is armed
        std::optional<int64_t> cueNs;
        int passesWaited;  // passes after the arming one that go by silent
        int offset;        // the frame in the pass the music begins at
    } cases[] = {
        // Cued at the moment the pass before began: one pass and the margin
        // later is the margin into the pass that sees the cue.
        {"a cue at a pass's beginning", 1, 0, 0, kMusicLeadMarginFrames},
        {"a cue 1 ms into the pass", 1, kMs, 0, kMusicLeadMarginFrames + 44},
        // The frame lies in the pass after.
        {"a cue 4 ms into the pass", 1, 4 * kMs, 1, kMusicLeadMarginFrames + 176 - kPass},
        {"a cue whose frame has gone by", 4, 0, 0, 0},
        {"no cue", 1, std::nullopt, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clock.Reset();
        ns = 0;
        for (int i = 0; i < c.passesBefore; ++i) nextPass();
        CuedStart start;
        start.Arm(MusicCue{c.cueNs});
        // The cue is seen in the pass mixed right after the arming.
        nextPass();
        for (int i = 0; i < c.passesWaited; ++i) {
            EXPECT_FALSE(start.OffsetInPass(clock)) << "pass " << i;
            EXPECT_TRUE(start.armed());
            nextPass();
        }
        EXPECT_EQ(start.OffsetInPass(clock), c.offset);
        EXPECT_FALSE(start.armed()) << "begun once";
        EXPECT_FALSE(start.OffsetInPass(clock));
    }
}

TEST(CuedStart, AClearedStartNeverBegins) {
    MixClock clock = PassesAt({0});
    CuedStart start;
    start.Arm(MusicCue{});
    start.Clear();
    clock.BeginPass(kPassNs, kPass);
    EXPECT_FALSE(start.OffsetInPass(clock));
}

// The frame is settled in the first pass that sees the cue: a pass that
// comes early afterwards does not move it (counted from that pass, the cue
// would lie a pass later).
TEST(CuedStart, TheFrameStaysWherePassesFallAfterward) {
    MixClock clock = PassesAt({0});
    CuedStart start;
    start.Arm(MusicCue{8 * kMs});  // still to come when it is seen
    clock.BeginPass(kPassNs, kPass);
    EXPECT_FALSE(start.OffsetInPass(clock));
    const int64_t settled = std::llround(kPass + (8 * kMs - kPassNs) * kAudioRate / 1e9) + kLead;
    clock.BeginPass(kPassNs + kMs, kPass);  // early, and before the cue's moment
    EXPECT_EQ(start.OffsetInPass(clock), settled - 2 * kPass);
}

}  // namespace
}  // namespace korv::test
