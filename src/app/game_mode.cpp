#include "app/game_mode.h"

#include "app/game.h"

namespace korv {

// The course and free play need the chart player, which is not built yet:
// choosing either returns to the title menu.
void RunGameMode(Game&) {}

}  // namespace korv
