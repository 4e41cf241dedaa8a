#include "platform/sdl/window_scale.h"

#include <charconv>

namespace korv {

std::optional<int> ParseWindowScale(std::string_view text) {
    // from_chars alone would take a leading minus sign.
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    int scale = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), scale);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (scale < kMinWindowScale || scale > kMaxWindowScale) return std::nullopt;
    return scale;
}

}  // namespace korv
