/*
 * Builds, writes, reads and compares records states for tests, going through the game's save
 * format code in both directions. DefaultSongs is the fresh-start base: ReadSave reads a file over
 * it and Played edits it. WriteSave and ReadSave both locate the file through SavePath under the
 * app folder's data directory. SameRecords and ExpectSameRecords check the same stored fields, the
 * first as one answer, the second as separate test failures.
 */
#include "saves.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "save_format/save_file_format.h"
#include "songs/song_table.h"
#include "support/temp_folder.h"

namespace korv::test {

namespace fs = std::filesystem;

// The three init calls run in the same order the save loop helper uses.
SongData DefaultSongs() {
    SongData d;
    BuildRankLetters(d);
    InitSongTable(d);
    InitRecords(d);
    return d;
}

fs::path SavePath(const fs::path& app) {
    return app / "data" / kSaveFileName;
}

void WriteSave(const fs::path& app, const SongData& d) {
    WriteBytes(SavePath(app), SaveFileText(d, [] { return 'Q'; }));
}

std::string SaveOfPlainLines(const std::vector<std::string>& plain) {
    std::string text;
    for (size_t i = 0; i < plain.size(); ++i)
        text += EncodeLine(plain[i], SaveLineKey(static_cast<int>(i))) + "\r\n";
    return text;
}

SongData ReadSave(const fs::path& app) {
    SongData d = DefaultSongs();
    // The result is DefaultSongs overlaid with whatever ReadSaveText takes from the file. The
    // SaveReading it returns is dropped.
    ReadSaveText(ReadBytes(SavePath(app)), d);
    return d;
}

SongData Played() {
    SongData d = DefaultSongs();
    d.Ranking[0] = {45000, "ABC", "SCB-TOU-FLE"};
    d.Songs[0].HiScore = 123456;
    d.Songs[0].BestRank = 9;
    d.Songs[0].MaxRatio = 87;
    d.Songs[0].Unlocked = 1;
    d.Songs[1].Unlocked = 1;
    d.Songs[14].Unlocked = 0;
    d.Songs[19].MaxRatio = 100;
    d.Songs[5].BestRank = 13;  // only a damaged file gives it; it is kept as it is
    return d;
}

// Only the ranking's score, name and course and each built-in song's HiScore, BestRank, MaxRatio
// and Unlocked are compared. The first difference ends the check.
bool SameRecords(const SongData& a, const SongData& b) {
    for (int k = 0; k < kRankingPlaces; ++k)
        if (a.Ranking[k].Score != b.Ranking[k].Score || a.Ranking[k].Name != b.Ranking[k].Name ||
            a.Ranking[k].Course != b.Ranking[k].Course)
            return false;
    for (int k = 0; k < kBuiltInSongs; ++k)
        if (a.Songs[k].HiScore != b.Songs[k].HiScore ||
            a.Songs[k].BestRank != b.Songs[k].BestRank ||
            a.Songs[k].MaxRatio != b.Songs[k].MaxRatio ||
            a.Songs[k].Unlocked != b.Songs[k].Unlocked)
            return false;
    return true;
}

// Checks the same fields as SameRecords but reports every difference, tagged with its ranking
// place or song index.
void ExpectSameRecords(const SongData& a, const SongData& b) {
    for (int k = 0; k < kRankingPlaces; ++k) {
        SCOPED_TRACE("ranking " + std::to_string(k));
        EXPECT_EQ(a.Ranking[k].Score, b.Ranking[k].Score);
        EXPECT_EQ(a.Ranking[k].Name, b.Ranking[k].Name);
        EXPECT_EQ(a.Ranking[k].Course, b.Ranking[k].Course);
    }
    for (int k = 0; k < kBuiltInSongs; ++k) {
        SCOPED_TRACE("song " + std::to_string(k));
        EXPECT_EQ(a.Songs[k].HiScore, b.Songs[k].HiScore);
        EXPECT_EQ(a.Songs[k].BestRank, b.Songs[k].BestRank);
        EXPECT_EQ(a.Songs[k].MaxRatio, b.Songs[k].MaxRatio);
        EXPECT_EQ(a.Songs[k].Unlocked, b.Songs[k].Unlocked);
    }
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    // directory_iterator gives no fixed order, so the names are sorted to make the list
    // comparable.
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace korv::test
