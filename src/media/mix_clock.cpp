/*
 * Maps moments of the monotonic clock to frames of the mixer's stream through a ring of the latest
 * passes, which BeginPass records once per pass; CuedStart turns a cue into one fixed frame
 * through CueFrame and then finds the pass that holds it.
 */
#include "media/mix_clock.h"

#include <time.h>

#include <algorithm>
#include <cmath>

#include "media/audio_device.h"

namespace korv {

int64_t MonotonicNowNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

MixClock& MixClock::Shared() {
    static MixClock clock;
    return clock;
}

void MixClock::BeginPass(int64_t ns, int frames) {
    const Pass& last = passes_[newest_];
    // Frames run on without gaps: after a first pass of 512 frames from frame 0, the next pass
    // begins at 512. After Reset, count_ is 0 and the count starts again at frame 0.
    const int64_t frame = count_ ? last.frame + last.frames : 0;
    newest_ = (newest_ + 1) % kRemembered;
    passes_[newest_] = {ns, frame, frames};
    count_ = std::min(count_ + 1, kRemembered);
}

void MixClock::Reset() {
    count_ = 0;
    newest_ = 0;
    passes_[0] = {};
}

double MixClock::FrameAt(int64_t ns) const {
    if (!count_) return 0;
    const auto framesIn = [](int64_t fromNs, int64_t toNs) {
        // At 44100 frames a second, 10 ms gives 441 frames.
        return static_cast<double>(toNs - fromNs) * kAudioRate / 1e9;
    };
    const Pass& newest = passes_[newest_];
    if (ns >= newest.ns) return newest.frame + framesIn(newest.ns, ns);
    for (int i = 1; i < count_; ++i) {
        const Pass& p = passes_[(newest_ - i + kRemembered) % kRemembered];
        // Between passes the frame holds at the end of the pass rather than running on into the
        // next one.
        if (p.ns <= ns) return p.frame + std::min<double>(framesIn(p.ns, ns), p.frames);
    }
    // Here ns lies before the oldest pass, so framesIn is negative and counts back from that
    // pass's first frame.
    const Pass& oldest = passes_[(newest_ - count_ + 1 + kRemembered) % kRemembered];
    return oldest.frame + framesIn(oldest.ns, ns);
}

int MixClock::leadFrames() const {
    return passFrames() + kMusicLeadMarginFrames;
}

int64_t MixClock::CueFrame(int64_t ns) const {
    return std::llround(FrameAt(ns)) + leadFrames();
}

void CuedStart::Arm(const MusicCue& cue) {
    armed_ = true;
    atNs_ = cue.atNs;
    frame_.reset();
}

std::optional<int> CuedStart::OffsetInPass(const MixClock& clock) {
    if (!armed_) return std::nullopt;
    // The frame is settled once, in the first pass that sees the cue, and
    // stays put however the later passes fall.
    if (!frame_) frame_ = atNs_ ? clock.CueFrame(*atNs_) : clock.passFrame();
    const int64_t into = *frame_ - clock.passFrame();
    // The frame lies at or beyond this pass's end, so the start stays armed for a later pass.
    if (into >= clock.passFrames()) return std::nullopt;
    armed_ = false;
    return static_cast<int>(std::max<int64_t>(into, 0));
}

}  // namespace korv
