#include "records/name_entry.h"

#include "game/game.h"

namespace korv {

// The name entry and the ranking screen arrive with the records work; until
// then a finished course goes straight back to the title.
void NameEntry(Game&) {}

}  // namespace korv
