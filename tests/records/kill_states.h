// The two states that save_loop_helper saves by turns, and that the test
// which kills it expects to find.
#pragma once

#include "model/song_data.h"

namespace korv::test {

// state 0 or 1 over the defaults d: they differ in every stored field.
inline SongData KillTestState(SongData d, int state) {
    for (int k = 0; k < kRankingPlaces; ++k) {
        d.Ranking[k].Score = state == 0 ? 50000 - 1000 * k : 900000 - 100000 * k;
        d.Ranking[k].Name = state == 0 ? "AAA" : "ZZZ";
        d.Ranking[k].Course = state == 0 ? "SCB" : "SCB-TOU-FLE-KIR";
    }
    for (int k = 0; k < kBuiltInSongs; ++k) {
        SongEntry& s = d.Songs[k];
        s.HiScore = state == 0 ? 1000 + k : 2000000 + k;
        s.BestRank = static_cast<int16_t>(state == 0 ? k % 6 : 6 + k % 6);
        s.MaxRatio = static_cast<int16_t>(state == 0 ? k : 100 - k);
        s.Unlocked = static_cast<int16_t>(state == 0 ? k % 2 : 1 - k % 2);
    }
    return d;
}

}  // namespace korv::test
