// The names the game shows of itself.
#pragma once

#include <string>

namespace korv {

inline constexpr const char* kProductTitle = "Lumo Korvanthe Q.D.R.";
inline constexpr const char* kVersion = "1.00";
// The caption of the game's message boxes.
inline constexpr const char* kAppTitle = "Lumo Korvanthe Q.D.R.";

// The title with its version: the window's caption outside play, and what
// every program of the game prints for --version.
inline std::string ProductVersionText() {
    return std::string(kProductTitle) + " Ver" + kVersion;
}

// The window's caption outside play.
inline std::string MainCaption() {
    return ProductVersionText();
}

}  // namespace korv
