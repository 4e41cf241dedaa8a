// The command line of korvanthe.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/sdl/window_scale.h"

namespace korv {

struct GameOptions {
    enum class Action { Play, ShowHelp, ShowVersion, Refuse };
    Action action = Action::Play;
    // How many times the 320 by 320 picture is enlarged in the window;
    // nothing when neither the option nor the variable names a scale, and
    // the window then takes one that suits the display it opens on.
    std::optional<int> scale;
    // Refuse: what is wrong with the command line. Play: a warning about a
    // KORVANTHE_SCALE that was ignored, or "".
    std::string message;
};

// Reads the arguments after the program's name. scaleVariable is the value
// of KORVANTHE_SCALE (nullptr when unset), used when no --scale is given; a
// bad value there is ignored with a warning rather than keeping the game
// from starting from the desktop menu, where nobody sees why.
GameOptions ParseGameOptions(const std::vector<std::string>& args, const char* scaleVariable);

// What --help prints.
std::string GameHelpText();

}  // namespace korv
