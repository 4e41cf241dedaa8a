/*
 * Maps a skill sum to its class by integer division into fixed bands, clamping negatives to the
 * first band and anything past the table to its last entry.
 */
#include "records/player_class.h"

#include <iterator>

namespace korv {

namespace {

constexpr int kBandWidth = 120;

constexpr PlayerClass kPlayerClasses[] = {
    {"七級", " 120"}, {"六級", " 240"}, {"五級", " 360"}, {"四級", " 480"}, {"三級", " 600"},
    {"二級", " 720"}, {"一級", " 840"}, {"初段", " 960"}, {"二段", "1080"}, {"三段", "1200"},
    {"四段", "1320"}, {"五段", "1440"}, {"六段", "1560"}, {"七段", "1680"}, {"八段", "1800"},
    {"九段", "1920"}, {"十段", "----"},
};
constexpr int kClassCount = static_cast<int>(std::size(kPlayerClasses));

}  // namespace

PlayerClass PlayerClassFor(int skillSum) {
    // For example, 250 gives band 2: 五級, with next " 360".
    const int band = skillSum < 0 ? 0 : skillSum / kBandWidth;
    return kPlayerClasses[band < kClassCount ? band : kClassCount - 1];
}

}  // namespace korv
