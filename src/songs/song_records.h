// Rules over the song table that several screens share: the hard chart that a
// cleared course row unlocks with it, the skill point summed from the best
// GREAT ratios, and the rank label shown for a stored rank.
#pragma once

#include <cstdint>
#include <string>

#include "model/song_data.h"

namespace korv {

// The row unlocked together with a cleared course row, or -1 when the row has
// no hard chart (Thinsagu, Longfeng, and every hard row itself). The record
// pages pair the same rows.
int16_t HardPartner(int16_t row);

// The sum of MaxRatio over the built-in rows: 0..2000 for the ratios the game
// writes.
int16_t SkillSum(const SongData& d);

// RankLetters[index], or three blanks for an index outside the labels: a
// damaged save file may hold a rank the game never writes, and no screen may
// read past the table for it.
std::string RankLabel(const SongData& d, int index);

}  // namespace korv
