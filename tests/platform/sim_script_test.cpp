/*
 * Tests ParseScript, which turns a text script into a list of timed key and close events. Each
 * line gives an absolute time in milliseconds, or +N counted from the previous line, then tap,
 * down, up or close and a key name. Blank lines and # lines are skipped. A malformed line, or a
 * time too near the end of the 64-bit range, raises runtime_error naming the line number.
 */
#include "platform/headless/sim_script.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/platform.h"

namespace korv {
namespace {

using Kind = ScriptEvent::Kind;

TEST(SimScript, ParsesAbsoluteRelativeTapsAndComments) {
    std::istringstream in(
        "# a comment\n"
        "\n"
        "3100 tap c\n"
        "+100 down x\n"
        "+20 up x\n"
        "5000 down esc\n"
        "6000 close\n");
    const auto events = ParseScript(in);
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0].at, 3100);
    EXPECT_EQ(events[0].kind, Kind::Down);
    EXPECT_EQ(events[0].keyCode, 'C');
    // A tap expands to a Down and an Up 40 ms later, so five command lines give six events.
    EXPECT_EQ(events[1].at, 3140) << "a tap lasts 40 ms";
    EXPECT_EQ(events[1].kind, Kind::Up);
    // +100 counts from 3100, the tap line's time, which gives 3200 and not 3240.
    EXPECT_EQ(events[2].at, 3200) << "+N counts from the previous line, not from the tap's end";
    EXPECT_EQ(events[3].at, 3220);
    EXPECT_EQ(events[4].keyCode, kKeyEscape);
    EXPECT_EQ(events[5].kind, Kind::Close);
}

TEST(SimScript, RejectsMalformedLinesNamingTheLine) {
    for (const char* bad : {"abc tap z\n", "100 press z\n", "100 tap q\n", "100 tap\n",
                            "100 close z\n", "-5 tap z\n", "100 tap z extra\n"}) {
        std::istringstream in(std::string("0 tap z\n") + bad);
        try {
            ParseScript(in);
            ADD_FAILURE() << "accepted: " << bad;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
        }
    }
}

TEST(SimScript, RefusesTimesNearTheEndOfTheRangeNamingTheLine) {
    const struct {
        const char* script;
        int line;
    } cases[] = {
        {"9223372036854775807 tap z\n", 1},
        {"9223372036854775800 down z\n", 1},
        {"0 down z\n9223372036854775807 up z\n", 2},
        {"4611686018427387904 down z\n+1 up z\n", 2},
        {"100 down z\n+9223372036854775800 up z\n", 2},
        {"1 tap z\n+4611686018427387904 close\n", 2},
        {"99999999999999999999 tap z\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        std::istringstream in(c.script);
        try {
            ParseScript(in);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("line " + std::to_string(c.line)),
                      std::string::npos)
                << e.what();
        }
    }
    // Just below 2^62 a tap is still accepted, and its Up lands 40 ms later without overflowing.
    std::istringstream latest("4611686018427387903 tap z\n");
    const auto events = ParseScript(latest);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].at, 4611686018427387903 + 40);
}

}  // namespace
}  // namespace korv
