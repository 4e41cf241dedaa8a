// The headless runner's autoplay: the lane key of every note pressed a set
// time after its step begins, in every stage the game plays.
#pragma once

#include <cstdint>

namespace korv {

struct Game;
class HeadlessPlatform;

// How long an autoplay press holds its key.
inline constexpr int64_t kAutoplayHoldMs = 20;

// Makes every stage of g press each note's lane key offset ms (which may be
// negative) after its step is scheduled to begin, and release it
// kAutoplayHoldMs later. Menus are left to the script.
void AttachAutoplay(Game& g, HeadlessPlatform& platform, int64_t offset);

}  // namespace korv
