// A headless platform for unit tests, with the hooks that only tests and
// measurements use.
#pragma once

#include <cstdint>
#include <vector>

#include "media/sound_system.h"
#include "platform/headless/headless_platform.h"

namespace korv::test {

// No audio, no files, nothing scripted unless a test says so.
HeadlessOptions TestOptions(std::vector<ScriptEvent> script = {}, uint32_t tickBase = 0);

class TestPlatform : public HeadlessPlatform {
  public:
    using HeadlessPlatform::HeadlessPlatform;

    // Moves the clock without the game asking, as a busy machine would.
    void Advance(int64_t ms);
    void PumpEvents(int maxBlockMs) override;
    int pumpCount() const { return pumpCount_; }

    // The parts of the sound paths.
    bool audible() { return Sound().audible(); }
    EffectPlayer& Effects() { return Sound().effects(); }
    MidiPlayer& Midi() { return Sound().midi(); }
    const MediaControl& Mci() { return Sound().mci(); }

  private:
    int pumpCount_ = 0;
};

}  // namespace korv::test
