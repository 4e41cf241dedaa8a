// The built-in song table, the rank labels and the default records.
#include "songs/song_table.h"

#include <gtest/gtest.h>

#include "gfx/text_renderer.h"
#include "model/number_text.h"
#include "songs/song_records.h"

namespace korv {
namespace {

class SongTable : public ::testing::Test {
  protected:
    // Every test starts from the full default state: rank labels, song table and default records,
    // in that order.
    void SetUp() override {
        BuildRankLetters(d_);
        InitSongTable(d_);
        InitRecords(d_);
    }
    SongData d_;
};

// The table as it shipped, written out here rather than read from the
// manifest that the build makes it from: stored records are kept by row, so a
// changed row would hand a player's records to another chart.
TEST_F(SongTable, RowsAsShipped) {
    struct Row {
        const char* title;
        const char* code;
        const char* file;
        int hard;
        const char* jacket;
        const char* genre;
        const char* level;
        const char* bpm;
        int unlocked;
    };
    // Three hard rows, 4, 10 and 15, are not the same as their titles suggest: rows 4 and 10 carry
    // no "[H]" but have hard set and share the code and jacket of their normal row, and Green[H]
    // plays 15.sdx while Scabo plays 14.sdx. So the chart file number does not follow the row.
    const Row rows[kBuiltInSongs] = {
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
    SongData fresh;
    InitSongTable(fresh);  // the unlock flags before InitRecords or a save file
    for (int i = 0; i < kBuiltInSongs; ++i) {
        SCOPED_TRACE(i);
        const Row& r = rows[i];
        const SongEntry& s = fresh.Songs[i];
        EXPECT_EQ(s.Title, r.title);
        EXPECT_EQ(s.Code, r.code);
        EXPECT_EQ(s.ChartFile, r.file);
        EXPECT_EQ(s.IsHard, r.hard);
        EXPECT_EQ(s.JacketImage, r.jacket);
        EXPECT_EQ(s.Genre, r.genre);
        EXPECT_EQ(s.Level, r.level);
        EXPECT_EQ(s.Bpm, r.bpm);
        EXPECT_EQ(s.Composer, "Quessim");
        EXPECT_EQ(s.Unlocked, r.unlocked);
    }
    // DecodeUtf8 counts characters, not bytes: three digits, the full-width tilde and three digits
    // make seven, although the tilde takes three bytes in UTF-8.
    EXPECT_EQ(DecodeUtf8(d_.Songs[0].Bpm), U"100～180")
        << "seven characters with the full-width tilde";
    EXPECT_EQ(DecodeUtf8(d_.Songs[0].Bpm).size(), 7u);
    // Each chart file appears once.
    for (int i = 0; i < kBuiltInSongs; ++i)
        for (int j = i + 1; j < kBuiltInSongs; ++j)
            EXPECT_NE(d_.Songs[i].ChartFile, d_.Songs[j].ChartFile);
}

// Only row 14, Scabo, starts unlocked, and every record starts at zero. The rows from
// kBuiltInSongs up to kSongSlots stay empty.
TEST_F(SongTable, DefaultsLeaveOnlyScaboUnlockedAndNoRecords) {
    for (int i = 0; i < kSongSlots; ++i) {
        SCOPED_TRACE(i);
        const SongEntry& s = d_.Songs[i];
        EXPECT_EQ(s.Unlocked, i == 14 ? 1 : 0);
        EXPECT_EQ(s.HiScore, 0);
        EXPECT_EQ(s.MaxRatio, 0);
        EXPECT_EQ(s.BestRank, 0);
        if (i >= kBuiltInSongs) {
            EXPECT_TRUE(s.Title.empty() && s.ChartFile.empty()) << "spare rows stay empty";
        }
    }
    // BestRank 0 indexes the first label, so a song never played reads as F.
    EXPECT_EQ(d_.RankLetters[d_.Songs[3].BestRank], "F  ");
}

// Five places, highest first, stepping down by 5000, each with the course "TRO".
TEST_F(SongTable, DefaultRanking) {
    const std::pair<int, const char*> expected[] = {
        {30000, "LUM"}, {25000, "O.."}, {20000, "KOR"}, {15000, "VAN"}, {10000, "THE"}};
    for (int k = 0; k < kRankingPlaces; ++k) {
        EXPECT_EQ(d_.Ranking[k].Score, expected[k].first);
        EXPECT_EQ(d_.Ranking[k].Name, expected[k].second);
        EXPECT_EQ(d_.Ranking[k].Course, "TRO");
    }
}

// Every label has exactly three characters, and the shorter ones are padded with spaces on the
// right.
TEST_F(SongTable, RankLettersAreThreeCharactersEach) {
    const char* expected[] = {"F  ", "E  ", "D  ", "C  ", "B  ", "A  ",
                              "AA ", "AAA", "S  ", "SS ", "SSS", "MAX"};
    for (int i = 0; i < kRankLabels; ++i) {
        EXPECT_EQ(d_.RankLetters[i], expected[i]);
        EXPECT_EQ(d_.RankLetters[i].size(), 3u);
    }
}

// InitRecords resets scores and the ranking but leaves the Unlocked flags as they were.
TEST_F(SongTable, InitRecordsKeepsUnlocks) {
    d_.Songs[3].Unlocked = 1;
    d_.Songs[3].HiScore = 1234;
    d_.Ranking[0].Score = 1;
    InitRecords(d_);
    EXPECT_EQ(d_.Songs[3].Unlocked, 1);
    EXPECT_EQ(d_.Songs[3].HiScore, 0);
    EXPECT_EQ(d_.Ranking[0].Score, 30000);
}

// The loop runs from -1 to kBuiltInSongs inclusive, so both rows just outside the table must also
// give -1. Partners do not always sit next to each other: row 2, Touge, pairs with row 10.
TEST_F(SongTable, HardPartnersPairEachNormalCourseRowWithItsHardChart) {
    const std::pair<int16_t, int16_t> pairs[] = {{0, 1},   {2, 10},  {3, 4},   {6, 7},  {8, 9},
                                                 {12, 13}, {14, 15}, {16, 17}, {18, 19}};
    int withPartner = 0;
    for (int16_t row = -1; row <= kBuiltInSongs; ++row) {
        int16_t expected = -1;
        for (const auto& [normal, hard] : pairs)
            if (row == normal) expected = hard;
        EXPECT_EQ(HardPartner(row), expected) << "row " << row;
        if (expected >= 0) {
            ++withPartner;
            EXPECT_EQ(d_.Songs[expected].Code, d_.Songs[row].Code) << "row " << row;
            EXPECT_EQ(d_.Songs[expected].IsHard, 1) << "row " << row;
        }
    }
    EXPECT_EQ(withPartner, 9) << "Thinsagu (5) and Longfeng (11) have no hard chart";
}

// Only the first kBuiltInSongs rows count: 20 rows at 100 give 2000, the 99 in row 25 adds
// nothing, and clearing row 3 leaves 1900.
TEST_F(SongTable, SkillSumAddsTheBestRatiosOfTheBuiltInRowsOnly) {
    EXPECT_EQ(SkillSum(d_), 0);
    for (int i = 0; i < kBuiltInSongs; ++i) d_.Songs[i].MaxRatio = 100;
    d_.Songs[25].MaxRatio = 99;  // rows past the table count for nothing
    EXPECT_EQ(SkillSum(d_), 2000);
    d_.Songs[3].MaxRatio = 0;
    EXPECT_EQ(SkillSum(d_), 1900);
}

// Indices 0 to 11 give the labels, and any other value, up to 32767, gives three spaces.
TEST_F(SongTable, RankLabelIsBlankOutsideTheTwelveLabels) {
    EXPECT_EQ(RankLabel(d_, 0), "F  ");
    EXPECT_EQ(RankLabel(d_, 6), "AA ");
    EXPECT_EQ(RankLabel(d_, 11), "MAX");
    for (int outside : {-1, 12, 15, 32767}) EXPECT_EQ(RankLabel(d_, outside), "   ") << outside;
}

// The text is padded on the left up to the width. Longer text keeps only its last characters, so
// 12345678 at width 7 loses its leading 1. A minus sign counts toward the width.
TEST(NumberText, RightAlignedPadsOrKeepsTheLastCharacters) {
    EXPECT_EQ(RightAligned(0, 7), "      0");
    EXPECT_EQ(RightAligned(-5, 3), " -5");
    EXPECT_EQ(RightAligned(12345678, 7), "2345678");
    EXPECT_EQ(RightAlignedText("AB", 3), " AB");
    EXPECT_EQ(RightAlignedText("ABCD", 3), "BCD");
    EXPECT_EQ(RightAlignedText("", 2), "  ");
}

}  // namespace
}  // namespace korv
