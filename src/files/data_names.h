// Names that the song table or a chart gives are files inside the data folder:
// an absolute name, or one that climbs out with "..", counts as a missing
// file, so content can never point the game at a file elsewhere.
#pragma once

#include <string>

namespace korv {

bool IsInsideDataDir(const std::string& name);

}  // namespace korv
