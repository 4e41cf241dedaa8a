// The save file that keeps the ranking, the records and the unlocks.
#pragma once

namespace korv {

struct Game;

// Replaces the defaults with the stored ranking, records and unlocks when the
// save file exists.
void LoadSaveIfPresent(Game& g);
// Writes everything that lasts.
void SaveSaveData(Game& g);

}  // namespace korv
