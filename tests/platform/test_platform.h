// A headless platform for unit tests: no audio, no files, nothing scripted
// unless a test says so; and the hooks that only tests use.
#pragma once

#include <vector>

#include "media/sound_system.h"
#include "platform/headless_platform.h"

namespace korv {

inline HeadlessOptions TestOptions(std::vector<ScriptEvent> script = {}, uint32_t tickBase = 0) {
    HeadlessOptions o;
    o.appDir = "/nonexistent";
    o.script = std::move(script);
    o.tickBase = tickBase;
    o.audio = false;
    return o;
}

class TestPlatform : public HeadlessPlatform {
  public:
    using HeadlessPlatform::HeadlessPlatform;

    // Moves the clock without the game asking, as a busy machine would.
    void Advance(int64_t ms) {
        MoveClockTo(Now() + ms);
        TakeDueEvents();
    }
    void PumpEvents(int maxBlockMs) override {
        ++pumpCount_;
        HeadlessPlatform::PumpEvents(maxBlockMs);
    }
    int pumpCount() const { return pumpCount_; }

    bool audible() { return Sound().audible(); }
    EffectPlayer& Effects() { return Sound().effects(); }
    MidiPlayer& Midi() { return Sound().midi(); }
    const MediaControl& Mci() { return Sound().mci(); }

  private:
    int pumpCount_ = 0;
};

}  // namespace korv
