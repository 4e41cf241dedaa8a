#pragma once

#include <string>

namespace korv {

// The folder that holds the running executable, without a trailing slash
// (the root folder is "/").
std::string RunningExecutableDir();

// The game's application folder, the one that holds data/ and wav/, for an
// executable in executableDir, without a trailing slash:
//   - executableDir itself when it holds data/ (a build tree, a portable
//     copy unpacked anywhere);
//   - else executableDir/../share/games/lumo-korvanthe when that folder
//     exists (an installed game: the programs in <prefix>/games, the content
//     in <prefix>/share/games/lumo-korvanthe, wherever <prefix> is);
//   - else executableDir, where a missing file is then reported as missing.
std::string AppFolderFor(const std::string& executableDir);

// True for the content folder of an installed game (a folder
// share/games/lumo-korvanthe, with or without a trailing slash): it belongs
// to the system and is shared by every player.
bool IsInstalledAppFolder(const std::string& appFolder);

}  // namespace korv
