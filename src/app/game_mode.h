#pragma once

namespace korv {

struct Game;

// One visit to the course (GameMode 0) or to free play (GameMode 1).
void RunGameMode(Game& g);

}  // namespace korv
