#pragma once

#include <functional>
#include <optional>

#include "app/single_stage.h"

namespace korv {

class Platform;
struct Game;

struct ProgramOptions {
    // Plays this one stage instead of the menus.
    std::optional<SingleStage> stage;
    // Runs on the fresh game before it starts, to attach observers.
    std::function<void(Game&)> prepare;
};

// Runs the game on a platform until it ends and returns the process's exit
// code: 0 when the player left, non-zero after a failure that ended it.
int RunProgram(Platform& p, const ProgramOptions& options = {});

}  // namespace korv
