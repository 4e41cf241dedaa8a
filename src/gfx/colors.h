// The colour words the screens use, and nothing more.
#pragma once

#include <cstdint>

namespace korv {

struct Color {
    uint8_t r = 0, g = 0, b = 0;
    constexpr uint32_t Pixel() const { return (uint32_t{r} << 16) | (uint32_t{g} << 8) | b; }
    static constexpr Color FromPixel(uint32_t p) {
        return Color{uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
    }
    constexpr bool operator==(const Color&) const = default;
};

inline constexpr Color kWhite{255, 255, 255};
inline constexpr Color kYellow{255, 255, 0};
inline constexpr Color kGreen{0, 255, 0};
inline constexpr Color kCyan{0, 255, 255};
inline constexpr Color kBlack{0, 0, 0};
inline constexpr Color kDarkBlue{0, 0, 64};
inline constexpr Color kOlive{128, 128, 0};
// The desktop's window colour, the background of the object-picture surface.
inline constexpr Color kWindowColor{255, 255, 255};

}  // namespace korv
