/*
 * Stateless rules over SongData: a fixed row-to-row pairing, a sum of the stored MaxRatio values,
 * and a label read that is checked against kRankLabels before it indexes the table.
 */
#include "songs/song_records.h"

namespace korv {

int16_t HardPartner(int16_t row) {
    switch (row) {
        case 0:
            return 1;
        case 2:
            return 10;
        case 3:
            return 4;
        case 6:
            return 7;
        case 8:
            return 9;
        case 12:
            return 13;
        case 14:
            return 15;
        case 16:
            return 17;
        case 18:
            return 19;
        default:
            return -1;
    }
}

int16_t SkillSum(const SongData& d) {
    int sum = 0;
    // Summed in int and narrowed to int16_t only once, at the end.
    for (int i = 0; i < kBuiltInSongs; ++i) sum += d.Songs[i].MaxRatio;
    return static_cast<int16_t>(sum);
}

std::string RankLabel(const SongData& d, int index) {
    if (index < 0 || index >= kRankLabels) return "   ";
    return d.RankLetters[index];
}

}  // namespace korv
