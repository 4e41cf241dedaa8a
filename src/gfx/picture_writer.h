#pragma once

#include <string>

namespace korv {

class Surface;

// Writes a surface as a PNG file; false on failure.
bool SaveSurfacePng(const Surface& s, const std::string& path);

}  // namespace korv
