// The save file's lines, their scrambling and the reader, without files: the
// plain layouts, round trips of every field, and damaged and short files.
#include "save_format/save_file_format.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "songs/song_table.h"

namespace korv {
namespace {

// Every test starts from this state, so a reading that stops early shows which fields it left at
// their defaults.
SongData Defaults() {
    SongData d;
    BuildRankLetters(d);
    InitSongTable(d);
    InitRecords(d);
    return d;
}

// Sets only the four fields a save line stores; every other field of SongEntry keeps its default.
SongEntry Record(int32_t hiScore, int16_t bestRank, int16_t maxRatio, int16_t unlocked) {
    SongEntry s;
    s.HiScore = hiScore;
    s.BestRank = bestRank;
    s.MaxRatio = maxRatio;
    s.Unlocked = unlocked;
    return s;
}

// A file of the given plain lines, each scrambled with the key of its place.
std::string FileOf(const std::vector<std::string>& plain, const std::string& lineEnd = "\r\n") {
    // Line i is scrambled with SaveLineKey(i), so the first five lines take ranking keys and the
    // later ones record keys; lineEnd lets a test try LF alone or CR alone.
    std::string text;
    for (size_t i = 0; i < plain.size(); ++i)
        text += EncodeLine(plain[i], SaveLineKey(static_cast<int>(i))) + lineEnd;
    return text;
}

// The plain ranking lines of the default state, used to build well-formed file openings.
std::vector<std::string> DefaultRankingLines() {
    std::vector<std::string> lines;
    for (const RankingEntry& e : Defaults().Ranking) lines.push_back(PlainRankingLine(e));
    return lines;
}

void ExpectRecord(const SongEntry& s, int32_t hiScore, int16_t bestRank, int16_t maxRatio,
                  int16_t unlocked) {
    EXPECT_EQ(s.HiScore, hiScore);
    EXPECT_EQ(s.BestRank, bestRank);
    EXPECT_EQ(s.MaxRatio, maxRatio);
    EXPECT_EQ(s.Unlocked, unlocked);
}

TEST(SaveFormat, LineKeys) {
    // The ranking keys stay within a byte without reduction, the record keys wrap.
    for (int k = 0; k < kRankingLines; ++k) {
        EXPECT_EQ(RankingKey(k), k * kRankingKeyMultiplier + kRankingKeyAddend);
        EXPECT_LE(RankingKey(k), 255);
    }
    // All record keys are gathered in a set; a size of kMaxRecordLines shows that no two record
    // lines share a key.
    std::set<int> recordKeys;
    for (int k = 0; k < kMaxRecordLines; ++k) {
        EXPECT_EQ(RecordKey(k), (k * kRecordKeyMultiplier + kRecordKeyAddend) % 256);
        EXPECT_NE(RecordKey(k), 0) << "no line in the clear";
        recordKeys.insert(RecordKey(k));
    }
    EXPECT_EQ(recordKeys.size(), static_cast<size_t>(kMaxRecordLines));
    // SaveLineKey switches from ranking keys to record keys between place 4 and place 5.
    EXPECT_EQ(SaveLineKey(4), RankingKey(4));
    EXPECT_EQ(SaveLineKey(5), RecordKey(0));
}

TEST(SaveFormat, PlainRecordLines) {
    // Layout, traced on 1234567B100Y: the score right-aligned in 7 characters, the rank as one hex
    // digit (11 is B), the ratio in 3 characters, then Y when unlocked and the given letter
    // otherwise.
    const struct {
        SongEntry song;
        char letter;
        const char* plain;
    } cases[] = {
        {Record(0, 0, 0, 0), 'Q', "      00  0Q"},
        {Record(0, 0, 0, 1), 'Q', "      00  0Y"},
        {Record(1234567, 11, 100, 1), 'Q', "1234567B100Y"},
        {Record(98765, 10, 5, 0), 'A', "  98765A  5A"},
        {Record(12, 9, 99, 0), 'Z', "     129 99Z"},
        {Record(-5, 0, -3, 0), 'B', "     -50 -3B"},
        {Record(500, 15, 0, 0), 'C', "    500F  0C"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(PlainRecordLine(c.song, c.letter), c.plain);
    }
}

TEST(SaveFormat, PlainRankingLines) {
    // Score in 7 characters, then the name forced to 3 characters (AB gains a leading blank, ABCD
    // keeps its last three, BCD), then the course unchanged; control characters become ?.
    const struct {
        RankingEntry entry;
        const char* plain;
    } cases[] = {
        {{30000, "LUM", "TRO"}, "  30000LUMTRO"},
        {{0, "   ", ""}, "      0   "},
        {{10000, "AB", "SCB"}, "  10000 ABSCB"},
        {{10000, "", "SCB"}, "  10000   SCB"},
        {{10000, "ABCD", ""}, "  10000BCD"},
        {{9604800, "ZZZ", "SCB-TOU-FLE-KIR"}, "9604800ZZZSCB-TOU-FLE-KIR"},
        // Control characters only a damaged file gives: the writer never
        // writes them, nor a line end.
        {{100, "A\x01", "S\nC\rB\x7F\t"}, "    100 A?S?C?B??"},
        {{100, std::string("\0\x1F\x1B", 3), ""}, "    100???"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(PlainRankingLine(c.entry), c.plain);
    }
    // A course of 15 characters: 25 plain characters, 50 hex digits.
    const std::string line = EncodeLine(PlainRankingLine(cases[5].entry), RankingKey(0));
    // Bytes above 0x7F are kept as they are, unlike control characters.
    EXPECT_EQ(PlainRankingLine({100, "\xB1\xB2", "\xB3"}), "    100 \xB1\xB2\xB3")
        << "single-byte katakana are characters of a name";
    // 25 plain characters at two hex digits each give 50, all upper-case.
    EXPECT_EQ(line.size(), 50u);
    EXPECT_EQ(line.find_first_not_of("0123456789ABCDEF"), std::string::npos);
}

TEST(SaveFormat, EncodeAndDecodeLines) {
    // Each byte is XORed with the key and written as two hex digits; for example 0x20 XOR 0x0F is
    // 0x2F, so a blank becomes 2F.
    EXPECT_EQ(EncodeLine("", 37), "");
    EXPECT_EQ(EncodeLine("A", 0), "41");
    EXPECT_EQ(EncodeLine("A", 0x41), "00") << "a leading zero below 16";
    EXPECT_EQ(EncodeLine("\xFF ", 0x0F), "F02F");
    // The reader is lenient with pairs that are not two hex digits.
    const struct {
        const char* scrambled;
        int16_t key;
        std::string plain;
    } cases[] = {
        {"4142", 0, "AB"}, {"6162", 0x20, "AB"}, {"6a6B", 0, "jk"}, {"f0", 0x0F, "\xFF"},
        {"4", 0, "\x04"},  {"414", 0, "A\x04"},  {"4G", 0, "\x04"}, {"G4", 0, std::string(1, '\0')},
        {"G4", 0x41, "A"}, {"  ", 0x41, "A"},    {"", 0x41, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scrambled);
        EXPECT_EQ(DecodeLine(c.scrambled, c.key), c.plain);
    }
    // Every byte value 0 to 255 must survive a round trip for several keys, in both upper and
    // lower case.
    std::string every;
    for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
    for (int key : {0, 1, 37, 201, 255}) {
        const std::string scrambled = EncodeLine(every, static_cast<int16_t>(key));
        EXPECT_EQ(DecodeLine(scrambled, static_cast<int16_t>(key)), every);
        std::string lower = scrambled;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(DecodeLine(lower, static_cast<int16_t>(key)), every) << "lower-case hex";
    }
}

TEST(SaveFormat, EveryFieldComesBack) {
    SongData written = Defaults();
    // Edge values for ranking places: a 15-character course, a name with a leading blank, an empty
    // course and a negative score.
    written.Ranking[0] = {9604800, "ABC", "SCB-TOU-FLE-KIR"};
    written.Ranking[1] = {25000, " AB", ""};
    written.Ranking[2] = {0, "   ", "X"};
    written.Ranking[3] = {-5, "!?.", "ISK"};
    written.Ranking[4] = {7, "<e-", "A-B"};
    const SongEntry records[] = {
        Record(0, 0, 0, 0),        Record(1, 1, 1, 1),      Record(9999999, 11, 100, 1),
        Record(2401200, 10, 5, 0), Record(12345, 5, 99, 1), Record(-999999, 12, -99, 0),
        Record(77, 15, 999, 0),
    };
    // The seven records repeat over the built-in charts, so every record value appears more than
    // once.
    for (int k = 0; k < kBuiltInSongs; ++k) {
        const SongEntry& r = records[k % std::size(records)];
        SongEntry& s = written.Songs[k];
        s.HiScore = r.HiScore;
        s.BestRank = r.BestRank;
        s.MaxRatio = r.MaxRatio;
        s.Unlocked = r.Unlocked;
    }
    std::mt19937 random(7);
    // The locked letters come from a seeded generator, so each run of the test writes the same
    // text.
    const std::string text = SaveFileText(written, [&] { return RandomLockedLetter(random); });

    SongData read = Defaults();
    const SaveReading r = ReadSaveText(text, read);
    EXPECT_FALSE(r.stoppedByError);
    EXPECT_EQ(r.linesTaken, 25);
    for (int k = 0; k < kRankingPlaces; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(read.Ranking[k].Score, written.Ranking[k].Score);
        EXPECT_EQ(read.Ranking[k].Name, written.Ranking[k].Name);
        EXPECT_EQ(read.Ranking[k].Course, written.Ranking[k].Course);
    }
    for (int k = 0; k < kBuiltInSongs; ++k) {
        SCOPED_TRACE(k);
        const SongEntry& w = written.Songs[k];
        ExpectRecord(read.Songs[k], w.HiScore, w.BestRank, w.MaxRatio, w.Unlocked);
        EXPECT_EQ(read.Songs[k].Title, w.Title) << "only the four record fields are stored";
    }
    // 25 line ends, and the first LF comes right after a CR.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1) << "lines end in CR LF";
}

TEST(SaveFormat, LockedLettersAreEveryCapitalButYEquallyLikely) {
    std::mt19937 random(11);
    std::map<char, int> counts;
    // 25000 draws over 25 letters average 1000 each, and the bounds allow 200 either way.
    const int draws = 25000;
    for (int i = 0; i < draws; ++i) ++counts[RandomLockedLetter(random)];
    EXPECT_EQ(counts.size(), 25u);
    EXPECT_EQ(counts.count('Y'), 0u);
    for (const auto& [letter, n] : counts) {
        EXPECT_TRUE(letter >= 'A' && letter <= 'Z') << letter;
        EXPECT_GT(n, 800) << letter;  // 1000 each on average
        EXPECT_LT(n, 1200) << letter;
    }
}

TEST(SaveFormat, ShortAndDamagedFiles) {
    const std::vector<std::string> ranking = DefaultRankingLines();
    // Five fixed ranking lines, followed by whatever record lines a case needs.
    auto with = [&](std::vector<std::string> records) {
        std::vector<std::string> lines = {"  50000AB SCB", "  40000CDETOU", "  30000FGHFLE",
                                          "  20000IJKKIR", "  10000LMNROM"};
        lines.insert(lines.end(), records.begin(), records.end());
        return lines;
    };
    const struct {
        const char* name;
        std::string file;
        int taken;
        int errorLine;  // 0: read to the end
    } cases[] = {
        {"no lines", "", 0, 1},
        {"only the five ranking lines", FileOf(with({})), 5, 0},
        {"two records, then the end", FileOf(with({"    100A 50Y", "    200B 60Q"})), 7, 0},
        {"a record line too short for the ratio", FileOf(with({"    100A 50Y", "    2005"})), 6, 7},
        {"a record line that ends after the score", FileOf(with({"    300"})), 5, 6},
        {"a ratio of blanks", FileOf(with({"    300B   Y"})), 5, 6},
        {"a score that is not a number", FileOf(with({"    1x0B 10Y"})), 5, 6},
        {"three ranking lines", FileOf({ranking[0], ranking[1], ranking[2]}), 3, 4},
        {"a ranking score of blanks", FileOf({ranking[0], "       ABC"}), 1, 2},
        {"lines ended by LF alone", FileOf(with({"    100A 50Y"}), "\n"), 6, 0},
        {"lines ended by CR alone", FileOf(with({"    100A 50Y"}), "\r"), 6, 0},
        {"no line end after the last line",
         FileOf(with({"    100A 50Y"})).substr(0, FileOf(with({"    100A 50Y"})).size() - 2), 6, 0},
        {"an empty line", FileOf(with({"    100A 50Y"})) + "\r\n", 6, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SongData d = Defaults();
        const SaveReading r = ReadSaveText(c.file, d);
        EXPECT_EQ(r.linesTaken, c.taken);
        EXPECT_EQ(r.stoppedByError, c.errorLine != 0);
        EXPECT_EQ(r.errorLine, c.errorLine);
    }

    // What each of them set and kept.
    SongData d = Defaults();
    ReadSaveText(FileOf(with({})), d);
    EXPECT_EQ(d.Ranking[0].Score, 50000);
    EXPECT_EQ(d.Ranking[0].Name, "AB ");
    EXPECT_EQ(d.Ranking[4].Course, "ROM");
    // Chart 14 is the one the defaults start unlocked, so k == 14 expects 1 there.
    for (int k = 0; k < kBuiltInSongs; ++k) ExpectRecord(d.Songs[k], 0, 0, 0, k == 14);

    d = Defaults();
    ReadSaveText(FileOf(with({"    100A 50Y", "    200B 60Q"})), d);
    // Rank A reads as 10 and B as 11; Y unlocks the chart, while Q leaves it locked.
    ExpectRecord(d.Songs[0], 100, 10, 50, 1);
    ExpectRecord(d.Songs[1], 200, 11, 60, 0);
    ExpectRecord(d.Songs[2], 0, 0, 0, 0);
    EXPECT_EQ(d.Songs[14].Unlocked, 1) << "the default stays past the end";

    d = Defaults();
    ReadSaveText(FileOf(with({"    100A 50Y", "    2005", "    300B 70Y"})), d);
    ExpectRecord(d.Songs[1], 200, 5, 0, 0);  // score and rank set before the error
    ExpectRecord(d.Songs[2], 0, 0, 0, 0);    // nothing read after it

    d = Defaults();
    // A line ending right after the rank digit keeps the score and the rank, with ratio 0.
    ReadSaveText(FileOf(with({"    2001"})), d);
    ExpectRecord(d.Songs[0], 200, 1, 0, 0);
    d = Defaults();
    ReadSaveText(FileOf(with({"    200"})), d);
    ExpectRecord(d.Songs[0], 200, 0, 0, 0);  // no character 8: rank 0

    d = Defaults();
    // A ranking score of blanks stops that line, so Ranking[1] keeps its default name.
    ReadSaveText(FileOf({ranking[0], "       ABC", ranking[2]}), d);
    EXPECT_EQ(d.Ranking[1].Name, "O..") << "a failed score leaves the line's other fields";
}

TEST(SaveFormat, RecordFieldsAsTheyAreRead) {
    // Columns: score 0-6 and ratio 8-10 allow surrounding blanks and a sign, rank 7 is a hex digit
    // of either case and 0 when it is not one, and only an exact Y at 11 unlocks.
    const struct {
        const char* plain;
        int32_t hiScore;
        int16_t bestRank, maxRatio, unlocked;
    } cases[] = {
        {"      00  0Y", 0, 0, 0, 1},
        {"      00  0y", 0, 0, 0, 0},   // a lower-case y is locked
        {"      0a  0Y", 0, 10, 0, 1},  // a lower-case rank digit
        {"      0b  0Y", 0, 11, 0, 1},
        {"      0C  0Y", 0, 12, 0, 1},  // ranks the writer never gives
        {"      0f  0Y", 0, 15, 0, 1},
        {"      0G  0Y", 0, 0, 0, 1},  // not a hex digit
        {"      0 100Y", 0, 0, 100, 1},
        {"1234567B  5Y", 1234567, 11, 5, 1},
        {"  +12  3 +7Y", 12, 3, 7, 1},
        {"-999999B-99Y", -999999, 11, -99, 1},
        {"5      0 7  ", 5, 0, 7, 0},
        {"      11 20", 1, 1, 20, 0},  // no character 12
        {"      11 20YEXTRA", 1, 1, 20, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        // Every field starts at -1, so each expected value shows that the reader set it.
        SongEntry s = Record(-1, -1, -1, -1);
        EXPECT_TRUE(ReadRecordLine(c.plain, s));
        ExpectRecord(s, c.hiScore, c.bestRank, c.maxRatio, c.unlocked);
    }
    // Rejected: empty, a blank score, a blank inside the score, a doubled sign, a decimal point, a
    // lone sign, and a line ending at the rank.
    for (const char* bad : {"", "       B100Y", "  1 2  B100Y", "  --1  B100Y", "      1B1.0Y",
                            "      1B  +Y", "      1B"}) {
        SCOPED_TRACE(bad);
        SongEntry s;
        EXPECT_FALSE(ReadRecordLine(bad, s));
    }
}

TEST(SaveFormat, RecordLinesPastTheTwentiethFillTheSpareEntriesUpToLine45) {
    std::vector<std::string> lines = DefaultRankingLines();
    // 40 record lines follow the ranking; line k holds score 1000+k, rank k%12, ratio k and
    // unlocked k%2, so k=20 gives 1020, 8, 20, 0.
    for (int k = 0; k < kMaxRecordLines; ++k)
        lines.push_back(PlainRecordLine(Record(1000 + k, k % 12, k, k % 2), 'Q'));
    SongData d = Defaults();
    SaveReading r = ReadSaveText(FileOf(lines), d);
    EXPECT_EQ(r.linesTaken, 45);
    EXPECT_FALSE(r.stoppedByError);
    ExpectRecord(d.Songs[20], 1020, 8, 20, 0);
    ExpectRecord(d.Songs[39], 1039, 3, 39, 1);

    // A 46th line goes past the last spare entry, so the reading stops there with 45 lines taken.
    lines.push_back(PlainRecordLine(Record(5, 5, 5, 1), 'Q'));
    d = Defaults();
    r = ReadSaveText(FileOf(lines), d);
    EXPECT_EQ(r.linesTaken, 45);
    EXPECT_TRUE(r.stoppedByError) << "a 46th line ends the reading";
    EXPECT_EQ(r.errorLine, 46);

    // The writer writes the built-in charts only.
    const std::string text = SaveFileText(d, [] { return 'Q'; });
    // Only the 5 ranking lines and the 20 built-in charts are written, so the spare entries that
    // were read are not saved.
    EXPECT_EQ(SplitSaveLines(text).size(), 25u);
}

}  // namespace
}  // namespace korv
