// The save file of the game: read once at start-up over the defaults, written
// whole when the program ends. The format is in save_format/save_file_format.h.
#pragma once

#include <string>

namespace korv {

struct Game;

// SaveDir + "savedata.dat".
std::string SaveFilePath(const Game& g);

// Replaces the defaults with the stored ranking, records and unlocks when the
// save file exists.
void LoadSaveIfPresent(Game& g);
// Reads the save file over the defaults, as far as it can be read. A file that
// cannot be read leaves the defaults; nothing is reported to the player.
void LoadSaveData(Game& g);
// Writes everything that lasts. The old file stays whole until the new one is
// complete on the disk; a write that fails is reported in a message box that
// names the file and the reason, and leaves the old file as it was. False
// when the save could not be written.
bool SaveSaveData(Game& g);

}  // namespace korv
