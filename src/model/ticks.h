// Arithmetic on the game's millisecond tick counter. The counter is 32 bits
// wide and wraps after about 49.7 days of uptime; the game keeps its readings
// in int32_t fields. Sums and differences are taken modulo 2^32, so a span
// that crosses the wrap comes out right as long as it is shorter than 2^31 ms,
// where signed overflow would instead be undefined.
#pragma once

#include <cstdint>

namespace korv {

// Milliseconds from tick `from` to tick `to`; negative when `to` comes first.
inline int32_t TickDiff(uint32_t to, uint32_t from) {
    return static_cast<int32_t>(to - from);
}

// The tick ms milliseconds after tick.
inline int32_t TickAfter(int32_t tick, int32_t ms) {
    return static_cast<int32_t>(static_cast<uint32_t>(tick) + static_cast<uint32_t>(ms));
}

}  // namespace korv
