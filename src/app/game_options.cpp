/*
 * Reads korvanthe's arguments left to right into one GameOptions. --help or --version ends the
 * reading at once with that action, and any bad argument gives Refuse with its message. Each
 * --scale value replaces the one before it. KORVANTHE_SCALE counts only when no --scale was given,
 * and a bad value there keeps the action Play with a warning in message.
 */
#include "app/game_options.h"

#include <optional>

namespace korv {

namespace {

constexpr const char* kScaleRange = "a whole number from 1 to 4";

// Writes scale only when the parse succeeds, so a failure keeps any earlier value; each caller
// decides what a failure means.
bool ParseScale(const std::string& text, std::optional<int>& scale) {
    const std::optional<int> value = ParseWindowScale(text);
    if (value) scale = value;
    return value.has_value();
}

GameOptions Refused(const std::string& why) {
    GameOptions o;
    o.action = GameOptions::Action::Refuse;
    o.message = why;
    return o;
}

}  // namespace

GameOptions ParseGameOptions(const std::vector<std::string>& args, const char* scaleVariable) {
    GameOptions o;
    bool scaleGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            o.action = GameOptions::Action::ShowHelp;
            return o;
        }
        if (arg == "--version") {
            o.action = GameOptions::Action::ShowVersion;
            return o;
        }
        std::string value;
        if (arg == "--scale") {
            // A "--scale" given as the last argument has no value left to take.
            if (i + 1 == args.size())
                return Refused("--scale needs a value, " + std::string(kScaleRange));
            value = args[++i];
        } else if (arg.starts_with("--scale=")) {
            // Eight is the length of "--scale=", so "--scale=3" gives "3".
            value = arg.substr(8);
        } else if (arg.starts_with("-")) {
            return Refused("unknown option " + arg);
        } else {
            return Refused("unexpected argument " + arg);
        }
        if (!ParseScale(value, o.scale))
            return Refused("bad --scale " + value + ": want " + kScaleRange);
        // Marks the option as given, so the variable below is not consulted.
        scaleGiven = true;
    }
    // An empty variable counts as unset. On a bad value the scale stays empty, so the window picks
    // its own, and only the warning is kept.
    if (!scaleGiven && scaleVariable && *scaleVariable && !ParseScale(scaleVariable, o.scale))
        o.message = "KORVANTHE_SCALE=" + std::string(scaleVariable) + " is not " + kScaleRange +
                    "; the window takes its scale from the screen";
    return o;
}

// Describes the keys and options read above, along with the same KORVANTHE_SCALE fallback.
std::string GameHelpText() {
    return "usage: korvanthe [--scale N]\n"
           "       korvanthe --help | --version\n"
           "\n"
           "Lumo Korvanthe Q.D.R., a keyboard rhythm game. Notes rise on five lanes:\n"
           "hit Z X C V B as each one reaches its marker. On the menus X and C move,\n"
           "V decides and Z goes back. F11 or Alt+Enter switches to fullscreen and\n"
           "back.\n"
           "\n"
           "  --scale N   show the 320x320 picture enlarged N times (1 to 4); the\n"
           "              default is KORVANTHE_SCALE when set, else the largest\n"
           "              scale whose window takes at most two thirds of the\n"
           "              screen's height (2 on a 1080-line screen)\n"
           "  --help      print this text and exit\n"
           "  --version   print the version and exit\n"
           "\n"
           "The records are kept in data/savedata.dat beside the game when the player\n"
           "may write there, else in $XDG_DATA_HOME/lumo-korvanthe/ (by default\n"
           "~/.local/share/lumo-korvanthe/). See korvanthe(6).\n";
}

}  // namespace korv
