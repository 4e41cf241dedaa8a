/*
 * Sets up the headless platform for tests. The options point at no real app folder and turn audio
 * off, and the platform moves its clock on demand and counts every event pump before passing it
 * on.
 */
#include "support/test_platform.h"

namespace korv::test {

HeadlessOptions TestOptions(std::vector<ScriptEvent> script, uint32_t tickBase) {
    HeadlessOptions o;
    o.appDir = "/nonexistent";
    o.script = std::move(script);
    o.tickBase = tickBase;
    o.audio = false;
    return o;
}

void TestPlatform::Advance(int64_t ms) {
    MoveClockTo(Now() + ms);
    TakeDueEvents();
}

void TestPlatform::PumpEvents(int maxBlockMs) {
    ++pumpCount_;
    HeadlessPlatform::PumpEvents(maxBlockMs);
}

}  // namespace korv::test
