// The content manifest (content/songs.csv) against the built-in song table:
// one row per song, in table order, naming the same code, chart and jacket.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "songs/song_table.h"
#include "support/temp_folder.h"

namespace korv {
namespace {

namespace fs = std::filesystem;

// Fields at the commas; the manifest quotes nothing.
std::vector<std::string> Fields(const std::string& line) {
    // Returns an empty vector for an empty line, since getline yields nothing there.
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string f; std::getline(in, f, ',');) fields.push_back(f);
    if (!line.empty() && line.back() == ',') fields.emplace_back();
    return fields;
}

TEST(ContentManifest, OneRowPerBuiltInSongMatchingTheSongTable) {
    const std::string text = test::ReadBytes(fs::path(KORVANTHE_CONTENT_DIR) / "songs.csv");
    std::istringstream lines(text);
    std::string line;
    // An empty manifest fails here instead of passing with zero rows.
    ASSERT_TRUE(std::getline(lines, line));
    const std::vector<std::string> header = {"row",   "code",       "chart", "jacket",
                                             "music", "background", "object"};
    // The header is compared as an ordered list, so swapped columns fail too.
    ASSERT_EQ(Fields(line), header);

    SongData table;
    InitSongTable(table);
    int row = 0;
    for (; std::getline(lines, line); ++row) {
        SCOPED_TRACE(line);
        const std::vector<std::string> f = Fields(line);
        // The check on the field count comes first, so that f[0] to f[4] exist below.
        ASSERT_EQ(f.size(), header.size());
        // Stops before table.Songs is indexed with a row past kBuiltInSongs.
        ASSERT_LT(row, kBuiltInSongs) << "a row past the built-in table";
        // The first field is the row's index from zero, so the third data row must read "2".
        EXPECT_EQ(f[0], std::to_string(row)) << "rows in table order";
        const SongEntry& song = table.Songs[row];
        EXPECT_EQ(f[1], song.Code);
        EXPECT_EQ(f[2], song.ChartFile);
        EXPECT_EQ(f[3], song.JacketImage);
        const std::string music = f[4];
        EXPECT_TRUE(music.ends_with(".mid") || music.ends_with(".mp3"))
            << "the game plays only these: " << music;
    }
    EXPECT_EQ(row, kBuiltInSongs) << "every built-in song has its row";
}

}  // namespace
}  // namespace korv
