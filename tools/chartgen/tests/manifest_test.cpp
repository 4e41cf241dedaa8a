// The song manifest reader: the rows as written, and a clear message naming
// the line for every kind of mistake, so that a song added by hand fails
// where it is wrong.
#include "chartgen/manifest.h"

#include <gtest/gtest.h>

#include <string>

#include "contentgen/source_file.h"

namespace korv::chartgen {
namespace {

constexpr const char* kHeader =
    "row,title,code,chart,hard,jacket,genre,level,bpm,unlocked,music,background,object\n";

// Parses the text under the name songs.csv and returns the ContentError message, or an empty
// string if it parsed. Any other exception type passes up to the test.
std::string ErrorOf(const std::string& text) {
    try {
        ParseManifest("songs.csv", text);
    } catch (const contentgen::ContentError& e) {
        return e.what();
    }
    return "";
}

TEST(Manifest, ReadsEveryColumnOfARow) {
    // The first row ends in a carriage return and line feed, and a blank line follows it. The
    // parser skips the blank line, which is why exactly two rows come back.
    const std::vector<ManifestRow> rows = ParseManifest(
        "songs.csv", std::string(kHeader) +
                         "0,Troyka,TRO,01.sdx,0,tro.png,RUS-FOLK-ARR,1,100～180,0,tro.mid,"
                         "tro_bg.jpg,tro_note.png\r\n"
                         "\n"
                         "1,Flee,FLE,05.sdx,1,fle.png,ESP-FOLK-ARR,5,70～140,1,fle.mp3,,\n");
    ASSERT_EQ(rows.size(), 2u);
    const ManifestRow& a = rows[0];
    EXPECT_EQ(a.title, "Troyka");
    EXPECT_EQ(a.code, "TRO");
    EXPECT_EQ(a.chart, "01.sdx");
    EXPECT_FALSE(a.hard);
    EXPECT_EQ(a.jacket, "tro.png");
    EXPECT_EQ(a.genre, "RUS-FOLK-ARR");
    // The level and the bpm stay text as written: "1" here and "100～180" below.
    EXPECT_EQ(a.level, "1");
    EXPECT_EQ(a.bpm, "100～180") << "the full-width tilde passes through as written";
    EXPECT_FALSE(a.unlocked);
    EXPECT_EQ(a.music, "tro.mid");
    EXPECT_EQ(a.background, "tro_bg.jpg") << "a carriage return ends the line, not the field";
    EXPECT_EQ(a.object, "tro_note.png");
    // A separate text whose hard and unlocked columns are 1 and whose last two fields are empty,
    // the ",," before the newline.
    const ManifestRow b = ParseManifest("songs.csv", std::string(kHeader) +
                                                         "1,Flee,FLE,05.sdx,1,fle.png,E,5,"
                                                         "70,1,fle.mp3,,\n")[0];
    EXPECT_EQ(b.row, 1);
    EXPECT_TRUE(b.hard);
    EXPECT_TRUE(b.unlocked);
    EXPECT_EQ(b.background, "") << "no stage picture";
    EXPECT_EQ(b.object, "") << "the built-in note";
    // The lookup goes by the row number 1, not by position in the vector.
    EXPECT_EQ(ManifestRowOf(rows, 1).chart, "05.sdx");
}

TEST(Manifest, NamesTheLineOfEveryMistake) {
    // A complete thirteen-field row, reused to build the duplicate-row case and as the control at
    // the end.
    const std::string good = "0,Troyka,TRO,01.sdx,0,tro.png,RUS,1,100,0,tro.mid,,\n";
    const struct {
        const char* what;
        std::string text;
        const char* message;
    } cases[] = {
        {"an empty file", "", "songs.csv: the manifest is empty"},
        {"the old header", "row,code,chart,jacket,music,background,object\n" + good,
         "songs.csv:1: the first line must be row,title,"},
        {"a field short", std::string(kHeader) + "0,Troyka,TRO,01.sdx,0,tro.png,RUS,1,100,0,,\n",
         "songs.csv:2: a row has 13 fields, this one 12"},
        {"a row out of order", std::string(kHeader) + good + good,
         "songs.csv:3: row 0 after row 0"},
        {"a row number that is none",
         std::string(kHeader) + "x,Troyka,TRO,01.sdx,0,tro.png,RUS,1,100,0,tro.mid,,\n",
         "songs.csv:2: the row number \"x\" is not a number"},
        {"a hard flag of 2",
         std::string(kHeader) + "0,Troyka,TRO,01.sdx,2,tro.png,RUS,1,100,0,tro.mid,,\n",
         "songs.csv:2: hard is 0 or 1, not \"2\""},
        {"an unlocked flag of yes",
         std::string(kHeader) + "0,Troyka,TRO,01.sdx,0,tro.png,RUS,1,100,yes,tro.mid,,\n",
         "songs.csv:2: unlocked is 0 or 1"},
        {"a level in words",
         std::string(kHeader) + "0,Troyka,TRO,01.sdx,0,tro.png,RUS,one,100,0,tro.mid,,\n",
         "songs.csv:2: the level \"one\" is not a number"},
        {"no chart", std::string(kHeader) + "0,Troyka,TRO,,0,tro.png,RUS,1,100,0,tro.mid,,\n",
         "songs.csv:2: the chart is empty"},
        {"a quoted title",
         std::string(kHeader) + "0,\"Troyka\",TRO,01.sdx,0,tro.png,RUS,1,100,0,tro.mid,,\n",
         "songs.csv:2: a field holds a ; \" or \\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string error = ErrorOf(c.text);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // The good row alone parses, so each failure above comes from the one thing its case changes.
    EXPECT_EQ(ErrorOf(std::string(kHeader) + good), "") << "the good row itself reads";
}

}  // namespace
}  // namespace korv::chartgen
