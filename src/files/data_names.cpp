/*
 * Refuses empty names, absolute names and names with any ".." part: "a/../b" fails at its middle
 * part, while "..a" passes.
 */
#include "files/data_names.h"

namespace korv {

bool IsInsideDataDir(const std::string& name) {
    if (name.empty() || name.front() == '/') return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        if (slash == std::string::npos) slash = name.size();
        if (slash - start == 2 && name.compare(start, 2, "..") == 0) return false;
        start = slash + 1;
    }
    return true;
}

}  // namespace korv
