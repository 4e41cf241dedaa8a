// Texts of the game's fixed-width fields (chart headers, rank labels, save
// file columns) come padded with blanks.
#pragma once

#include <string_view>

namespace korv {

// The text without the blanks at either end; a text of blanks alone gives "".
inline std::string_view Trimmed(std::string_view s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace korv
