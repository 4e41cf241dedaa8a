// The player class that a skill point reaches, as the record pages show it.
#pragma once

#include <cstdint>

namespace korv {

struct PlayerClass {
    const char* name;  // "七級" .. "十段"
    const char* next;  // the skill point where the next class begins, in four characters
};

// Classes are bands of 120 points from 0; 1920 and more is the top class,
// which has no next one. A sum below 0 (from a damaged save) counts as 0.
PlayerClass PlayerClassFor(int skillSum);

}  // namespace korv
