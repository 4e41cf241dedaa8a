// The ranking screen: the five places with names, totals and course codes.
#pragma once

#include <string>
#include <string_view>

namespace korv {

struct Game;

// "1ST" .. "5TH" for places 0..4.
std::string PlaceLabel(int place);

// A name or a course as stored (single bytes, from the game or from a save
// file) in the text the screen prints: printable ASCII as it is, the
// half-width katakana of the Japanese code page as their own characters, and
// every other byte as "?", so that each byte keeps the one cell it stands for.
std::string StoredTextForScreen(std::string_view stored);

// Shows the ranking until Z is pressed.
void ShowRanking(Game& g);

}  // namespace korv
