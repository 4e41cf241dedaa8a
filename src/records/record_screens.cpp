#include "records/record_screens.h"

#include "game/game.h"

namespace korv {

// These screens are not built yet: choosing them returns to the title menu.
void ShowRanking(Game&) {}
void ShowRecords(Game&) {}

}  // namespace korv
