#include "songs/song_table.h"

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

// Rows 4 and 10 are hard charts under their plain titles, row 13 plays 15.sdx
// while row 14 plays 14.sdx, and both Green rows show grs.png: stored records
// are kept by row, so the rows stay exactly as they shipped.
constexpr BuiltInSong kBuiltInTable[kBuiltInSongs] = {
    {"Troyka", "TRO", "01.sdx", 0, "tro.png", "RUS-FOLK-ARR", "1", "100～180", 0},
    {"Troyka[H]", "TRO", "02.sdx", 1, "tro.png", "RUS-FOLK-ARR", "4", "100～180", 0},
    {"Touge", "TOU", "03.sdx", 0, "tou.png", "USA-FOLK-ARR", "2", "88～124", 0},
    {"Flee", "FLE", "04.sdx", 0, "fle.png", "ESP-FOLK-ARR", "2", "70～140", 0},
    {"Flee", "FLE", "05.sdx", 1, "fle.png", "ESP-FOLK-ARR", "5", "70～140", 0},
    {"Thinsagu", "THI", "06.sdx", 0, "thi.png", "RYUKYU-FOLK-ARR", "5", "77～142", 0},
    {"Kira", "KIR", "07.sdx", 0, "kir.png", "FRA-FOLK-ARR", "2", "142～172", 0},
    {"Kira[H]", "KIR", "08.sdx", 1, "kir.png", "FRA-FOLK-ARR", "5", "142～172", 0},
    {"Romance", "ROM", "09.sdx", 0, "rom.png", "ESP-FOLK-ARR", "3", "100～140", 0},
    {"Romance[H]", "ROM", "10.sdx", 1, "rom.png", "ESP-FOLK-ARR", "6", "100～140", 0},
    {"Touge", "TOU", "11.sdx", 1, "tou.png", "USA-FOLK-ARR", "5", "88～124", 0},
    {"Longfeng", "LNG", "12.sdx", 0, "lng.png", "ASIAN-TEK-MDK", "6", "180～204", 0},
    {"Green", "GRN", "13.sdx", 0, "grs.png", "ENG-FOLK-ARR", "3", "120", 0},
    {"Green[H]", "GRN", "15.sdx", 1, "grs.png", "ENG-FOLK-ARR", "4", "120", 0},
    {"Scabo", "SCB", "14.sdx", 0, "scb.png", "IRE-FOLK-ARR", "1", "130", 1},
    {"Scabo[H]", "SCB", "16.sdx", 1, "scb.png", "IRE-FOLK-ARR", "3", "130", 0},
    {"Isshu", "ISK", "17.sdx", 0, "isk.png", "RUS-FOLK-ARR", "5", "150～200", 0},
    {"Isshu[H]", "ISK", "18.sdx", 1, "isk.png", "RUS-FOLK-ARR", "6", "150～200", 0},
    {"USMed", "USM", "19.sdx", 0, "usm.png", "USA-FOLK-ARR", "4", "165", 0},
    {"USMed[H]", "USM", "20.sdx", 1, "usm.png", "USA-FOLK-ARR", "5", "165", 0},
};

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
