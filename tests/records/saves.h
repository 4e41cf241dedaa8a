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
// A played state: a ranking entry, records, unlocks and a rank digit only a
// damaged file gives.
SongData Played();
// Whether the stored fields of the ranking and of the 20 built-in songs agree.
bool SameRecords(const SongData& a, const SongData& b);
// The same, field by field, as test failures.
void ExpectSameRecords(const SongData& a, const SongData& b);
// The names in a folder, sorted.
std::vector<std::string> Names(const std::filesystem::path& folder);

}  // namespace korv::test
