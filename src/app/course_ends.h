// The two ends of a course: the game-over screen after a failed stage, and the
// ending after the last stage, with the credits when the extra stage was
// cleared. Both hand the course total to the name entry.
#pragma once

#include <cstdint>
#include <string>

namespace korv {

struct Game;

// Adds the failed stage's score to the total, shows it under "GAME OVER" for
// 3.5 seconds, then the name entry.
void ShowGameOver(Game& g);
// withCredits 1: the congratulations and the credits first. Then the thanks,
// a wait for Z, and the name entry.
void ShowEnding(Game& g, int16_t withCredits);
// Types text at (x, y) in white one more letter every 100 ms, then holds it
// for 2 seconds.
void TypeText(Game& g, const std::string& text, int x, int y);

}  // namespace korv
