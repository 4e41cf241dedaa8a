// Where the mixer's stream stands against the monotonic clock, so that music
// can begin at the very frame that belongs to a moment of the game's clock
// rather than wherever a mixing pass happens to begin.
//
// SDL hands the mixer one pass at a time and shows nothing of what the sound
// card holds queued, so a pass is taken to begin playing when it is mixed: the
// frame playing at a moment is the frame the last pass mixed by then began
// with, plus the time since at the stream's rate (never beyond that pass's
// end). A sound card's own buffer comes on top of that, the same for the music
// as for every other sound.
#pragma once

#include <cstdint>
#include <optional>

namespace korv {

// CLOCK_MONOTONIC in nanoseconds: the clock the game's tick counter counts on.
int64_t MonotonicNowNs();

// When a piece of music is to begin.
struct MusicCue {
    // The moment of the monotonic clock the music belongs to: its first frame
    // sounds kMusicLead after it. Without one, the music begins with the next
    // mixing pass.
    std::optional<int64_t> atNs;
};

// The music's first frame comes this long after its cue: one mixing pass for
// the pass that may already be under way when the cue arrives, and this much
// more for the time between the cue's moment and the start command reaching
// the mixer (up to the tick counter's millisecond, since the cue is the moment
// the counter reached the tick read, and the few calls after the reading).
inline constexpr int kMusicLeadMarginFrames = 44100 * 3 / 1000;

// The mixer's passes, as the audio thread mixes them.
class MixClock {
  public:
    // The process has one mixer, and so one stream.
    static MixClock& Shared();

    // The audio thread calls this first in every pass, with the moment it
    // began and the number of frames the pass holds.
    void BeginPass(int64_t ns, int frames);
    // Forgets the stream, when the mixer closes.
    void Reset();

    // The pass being mixed (the audio thread only).
    int64_t passFrame() const { return passes_[newest_].frame; }
    int64_t passNs() const { return passes_[newest_].ns; }
    int passFrames() const { return passes_[newest_].frames; }
    bool running() const { return count_ > 0; }

    // The frame of the stream that plays at the moment ns: counted from the
    // last pass begun by then, or forward from the newest pass for a moment
    // still to come. A moment before every pass remembered is counted back
    // from the oldest.
    double FrameAt(int64_t ns) const;
    // The frame at which music cued at ns begins: FrameAt(ns) plus one pass
    // and the margin, rounded to a frame.
    int64_t CueFrame(int64_t ns) const;
    // The delay from a cue to its music's first frame, in frames.
    int leadFrames() const;

  private:
    struct Pass {
        int64_t ns = 0;
        int64_t frame = 0;
        int frames = 0;
    };
    // A second and a half of passes: a cue is never older than that.
    static constexpr int kRemembered = 256;
    Pass passes_[kRemembered];
    int newest_ = 0;
    int count_ = 0;
};

// A music start that waits for its frame: armed on the game's thread, looked
// at by the audio thread in every pass, both under the player's own lock.
class CuedStart {
  public:
    void Arm(const MusicCue& cue);
    void Clear() { armed_ = false; }
    bool armed() const { return armed_; }
    // In a pass: the frame within it at which the music begins, or nullopt
    // while that frame lies in a later pass. A cue whose frame has already
    // gone by begins at once, at the pass's first frame. The start is then
    // no longer armed.
    std::optional<int> OffsetInPass(const MixClock& clock);

  private:
    bool armed_ = false;
    std::optional<int64_t> atNs_;
    std::optional<int64_t> frame_;
};

}  // namespace korv
