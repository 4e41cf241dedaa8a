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
    void SetUp() override {
        BuildRankLetters(d_);
        InitSongTable(d_);
        InitRecords(d_);
    }
    SongData d_;
};

TEST_F(SongTable, RowsAsShipped) {
    struct Row {
        int index;
        const char* title;
        const char* code;
        const char* file;
        int hard;
        const char* jacket;
        const char* bpm;
    };
    const Row rows[] = {
        {0, "Troyka", "TRO", "01.sdx", 0, "tro.png", "100～180"},
        {4, "Flee", "FLE", "05.sdx", 1, "fle.png", "70～140"},
        {10, "Touge", "TOU", "11.sdx", 1, "tou.png", "88～124"},
        {11, "Longfeng", "LNG", "12.sdx", 0, "lng.png", "180～204"},
        {12, "Green", "GRN", "13.sdx", 0, "grs.png", "120"},
        {13, "Green[H]", "GRN", "15.sdx", 1, "grs.png", "120"},
        {14, "Scabo", "SCB", "14.sdx", 0, "scb.png", "130"},
        {19, "USMed[H]", "USM", "20.sdx", 1, "usm.png", "165"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.index);
        const SongEntry& s = d_.Songs[r.index];
        EXPECT_EQ(s.Title, r.title);
        EXPECT_EQ(s.Code, r.code);
        EXPECT_EQ(s.ChartFile, r.file);
        EXPECT_EQ(s.IsHard, r.hard);
        EXPECT_EQ(s.JacketImage, r.jacket);
        EXPECT_EQ(s.Bpm, r.bpm);
    }
    EXPECT_EQ(d_.Songs[5].Genre, "RYUKYU-FOLK-ARR");
    EXPECT_EQ(d_.Songs[9].Level, "6");
    EXPECT_EQ(DecodeUtf8(d_.Songs[0].Bpm), U"100～180")
        << "seven characters with the full-width tilde";
    EXPECT_EQ(DecodeUtf8(d_.Songs[0].Bpm).size(), 7u);
    for (int i = 0; i < kBuiltInSongs; ++i) EXPECT_EQ(d_.Songs[i].Composer, "Quessim");
    // Each chart file appears once.
    for (int i = 0; i < kBuiltInSongs; ++i)
        for (int j = i + 1; j < kBuiltInSongs; ++j)
            EXPECT_NE(d_.Songs[i].ChartFile, d_.Songs[j].ChartFile);
}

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
    EXPECT_EQ(d_.RankLetters[d_.Songs[3].BestRank], "F  ");
}

TEST_F(SongTable, DefaultRanking) {
    const std::pair<int, const char*> expected[] = {
        {30000, "LUM"}, {25000, "O.."}, {20000, "KOR"}, {15000, "VAN"}, {10000, "THE"}};
    for (int k = 0; k < kRankingPlaces; ++k) {
        EXPECT_EQ(d_.Ranking[k].Score, expected[k].first);
        EXPECT_EQ(d_.Ranking[k].Name, expected[k].second);
        EXPECT_EQ(d_.Ranking[k].Course, "TRO");
    }
}

TEST_F(SongTable, RankLettersAreThreeCharactersEach) {
    const char* expected[] = {"F  ", "E  ", "D  ", "C  ", "B  ", "A  ",
                              "AA ", "AAA", "S  ", "SS ", "SSS", "MAX"};
    for (int i = 0; i < kRankLabels; ++i) {
        EXPECT_EQ(d_.RankLetters[i], expected[i]);
        EXPECT_EQ(d_.RankLetters[i].size(), 3u);
    }
}

TEST_F(SongTable, InitRecordsKeepsUnlocks) {
    d_.Songs[3].Unlocked = 1;
    d_.Songs[3].HiScore = 1234;
    d_.Ranking[0].Score = 1;
    InitRecords(d_);
    EXPECT_EQ(d_.Songs[3].Unlocked, 1);
    EXPECT_EQ(d_.Songs[3].HiScore, 0);
    EXPECT_EQ(d_.Ranking[0].Score, 30000);
}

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

TEST_F(SongTable, SkillSumAddsTheBestRatiosOfTheBuiltInRowsOnly) {
    EXPECT_EQ(SkillSum(d_), 0);
    for (int i = 0; i < kBuiltInSongs; ++i) d_.Songs[i].MaxRatio = 100;
    d_.Songs[25].MaxRatio = 99;  // rows past the table count for nothing
    EXPECT_EQ(SkillSum(d_), 2000);
    d_.Songs[3].MaxRatio = 0;
    EXPECT_EQ(SkillSum(d_), 1900);
}

TEST_F(SongTable, RankLabelIsBlankOutsideTheTwelveLabels) {
    EXPECT_EQ(RankLabel(d_, 0), "F  ");
    EXPECT_EQ(RankLabel(d_, 6), "AA ");
    EXPECT_EQ(RankLabel(d_, 11), "MAX");
    for (int outside : {-1, 12, 15, 32767}) EXPECT_EQ(RankLabel(d_, outside), "   ") << outside;
}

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
