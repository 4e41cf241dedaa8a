// One stage, from "Are You Ready?" to its closing screen.
#pragma once

#include <cstdint>
#include <string>

namespace korv {

struct Game;

// Shows the jacket, loads the chart's pictures, starts the music and runs the
// step clock until the chart runs out, the gauge empties, or Escape is
// pressed in free play; then the result or failure screen. Leaves the outcome
// in the play state's StageResult.
void StartPlay(Game& g);
void PlayLoop(Game& g);

// Milliseconds from tick `from` to tick `to` on the wrapping 32-bit counter.
inline int32_t TickDiff(uint32_t to, int32_t from) {
    return static_cast<int32_t>(to - static_cast<uint32_t>(from));
}

}  // namespace korv
