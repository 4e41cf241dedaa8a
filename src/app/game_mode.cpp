#include "app/game_mode.h"

#include "game/game.h"

namespace korv {

// The course and free-play flow (song selection, stages, unlocks) is not
// built yet: choosing either returns to the title menu.
void RunGameMode(Game&) {}

}  // namespace korv
