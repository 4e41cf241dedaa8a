// The headless runner's keyboard script, one event a line:
//
//   AT down KEY     key goes down at AT
//   AT up KEY       key goes up at AT
//   AT tap KEY      down at AT, up 40 ms later
//   AT close        a close request on the window
//
// AT is milliseconds from start, or +N after the previous line's time, at
// most 2^62. KEY is one of z x c v b esc. Blank lines and lines starting with
// # are ignored.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace korv {

struct ScriptEvent {
    enum class Kind { Down, Up, Close };
    int64_t at = 0;
    Kind kind = Kind::Down;
    int keyCode = 0;  // for Down and Up
};

// Events in time order (events at the same time keep their order in the
// script). Throws std::runtime_error naming the line of a malformed entry.
std::vector<ScriptEvent> ParseScript(std::istream& in);

}  // namespace korv
