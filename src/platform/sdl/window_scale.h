// How many times the real window enlarges the game's picture. Only the
// window's presentation knows it: the game draws, times and reads its keys
// at 320 by 320 whatever the scale.
#pragma once

#include <optional>
#include <string_view>

namespace korv {

inline constexpr int kMinWindowScale = 1;
inline constexpr int kMaxWindowScale = 4;

// The scale a text names: a whole number from kMinWindowScale to
// kMaxWindowScale in plain digits; nothing for anything else.
std::optional<int> ParseWindowScale(std::string_view text);

}  // namespace korv
