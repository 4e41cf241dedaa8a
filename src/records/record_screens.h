// The ranking screen and the record pages, reached from the title menu.
#pragma once

namespace korv {

struct Game;

void ShowRanking(Game& g);
void ShowRecords(Game& g);

}  // namespace korv
