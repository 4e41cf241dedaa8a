// The window scale named on the command line or in the environment.
#include "platform/sdl/window_scale.h"

#include <gtest/gtest.h>

namespace korv {
namespace {

TEST(WindowScale, OnlyAWholeNumberFromOneToFour) {
    const struct {
        const char* text;
        std::optional<int> scale;
    } cases[] = {
        {"1", 1},
        {"2", 2},
        {"3", 3},
        {"4", 4},
        {"02", 2},
        {"0", std::nullopt},
        {"5", std::nullopt},
        {"-1", std::nullopt},
        {"+2", std::nullopt},
        {"2.0", std::nullopt},
        {"2x", std::nullopt},
        {" 2", std::nullopt},
        {"2 ", std::nullopt},
        {"", std::nullopt},
        {"two", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(ParseWindowScale(c.text), c.scale);
    }
}

}  // namespace
}  // namespace korv
