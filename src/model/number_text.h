// Number texts as the screens show them. Plain decimal digits are just
// std::to_string; right-aligned fields put blanks before the text, and a text
// longer than its field keeps its last characters, so columns in the
// fixed-pitch face always end on the same cell.
#pragma once

#include <cstdint>
#include <string>

namespace korv {

inline std::string RightAlignedText(const std::string& text, int width) {
    if (width <= 0) return "";
    const size_t w = static_cast<size_t>(width);
    if (text.size() >= w) return text.substr(text.size() - w);
    return std::string(w - text.size(), ' ') + text;
}

inline std::string RightAligned(int64_t value, int width) {
    return RightAlignedText(std::to_string(value), width);
}

}  // namespace korv
