// Save files for the records' tests, written and read with the game's own
// format code.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "model/song_data.h"

namespace korv::test {

// The song table, the default ranking and zero records, as a fresh start has them.
SongData DefaultSongs();
// A save file in the app folder's data/ holding d, as the game writes it.
void WriteSave(const std::filesystem::path& app, const SongData& d);
// A save file of the given plain lines, each scrambled with the key of its place.
std::string SaveOfPlainLines(const std::vector<std::string>& plain);
// The app folder's save file read over the defaults.
SongData ReadSave(const std::filesystem::path& app);
std::filesystem::path SavePath(const std::filesystem::path& app);

}  // namespace korv::test
