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

// The scale of a window nobody asked a size of: the largest whose picture
// (pictureHeight tall, enlarged) takes at most two thirds of the usable
// height of the display, so that the window, its frame and the desktop's
// panels fit with room to spare. kMinWindowScale on a small display or one
// whose height is unknown (0 or less).
int DefaultWindowScale(int pictureHeight, int usableHeight);

// The largest whole factor by which a picture fits inside an area, at least
// 1 (a picture larger than the area is then cut at its edges). Fullscreen
// uses it, so it has no upper bound: a large screen takes a large factor.
int FittingScale(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight);

}  // namespace korv
