// The save file of the game: read once at start-up over the defaults, written
// whole when the program ends. The format is in save_format/save_file_format.h.
#pragma once

#include <string>

namespace korv {

struct Game;

// SaveDir + "savedata.dat".
std::string SaveFilePath(const Game& g);

// Replaces the defaults with the stored ranking, records and unlocks when the
// save file exists. While records kept outside the data folder (a read-only
// one) have no save yet, the data folder's save, when there is one, is read
// in its place; it stays where it is, and the first save writes the player's
// own.
void LoadSaveIfPresent(Game& g);
// Reads the save file over the defaults, as far as it can be read. A file that
// cannot be read leaves the defaults; nothing is reported to the player.
void LoadSaveData(Game& g);
// Says at once, in a message box naming the file and the reason, when the
// save at the end of the session could not be written as things stand (a
// folder in its place, a read-only file or folder, a full disk).
void CheckSaveCanBeWritten(Game& g);
// Writes everything that lasts. The old file stays whole until the new one is
// complete on the disk; a write that fails is reported in a message box that
// names the file and the reason, and leaves the old file as it was. A save
// file that does not read to its end is first kept whole beside it, under
// the next free name (savedata.dat.damaged, .damaged.1, ...), and said on
// standard error; when no copy can be made it is not saved over. False when
// the save could not be written.
bool SaveSaveData(Game& g);

}  // namespace korv
