// A listener on the mixer's output, for tests of what actually sounds.
#pragma once

#include <SDL_mixer.h>

#include <atomic>
#include <cstdint>
#include <functional>

namespace korv::test {

// Listens to everything the mixer sends to the device. The mixer calls back
// on its own thread, at the pace of real time even with SDL's dummy driver,
// so tests wait for what they expect to hear; the wait's limit only keeps a
// broken mixer from hanging the run.
class MixListener {
  public:
    MixListener();
    ~MixListener();
    MixListener(const MixListener&) = delete;
    MixListener& operator=(const MixListener&) = delete;

    // Starts counting afresh.
    void Reset();
    int64_t frames() const { return frames_; }
    int64_t loudFrames() const { return loudFrames_; }
    int peak() const { return peak_; }
    // Steady-clock time of the first loud frame since Reset, or 0.
    int64_t firstLoudNs() const { return firstLoudNs_; }

    // Waits until the mixer has sent this many more frames.
    bool WaitFrames(int64_t frames);
    // Waits until a loud frame has been sent since Reset.
    bool WaitLoud();
    // After the mixer has settled (a few buffers), are the next frames silent?
    bool QuietOver(int64_t frames);
    // Are the next frames loud somewhere?
    bool LoudOver(int64_t frames);

    // A sample beyond this is sound; dither and rounding stay below it.
    static constexpr int kLoud = 64;

  private:
    static void SDLCALL Hear(void* self, Uint8* stream, int bytes);
    bool WaitUntil(const std::function<bool()>& done);

    std::atomic<int64_t> frames_{0}, loudFrames_{0}, firstLoudNs_{0};
    std::atomic<int> peak_{0};
};

}  // namespace korv::test
