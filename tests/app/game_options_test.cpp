// The game's command line: --help, --version, --scale and KORVANTHE_SCALE.
#include "app/game_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace korv {
namespace {

using Action = GameOptions::Action;

// Rules shown: --scale beats the variable and the last --scale wins; a bad variable keeps Play
// with a message; the first deciding argument wins, so "--version --bogus" shows the version but
// "--bogus --help" refuses.
TEST(GameOptions, ReadsTheCommandLineAndTheScaleVariable) {
    // Accepted scales are whole numbers 1 to 4 with no spaces; "0" in the variable leaves the
    // scale to the display.
    const struct {
        std::vector<std::string> args;
        const char* variable;  // KORVANTHE_SCALE, nullptr when unset
        Action action;
        std::optional<int> scale;  // nothing: the display decides
        std::string message;       // a part of it; "" when there is none
    } cases[] = {
        {{}, nullptr, Action::Play, std::nullopt, ""},
        // --scale 1 is kept as asked, not taken for "no scale named".
        {{"--scale", "1"}, nullptr, Action::Play, 1, ""},
        {{"--scale", "3"}, nullptr, Action::Play, 3, ""},
        {{"--scale=4"}, nullptr, Action::Play, 4, ""},
        {{"--scale", "1"}, "4", Action::Play, 1, ""},
        {{"--scale", "2", "--scale", "3"}, nullptr, Action::Play, 3, ""},
        {{}, "2", Action::Play, 2, ""},
        {{}, "", Action::Play, std::nullopt, ""},
        // A bad variable does not keep the game from the desktop menu.
        {{},
         "5",
         Action::Play,
         std::nullopt,
         "KORVANTHE_SCALE=5 is not a whole number from 1 to 4"},
        {{}, "2x", Action::Play, std::nullopt, "KORVANTHE_SCALE=2x"},
        {{}, "0", Action::Play, std::nullopt, "the window takes its scale from the screen"},
        {{"--scale", "2"}, "junk", Action::Play, 2, ""},
        {{"--help"}, nullptr, Action::ShowHelp, std::nullopt, ""},
        {{"-h"}, nullptr, Action::ShowHelp, std::nullopt, ""},
        {{"--scale", "2", "--version"}, nullptr, Action::ShowVersion, 2, ""},
        {{"--version", "--bogus"}, nullptr, Action::ShowVersion, std::nullopt, ""},
        {{"--bogus"}, nullptr, Action::Refuse, std::nullopt, "unknown option --bogus"},
        {{"-x"}, nullptr, Action::Refuse, std::nullopt, "unknown option -x"},
        {{"--bogus", "--help"}, nullptr, Action::Refuse, std::nullopt, "unknown option --bogus"},
        {{"chart.sdx"}, nullptr, Action::Refuse, std::nullopt, "unexpected argument chart.sdx"},
        {{"--scale"}, nullptr, Action::Refuse, std::nullopt, "--scale needs a value"},
        {{"--scale", "0"}, nullptr, Action::Refuse, std::nullopt, "bad --scale 0"},
        {{"--scale", "5"}, nullptr, Action::Refuse, std::nullopt, "bad --scale 5"},
        {{"--scale", "-1"}, nullptr, Action::Refuse, std::nullopt, "bad --scale -1"},
        {{"--scale", "2.5"}, nullptr, Action::Refuse, std::nullopt, "bad --scale 2.5"},
        {{"--scale="}, nullptr, Action::Refuse, std::nullopt, "bad --scale "},
        {{"--scale", " 2"}, nullptr, Action::Refuse, std::nullopt, "bad --scale  2"},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        // Trace shows the joined arguments and the variable, or "(unset)".
        SCOPED_TRACE(shown + "KORVANTHE_SCALE=" + (c.variable ? c.variable : "(unset)"));
        const GameOptions o = ParseGameOptions(c.args, c.variable);
        EXPECT_EQ(o.action, c.action);
        // Scale is not checked once the line is refused.
        if (c.action != Action::Refuse) {
            EXPECT_EQ(o.scale, c.scale);
        }
        // No expected message means the message must be exactly empty; otherwise the expected text
        // must appear inside it.
        if (c.message.empty()) {
            EXPECT_EQ(o.message, "");
        } else {
            EXPECT_NE(o.message.find(c.message), std::string::npos) << o.message;
        }
    }
}

}  // namespace
}  // namespace korv
