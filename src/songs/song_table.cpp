#include "songs/song_table.h"

#include <iterator>

namespace korv {

namespace {

struct BuiltInSong {
    const char* title;
    const char* code;
    const char* chartFile;
    int16_t isHard;
    const char* jacket;
    const char* genre;
    const char* level;
    const char* bpm;
    int16_t unlocked;
};

// The rows come from content/songs.csv, where each song is written once; the
// build turns them into initialisers. Rows 4 and 10 are hard charts under
// their plain titles, row 13 plays 15.sdx while row 14 plays 14.sdx, and both
// Green rows show grs.png: stored records are kept by row, so the rows stay
// exactly as they shipped.
constexpr BuiltInSong kBuiltInTable[] = {
#include "built_in_songs.inc"
};
static_assert(std::size(kBuiltInTable) == kBuiltInSongs,
              "content/songs.csv has one row for every built-in song");

constexpr const char* kComposer = "Quessim";
constexpr const char* kDefaultNames = "LUMO..KORVANTHE";

}  // namespace

void BuildRankLetters(SongData& d) {
    d.RankLetters = {"F  ", "E  ", "D  ", "C  ", "B  ", "A  ",
                     "AA ", "AAA", "S  ", "SS ", "SSS", "MAX"};
}

void InitSongTable(SongData& d) {
    for (int i = 0; i < kBuiltInSongs; ++i) {
        const BuiltInSong& b = kBuiltInTable[i];
        SongEntry& s = d.Songs[i];
        s.Title = b.title;
        s.Code = b.code;
        s.ChartFile = b.chartFile;
        s.IsHard = b.isHard;
        s.JacketImage = b.jacket;
        s.Genre = b.genre;
        s.Level = b.level;
        s.Bpm = b.bpm;
        s.Composer = kComposer;
        s.Unlocked = b.unlocked;
    }
}

void InitRecords(SongData& d) {
    const std::string names = kDefaultNames;
    for (int k = 0; k < kRankingPlaces; ++k) {
        d.Ranking[k].Score = 30000 - 5000 * k;
        d.Ranking[k].Name = names.substr(3 * k, 3);
        d.Ranking[k].Course = "TRO";
    }
    for (int i = 0; i < kBuiltInSongs; ++i) {
        d.Songs[i].HiScore = 0;
        d.Songs[i].MaxRatio = 0;
        d.Songs[i].BestRank = 0;
    }
}

}  // namespace korv
