#pragma once

namespace korv {

struct Game;

// Draws the title screen and lets the player choose an item; leaves its index
// (kModeCourse .. kModeExit, in menu order) in GameMode.
void TitleMenu(Game& g);

}  // namespace korv
