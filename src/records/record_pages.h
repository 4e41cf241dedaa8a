// The record pages: best scores with their ranks, best GREAT ratios, and the
// player class that the sum of the ratios reaches.
#pragma once

#include <string>
#include <vector>

#include "gfx/colors.h"

namespace korv {

struct Game;
struct SongData;

// One text of a page, where and how it is printed (all in size 12).
struct PageText {
    int x, y;
    Color colour;
    std::string text;
};

constexpr int kRecordPages = 3;

// The texts of page 0, 1 or 2 between its title and the keys' help.
std::vector<PageText> RecordPageTexts(const SongData& d, int page);

// Shows the pages from the first; V turns, Z goes back to the title.
void ShowRecords(Game& g);

}  // namespace korv
