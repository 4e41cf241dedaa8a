#pragma once

#include <filesystem>

#include "contentgen/image.h"
#include "contentgen/source_file.h"

namespace korv::contentgen {

// A rectangle that lettering must leave free, e.g. where the game lays a
// badge over a picture.
struct ClearArea {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
};

// Draws one `text` item (keys in lettering.cpp) onto the picture, in the
// font of `fontFile`. Fails, naming the item, when the letters do not fit
// or their outline reaches into `keepClear`.
void DrawLettering(Image& img, const Record& r, const std::filesystem::path& fontFile,
                   const ClearArea& keepClear = {});

}  // namespace korv::contentgen
