#pragma once

#include <string>

namespace korv {

// The folder that holds the running executable, without a trailing slash
// (the root folder is "/").
std::string RunningExecutableDir();

}  // namespace korv
