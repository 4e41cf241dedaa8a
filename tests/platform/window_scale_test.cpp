// The window scale named on the command line or in the environment, the one
// the window takes by itself from the display, and the one of fullscreen.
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

TEST(WindowScale, ByDefaultTheLargestWithinTwoThirdsOfTheUsableHeight) {
    const struct {
        int usableHeight;
        int scale;
    } cases[] = {
        {1080, 2},                              // 720 lines of room: 640 fits, 960 does not
        {1050, 2},                              // 1080 less a panel
        {1440, 3},                              // exactly 960 lines of room
        {1439, 2}, {2160, 4},       {4320, 4},  // never beyond the largest scale the option offers
        {960, 2},                               // exactly 640
        {959, 1},  {768, 1},        {200, 1},   // smaller than the picture itself
        {0, 1},                                 // unknown
        {-1, 1},   {2147483647, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.usableHeight);
        EXPECT_EQ(DefaultWindowScale(320, c.usableHeight), c.scale);
    }
}

TEST(WindowScale, FullscreenTakesTheLargestWholeFactorThatFits) {
    const struct {
        int width, height;
        int scale;
    } cases[] = {
        {1920, 1080, 3}, {2560, 1440, 4}, {3840, 2160, 6},
        {1366, 768, 2},  {1280, 1024, 3}, {900, 2000, 2},  // the width decides
        {640, 639, 1},   {320, 320, 1},   {300, 200, 1},   // cut rather than nothing
        {0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(FittingScale(320, 320, c.width, c.height), c.scale);
    }
}

}  // namespace
}  // namespace korv
