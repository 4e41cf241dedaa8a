// The tick arithmetic across the wrap of the 32-bit counter: a span that
// crosses it keeps its length, and a reading kept in an int32_t field means
// the same tick as the counter's own.
#include "model/ticks.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace korv {
namespace {

TEST(Ticks, DifferencesAndSumsHoldAcrossTheWrap) {
    const struct {
        const char* label;
        uint32_t from;
        int32_t ms;
    } cases[] = {
        {"far from the wrap", 1000, 125},
        {"up to the last tick", 0xFFFFFF00u, 0xFF},
        {"across the wrap", 0xFFFFFFF0u, 0x20},
        {"across the sign of the stored field", 0x7FFFFFF0u, 0x20},
        {"a long span", 0xF0000000u, 0x20000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const int32_t stored = static_cast<int32_t>(c.from);
        const int32_t after = TickAfter(stored, c.ms);
        EXPECT_EQ(static_cast<uint32_t>(after), c.from + static_cast<uint32_t>(c.ms));
        EXPECT_EQ(TickDiff(static_cast<uint32_t>(after), c.from), c.ms);
        EXPECT_EQ(TickDiff(c.from, static_cast<uint32_t>(after)), -c.ms) << "the other way";
        // A field of int32_t and the counter's uint32_t reading are the same tick.
        EXPECT_EQ(TickDiff(c.from + static_cast<uint32_t>(c.ms), stored), c.ms);
    }
}

}  // namespace
}  // namespace korv
