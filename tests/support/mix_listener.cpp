/*
 * Taps the mixer's output. The constructor registers Hear as SDL_mixer's post-mix callback, and
 * Hear runs on the mixer's thread. There it adds frames, loud frames, the peak sample and the time
 * of the first loud frame into atomic fields. The test's thread polls those fields through
 * WaitUntil. Reset clears them between phases, and QuietOver and LoudOver first let already-mixed
 * audio drain before judging.
 */
#include "support/mix_listener.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace korv::test {

namespace {

// Generous: the mixer sends a buffer every 12 ms; this only ends a hang.
constexpr auto kHangLimit = std::chrono::seconds(30);

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

MixListener::MixListener() {
    Mix_SetPostMix(Hear, this);
}

MixListener::~MixListener() {
    // Unregisters, so that the mixer stops calling Hear with this object once it is gone.
    Mix_SetPostMix(nullptr, nullptr);
}

void MixListener::Reset() {
    frames_ = 0;
    loudFrames_ = 0;
    firstLoudNs_ = 0;
    peak_ = 0;
}

void SDLCALL MixListener::Hear(void* self, Uint8* stream, int bytes) {
    auto* me = static_cast<MixListener*>(self);
    const auto* samples = reinterpret_cast<const int16_t*>(stream);
    // Four bytes make a frame: two channels of 16-bit samples, read as interleaved left and right.
    const int frames = bytes / 4;
    int loud = 0, peak = me->peak_;
    for (int f = 0; f < frames; ++f) {
        const int a = std::max(std::abs(samples[2 * f]), std::abs(samples[2 * f + 1]));
        peak = std::max(peak, a);
        loud += a > kLoud;
    }
    // Only the first loud buffer since Reset sets the time, so firstLoudNs stays 0 until sound
    // arrives.
    if (loud > 0 && me->firstLoudNs_ == 0) me->firstLoudNs_ = NowNs();
    me->peak_ = peak;
    me->loudFrames_ += loud;
    me->frames_ += frames;
}

bool MixListener::WaitUntil(const std::function<bool()>& done) {
    // Polls every 2 ms and returns false only when the hang limit passes first.
    const auto limit = std::chrono::steady_clock::now() + kHangLimit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool MixListener::WaitFrames(int64_t frames) {
    const int64_t until = frames_ + frames;
    return WaitUntil([&] { return frames_ >= until; });
}

bool MixListener::WaitLoud() {
    return WaitUntil([&] { return loudFrames_ > 0; });
}

bool MixListener::QuietOver(int64_t frames) {
    // What was mixed before the change may still be on its way.
    WaitFrames(4096);
    // The loud count is taken after the settling wait, so sound mixed before the change does not
    // count.
    const int64_t loudBefore = loudFrames_;
    return WaitFrames(frames) && loudFrames_ == loudBefore;
}

bool MixListener::LoudOver(int64_t frames) {
    WaitFrames(4096);
    const int64_t loudBefore = loudFrames_;
    return WaitFrames(frames) && loudFrames_ > loudBefore;
}

}  // namespace korv::test
