#include "records/save_data.h"

#include "game/game.h"

namespace korv {

// The save file format and its reader and writer come with the persistence
// work; until then a run starts from the defaults and keeps nothing.
void LoadSaveIfPresent(Game&) {}
void SaveSaveData(Game&) {}

}  // namespace korv
