// The names the game shows of itself.
#pragma once

namespace korv {

inline constexpr const char* kProductTitle = "Lumo Korvanthe Q.D.R.";
inline constexpr const char* kVersion = "1.00";
// The caption of the game's message boxes.
inline constexpr const char* kAppTitle = "Lumo Korvanthe Q.D.R.";

}  // namespace korv
