// The song table with the player's records, the course ranking and the rank
// labels: the types and their sizes. The built-in rows and the defaults are
// filled in by songs/song_table.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace korv {

struct SongEntry {
    std::string Title;
    std::string Code;       // three capitals shared by a tune's normal and hard chart
    std::string ChartFile;  // in the data folder
    int16_t IsHard = 0;
    std::string JacketImage;
    std::string Genre;
    std::string Level;  // decimal digits; shown as that many notes
    std::string Bpm;
    std::string Composer;
    int32_t HiScore = 0;
    int16_t BestRank = 0;  // index into RankLetters of the play that set HiScore
    int16_t MaxRatio = 0;  // best GREAT ratio in percent
    int16_t Unlocked = 0;  // 1 when free play offers the chart
};

struct RankingEntry {
    int32_t Score = 0;
    std::string Name;    // three characters
    std::string Course;  // codes of the songs played, joined by "-"
};

constexpr int kSongSlots = 40;  // 0..19 are the built-in charts; the rest stay empty
constexpr int kBuiltInSongs = 20;
constexpr int kRankingPlaces = 5;
constexpr int kRankLabels = 12;

struct SongData {
    std::array<SongEntry, kSongSlots> Songs;
    std::array<RankingEntry, kRankingPlaces> Ranking;  // best first
    std::array<std::string, kRankLabels> RankLetters;  // "F  " .. "MAX", three characters each
};

}  // namespace korv
