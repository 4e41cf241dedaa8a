// The message a content source's mistake gives, for tests that check it.
#pragma once

#include <functional>
#include <string>

#include "contentgen/source_file.h"

namespace korv::contentgen {

// The message of the ContentError that `f` throws, or "" when it throws none.
inline std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const ContentError& e) {
        return e.what();
    }
    return "";
}

}  // namespace korv::contentgen
