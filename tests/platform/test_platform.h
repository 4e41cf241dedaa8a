// A headless platform for unit tests: no audio, no files, nothing scripted
// unless a test says so.
#pragma once

#include <vector>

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

}  // namespace korv
