// korvanthe-save: the plain lines of a save file and back, and its answers to
// malformed input and a bad command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "save_format/save_file_format.h"
#include "saves.h"
#include "support/child_process.h"
#include "support/temp_folder.h"
#include "support/transcript.h"

namespace korv::test {
namespace {

namespace fs = std::filesystem;

// Runs the built tool at KORVANTHE_SAVE_TOOL as a separate process with the given arguments after
// its own name, so each test sees only its exit code, stdout and stderr.
ChildRun Tool(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {KORVANTHE_SAVE_TOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunChild(argv);
}

// The save is written by the game's own SaveFileText, so decode is checked against what the game
// produces. Stdout must hold each ranking line, then each built-in song's record line, in the
// plain forms PlainRankingLine and PlainRecordLine give, and nothing more.
TEST(SaveTool, DecodeShowsThePlainLinesTheReaderSees) {
    const TempFolder folder;
    SongData d = DefaultSongs();
    d.Ranking[1] = {25000, "AB", "SCB-TOU"};
    d.Songs[14].HiScore = 2401200;
    d.Songs[14].BestRank = 11;
    d.Songs[14].MaxRatio = 100;
    const fs::path save = folder.path() / "savedata.dat";
    // The callable always yields 'K', and the expected record lines are built with 'K' as well, so
    // the two outputs can agree byte for byte.
    WriteBytes(save, SaveFileText(d, [] { return 'K'; }));
    const ChildRun run = Tool({"decode", save.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::string expected;
    for (const RankingEntry& e : d.Ranking) expected += PlainRankingLine(e) + "\n";
    for (int k = 0; k < kBuiltInSongs; ++k) expected += PlainRecordLine(d.Songs[k], 'K') + "\n";
    EXPECT_EQ(run.out, expected);
    // The score takes seven columns, right-aligned, and the name and course follow with no gap
    // between them: 25000, "AB" and "SCB-TOU" give "  25000ABSCB-TOU".
    EXPECT_TRUE(Has(run.out, "  25000 ABSCB-TOU\n"));
    // The score 2401200 is followed by BestRank 11, written as the single hex digit B, and then by
    // MaxRatio 100.
    EXPECT_TRUE(Has(run.out, "2401200B100Y\n"));

    // Lower-case digits read the same; lines past the 45th are not the game's.
    std::string lower = SaveFileText(d, [] { return 'K'; });
    // Every byte is lower-cased, hex digits included, and decode must still read the same lines.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Each of the 25 extra lines is scrambled with RecordKey(20 + i), so the keys run on past the
    // 20 built-in songs. The file now holds 5 + 20 + 25 = 50 lines.
    for (int i = 0; i < 25; ++i) lower += EncodeLine("      00  0Y", RecordKey(20 + i)) + "\r\n";
    WriteBytes(save, lower);
    const ChildRun long_ = Tool({"decode", save.string()});
    EXPECT_EQ(long_.exitCode, 0);
    EXPECT_EQ(long_.out.substr(0, expected.size()), expected);
    // Only 45 lines are printed: 5 ranking lines, 20 records and the first 20 of the extra lines.
    // The 5 lines left over are reported on stderr.
    EXPECT_EQ(std::count(long_.out.begin(), long_.out.end(), '\n'), 45);
    EXPECT_TRUE(Has(long_.err, "5 more lines not shown; the game stops reading at line 46"))
        << long_.err;
}

TEST(SaveTool, DecodeSaysWhereTheGameStopsReading) {
    const std::vector<std::string> ranking = {"  30000LUMTRO", "  25000O..TRO", "  20000KORTRO",
                                              "  15000VANTRO", "  10000THETRO"};
    std::vector<std::string> damagedRecord = ranking;
    damagedRecord.insert(damagedRecord.end(), {"    100A 50Y", "  ??   0 0Q", "    300B 70Y"});
    const struct {
        const char* name;
        std::string bytes;
        std::string said;  // after "korvanthe-save: FILE: "; empty for nothing
    } cases[] = {
        {"the game's own save", SaveFileText(DefaultSongs(), [] { return 'Q'; }), ""},
        {"a damaged ranking line", SaveOfPlainLines({ranking[0], "xxxxxxx", ranking[2]}),
         "the game stops reading at line 2, which it cannot read; the lines after it are not "
         "read"},
        {"a damaged record line", SaveOfPlainLines(damagedRecord),
         "the game stops reading at line 7, which it cannot read; the lines after it are not "
         "read"},
        {"a file that ends inside the ranking", SaveOfPlainLines({ranking[0], ranking[1]}),
         "the file ends after line 2, inside the ranking; the game reads what stands before"},
        {"an empty file", "", "the file is empty; the game reads nothing from it"},
    };
    // In every case decode exits 0. A file the game only partly reads is reported, not rejected.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder folder;
        const fs::path save = folder.path() / "savedata.dat";
        WriteBytes(save, c.bytes);
        const ChildRun run = Tool({"decode", save.string()});
        EXPECT_EQ(run.exitCode, 0);
        // The printed line count equals what SplitSaveLines finds, so even the lines the game
        // never reads are shown.
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'),
                  static_cast<long>(SplitSaveLines(c.bytes).size()))
            << "every line is shown";
        // Stderr must match exactly: nothing for a sound file, otherwise one line prefixed with
        // the tool name and the file path.
        EXPECT_EQ(run.err,
                  c.said.empty() ? "" : "korvanthe-save: " + save.string() + ": " + c.said + "\n");
    }
}

TEST(SaveTool, EncodeIsTheExactInverse) {
    const TempFolder folder;
    const std::vector<std::string> plain = {
        "  30000LUMTRO", "  25000AB", "", "     -5?!.", "  10000THE", "    100A 50Y", "    2005"};
    std::string text;
    for (const std::string& l : plain) text += l + "\n";
    const fs::path in = folder.path() / "plain.txt", out = folder.path() / "savedata.dat";
    WriteBytes(in, text);
    const ChildRun encode = Tool({"encode", in.string(), out.string()});
    ASSERT_EQ(encode.exitCode, 0) << encode.err;
    // The result must equal SaveOfPlainLines: each line scrambled with the key of its place and
    // ended with CR LF.
    EXPECT_EQ(ReadBytes(out), SaveOfPlainLines(plain));
    EXPECT_EQ(Tool({"decode", out.string()}).out, text);

    // What the game makes of it: the short record line ends the reading.
    SongData d = DefaultSongs();
    // The bytes are read back in-process with the game's own reader, not with the tool.
    const SaveReading r = ReadSaveText(ReadBytes(out), d);
    EXPECT_EQ(r.linesTaken, 2) << "the empty third line has no score";

    // CR LF line ends in the plain file are line ends too.
    WriteBytes(in, "  30000LUMTRO\r\n  25000AB\r\n");
    ASSERT_EQ(Tool({"encode", in.string(), out.string()}).exitCode, 0);
    EXPECT_EQ(ReadBytes(out), SaveOfPlainLines({"  30000LUMTRO", "  25000AB"}));
}

TEST(SaveTool, MalformedInputNamesTheLine) {
    std::string lines46;
    // 46 copies of one record line, one more than the 45 lines a save holds.
    for (int i = 0; i < 46; ++i) lines46 += "      00  0Y\n";
    const struct {
        const char* name;
        std::string plain;  // empty: no input file
        const char* message;
    } cases[] = {
        {"46 lines", lines46, "plain.txt: line 46: a save holds at most 45 lines"},
        {"a character of two bytes", "  30000LUMTRO\n  25000O..TRO\n  2000\xC3\xA9KORTRO\n",
         "plain.txt: line 3: byte 0xC3 at column 7 is not a printable single-byte character"},
        {"a tab", "  30000\tLUMTRO\n", "plain.txt: line 1: byte 0x09 at column 8"},
        {"no input file", "", "cannot read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder folder;
        const fs::path in = folder.path() / "plain.txt", out = folder.path() / "savedata.dat";
        if (!c.plain.empty()) WriteBytes(in, c.plain);
        // The output is filled with a marker first, so the last check shows a failed encode leaves
        // the old file untouched rather than emptied.
        WriteBytes(out, "the old save");
        const ChildRun run = Tool({"encode", in.string(), out.string()});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(Has(run.err, c.message)) << run.err;
        EXPECT_EQ(ReadBytes(out), "the old save") << "nothing written";
    }
    const TempFolder folder;
    // Decoding a missing file fails with exit code 1 and names that file on stderr.
    const ChildRun missing = Tool({"decode", (folder.path() / "none.dat").string()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(Has(missing.err, "none.dat")) << missing.err;
}

TEST(SaveTool, BadCommandLinesGiveTheUsage) {
    const std::vector<std::vector<std::string>> cases = {
        {}, {"show", "x"}, {"decode"}, {"decode", "a", "b"}, {"encode", "a"}, {"encode"}};
    for (const auto& args : cases) {
        const TempFolder folder;
        const ChildRun run = Tool(args);
        // Every bad command line exits 2, which is apart from the 1 of unreadable input, prints
        // the usage to stderr and writes nothing to stdout.
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(Has(run.err, "usage: korvanthe-save decode FILE")) << run.err;
        EXPECT_TRUE(run.out.empty());
    }
}

}  // namespace
}  // namespace korv::test
