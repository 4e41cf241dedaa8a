#pragma once

namespace korv {

class Platform;

// Runs the game on a platform until it ends and returns the process's exit
// code: 0 when the player left, non-zero after a failure that ended it.
int RunProgram(Platform& p);

}  // namespace korv
