/*
 * Turns option text, a display's usable height or a fullscreen area into the whole factor that
 * enlarges the picture.
 */
#include "platform/sdl/window_scale.h"

#include <algorithm>
#include <charconv>

namespace korv {

std::optional<int> ParseWindowScale(std::string_view text) {
    // from_chars alone would take a leading minus sign.
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    int scale = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), scale);
    // Rejects trailing characters such as "2x" and numbers too large for an int.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (scale < kMinWindowScale || scale > kMaxWindowScale) return std::nullopt;
    return scale;
}

int DefaultWindowScale(int pictureHeight, int usableHeight) {
    if (pictureHeight <= 0 || usableHeight <= 0) return kMinWindowScale;
    // In 64 bits: a display's height times two never overflows there.
    const long long room = 2LL * usableHeight / 3;
    // For example, picture 320 and usable 1080 give room 720 and fits 2.
    const long long fits = room / pictureHeight;
    return static_cast<int>(std::clamp<long long>(fits, kMinWindowScale, kMaxWindowScale));
}

int FittingScale(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight) {
    if (pictureWidth <= 0 || pictureHeight <= 0) return 1;
    // For example, 320 by 320 in 1920 by 1080 gives min(6, 3) = 3.
    return std::max(1, std::min(areaWidth / pictureWidth, areaHeight / pictureHeight));
}

}  // namespace korv
