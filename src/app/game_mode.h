#pragma once

namespace korv {

struct Game;

// One visit to the course (kModeCourse) or to free play (kModeFreePlay).
void RunGameMode(Game& g);

}  // namespace korv
