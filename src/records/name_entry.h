// The name entry that ends a course: a qualifying course total gets a name of
// up to three characters and its place in the ranking, which is then shown.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/song_data.h"

namespace korv {

struct Game;

// The characters on offer, in order: position 41 is a blank that is entered
// like a letter, 42 ("<") deletes and 43 ("e") ends the entry.
inline constexpr std::string_view kNameAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-!? <e";

using RankingTable = std::array<RankingEntry, kRankingPlaces>;

// The index that a course total takes in the ranking, or -1 when it does not
// qualify (below the fifth score). The new entry goes below every entry of
// places 1 to 4 with the same score, but a tie with the fifth replaces it.
int16_t RankPlaceFor(const RankingTable& ranking, int32_t total);
// Moves the entries from place down one place, dropping the fifth, and puts
// entry at place.
void InsertRankingEntry(RankingTable& ranking, int16_t place, RankingEntry entry);

void NameEntry(Game& g);

}  // namespace korv
