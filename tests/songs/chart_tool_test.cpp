// korvanthe-chart as its users run it: encode and decode round trips, check
// reports and exit codes, and bad input that loses nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "chart_format/chart_format.h"
#include "support/build_paths.h"
#include "support/child_process.h"
#include "support/temp_folder.h"
#include "support/transcript.h"

namespace korv {
namespace {

namespace fs = std::filesystem;
using test::ChildOptions;
using test::ChildRun;
using test::Has;
using test::ReadBytes;
using test::RunChild;
using test::TempFolder;
using test::WriteBytes;

// `argv[0]` is the built tool under `BinDir`. The options default to an unlimited child run.
ChildRun RunTool(const std::vector<std::string>& args, const ChildOptions& options = {}) {
    std::vector<std::string> argv = {(test::BinDir() / "korvanthe-chart").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunChild(argv, options);
}

TEST(ChartTool, EncodeThenDecodeGivesBackTheText) {
    TempFolder folder;
    // The texts cover a chart with CRLF ends, an LF-only chart with no final line end, and raw
    // bytes. The last is built with an explicit length of 14: 6 for `binary`, 1 for the NUL, 5 for
    // `bytes` and 2 high bytes, so the NUL does not cut it short.
    const std::string texts[] = {
        "Song,song.mid,back.png,obj.png,x\r\n0,120\r\nZXCVB\r\n",
        "\x83\x65\x83\x58\x83\x67\nno final line end,m.mp3,,,\n0,150\n.Z..B",
        std::string("binary\0bytes\xFF\x81", 14),
    };
    // An empty option list lets the tool choose its own key. 0 and 255 are the ends of the range.
    const std::vector<std::vector<std::string>> keys = {
        {}, {"--key", "0"}, {"--key", "255"}, {"--key", "90"}};
    for (const std::string& text : texts) {
        for (const auto& key : keys) {
            SCOPED_TRACE(key.empty() ? "random key" : key[1]);
            WriteBytes(folder.path() / "in.txt", text);
            std::vector<std::string> args = {"encode", (folder.path() / "in.txt").string(),
                                             (folder.path() / "out.sdx").string()};
            args.insert(args.end(), key.begin(), key.end());
            const ChildRun enc = RunTool(args);
            ASSERT_EQ(enc.exitCode, 0) << enc.err;
            const std::string line = ReadBytes(folder.path() / "out.sdx");
            if (!key.empty()) {
                // The first two characters of the line read as the key in hex; with key 90 they
                // give 5A, and `stoi` base 16 accepts either case.
                EXPECT_EQ(std::stoi(line.substr(0, 2), nullptr, 16), std::stoi(key[1]));
            }
            const ChildRun dec = RunTool({"decode", (folder.path() / "out.sdx").string()});
            ASSERT_EQ(dec.exitCode, 0) << dec.err;
            // `decode` writes the text to standard output, which must match byte for byte, NUL
            // included.
            EXPECT_EQ(dec.out, text);
        }
    }
}

TEST(ChartTool, BadInputGetsAClearMessageAndLosesNothing) {
    TempFolder folder;
    const fs::path in = folder.path() / "in.txt", out = folder.path() / "out.sdx";
    WriteBytes(in, "Song,s.mid,,,\r\n0,120\r\nZ\r\n");
    // Every case below must leave this content in place.
    WriteBytes(out, "the old chart");
    std::string wrongSum = EncodeChart("T,m,,,\r\n0,120\r\nZ", 1);
    // Swaps the last character between 0 and 1, so it always differs from the encoded line.
    wrongSum.back() = wrongSum.back() == '0' ? '1' : '0';
    WriteBytes(folder.path() / "wrong.sdx", wrongSum);
    WriteBytes(folder.path() / "empty.txt", "");
    WriteBytes(folder.path() / "huge.txt", std::string(kMaxScrambledBytes + 1, '.'));
    const fs::path big = folder.path() / "big.txt";
    // 2000 steps plus the header, far over the 512-byte file size limit of the full-disk case.
    WriteBytes(big, "Song,s.mid,,,\r\n0,120\r\n" + std::string(2000, 'Z') + "\r\n");
    const struct {
        const char* label;
        std::vector<std::string> args;
        std::optional<uint64_t> fileSizeLimit;
        // In these cases, 1 means a failing input or output and 2 means a usage error.
        int exitCode;
        std::string message;
    } cases[] = {
        {"a missing input",
         {"encode", (folder.path() / "none.txt").string(), out.string()},
         std::nullopt,
         1,
         "does not exist"},
        {"an empty input",
         {"encode", (folder.path() / "empty.txt").string(), out.string()},
         std::nullopt,
         1,
         "is empty"},
        {"an input too long for one line",
         {"encode", (folder.path() / "huge.txt").string(), out.string()},
         std::nullopt,
         1,
         "at most 16381"},
        {"a key out of range",
         {"encode", in.string(), out.string(), "--key", "256"},
         std::nullopt,
         2,
         "0..255"},
        {"an output folder that does not exist",
         {"encode", in.string(), (folder.path() / "no" / "out.sdx").string()},
         std::nullopt,
         1,
         "cannot write"},
        // Room for 512 bytes, not for the chart, as on a full disk.
        {"a full disk", {"encode", big.string(), out.string()}, 512, 1, "cannot write"},
        {"a wrong checksum",
         {"decode", (folder.path() / "wrong.sdx").string()},
         std::nullopt,
         1,
         "checksum does not match"},
        {"a missing scrambled chart",
         {"decode", (folder.path() / "none.sdx").string()},
         std::nullopt,
         1,
         "does not exist"},
        {"no command", {}, std::nullopt, 2, "usage"},
        {"an unknown option", {"check", in.string(), "--fast"}, std::nullopt, 2, "unknown option"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ChildOptions limited;
        limited.fileSizeLimit = c.fileSizeLimit;
        const ChildRun r = RunTool(c.args, limited);
        EXPECT_EQ(r.exitCode, c.exitCode);
        // Each failure explains itself on standard error and prints nothing on standard output.
        EXPECT_TRUE(Has(r.err, c.message)) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
        // Checked after every case, including the full-disk one, where a write to `out` was
        // attempted.
        EXPECT_EQ(ReadBytes(out), "the old chart") << "the old output stays";
    }
    // After all the cases, no name containing `.tmp` is left in the folder.
    for (const auto& e : fs::directory_iterator(folder.path()))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

// One `check` run. The report must hold every entry of `lines` and none of `absent`.
struct CheckCase {
    const char* label;
    std::string file;  // its name decides the form
    std::string text;  // plain; scrambled when the name ends in .sdx
    std::vector<std::string> options;
    int exitCode;
    std::vector<std::string> lines;   // each must appear in the report
    std::vector<std::string> absent;  // none of these may
};

TEST(ChartTool, CheckReportsSummaryErrorsAndWarnings) {
    TempFolder folder;
    const fs::path data = folder.path() / "data";
    fs::create_directories(data);
    // The data folder holds the clean chart's music and background, so those raise no warning. Its
    // object field is empty and is reported as built-in.
    WriteBytes(data / "song.mid", "MThd");
    WriteBytes(data / "back.png", "png");
    // `ZXCVB...` gives 8 steps with 5 notes and `ZZ` gives 2 more, so the totals are 10 steps and
    // 7 notes. The pair `8,150` starts 150 BPM at step 8.
    const std::string clean =
        "Clean "
        "\x83\x65\x83\x58\x83\x67,song.mid,back.png,,x\r\n0,120\r\nZXCVB...\r\n8,150\r\nZZ\r\n";
    const CheckCase cases[] = {
        {"a clean chart",
         "clean.sdx",
         clean,
         {"--data", data.string()},
         0,
         {"  title:   Clean テスト\n", "  music:   song.mid\n", "  back:    back.png\n",
          "  object:  (built-in)\n", "  steps:   10, notes 7\n",
          "  tempo:   120 BPM from the start; 150 BPM at step 8\n",
          // 8 steps of 125 ms, 2 of 100 ms.
          "  length:  1200 ms\n"},
         {"warning", "error"}},
        {"tempo entries that never rise",
         "tempo.txt",
         "T,song.mid,,,\r\n0,120\r\n" + std::string(20, '.') + "\r\n8,150\r\n8,160\r\n12,170\r\n",
         {},
         0,
         {"warning: field 11 (line 5): tempo entry 2 (step 8, 160 BPM) is never reached: it does "
          "not lie after step 8",
          "warning: field 13 (line 6): tempo entry 3 (step 12, 170 BPM) is never reached: tempo "
          "entry 2 before it is never reached"},
         {"error"}},
        {"a first change at step 0 and one past the end",
         "zero.txt",
         "T,song.mid,,,\r\n0,120\r\n0,130\r\nZZZZ\r\n",
         {},
         0,
         {"field 8 (line 3): tempo entry 1 (step 0, 130 BPM) is never reached: the first change "
          "must name step 1 or later"},
         {}},
        {"a change past the last step",
         "end.txt",
         "T,song.mid,,,\r\n0,120\r\nZZZZ\r\n4,130\r\n",
         {},
         0,
         {"field 9 (line 4): tempo entry 1 (step 4, 130 BPM) is never reached: the chart ends at "
          "step 4"},
         {}},
        {"warnings fail under --strict",
         "strict.txt",
         "T,song.mid,,,\r\n0,120\r\nZZZZ\r\n4,130\r\n",
         {"--strict"},
         1,
         {"warning: field 9"},
         {}},
        {"files missing from the data folder",
         "files.txt",
         "T,none.mp3,noback.jpg,../obj.png,x\r\n0,120\r\nZ\r\n",
         {"--data", data.string()},
         0,
         {"warning: field 2: the music file \"none.mp3\" is not in",
          "warning: field 3: the background picture \"noback.jpg\" is not in",
          "warning: field 4: the object picture \"../obj.png\" lies outside the data folder"},
         {}},
        {"music the game cannot play, and no steps",
         "silent.txt",
         "T,song.ogg,,,\r\n0,120\r\n",
         {},
         0,
         {"field 2: the music file \"song.ogg\" is neither .mid nor .mp3",
          "warning: the chart has no steps"},
         {}},
        {"dropped tempo pairs",
         "pairs.txt",
         [] {
             // The header takes fields 1 to 5, and pair k takes fields 6+2k and 7+2k. The 2002nd
             // pair, k = 2001, therefore starts at field 4008, as the expected warning says.
             std::string t = "T,song.mid,,,\r\n";
             for (int k = 0; k < 2002; ++k) t += std::to_string(k) + ",120\r\n";
             return t + "Z\r\n";
         }(),
         {},
         0,
         {"warning: field 4008: tempo pairs past the 2001st are dropped"},
         {}},
        {"errors name their fields",
         "broken.txt",
         "T,song.mid,,,\r\n0,0\r\n40000,120\r\nZ\r\n9\r\n",
         {},
         1,
         {"error:   field 7 (line 2): the starting tempo of 0 or below",
          "error:   field 8 (line 3): value beyond the range -32768..32767",
          "error:   field 11 (line 5): a tempo position as the very last field",
          "the game refuses this chart"},
         {"length", "warning"}},
        {"a short header", "head.txt", "T,song.mid\r\n", {}, 1, {"the chart has 2"}, {"title:"}},
        {"too many steps",
         "steps.txt",
         "T,song.mid,,,\r\n0,120\r\n" + std::string(2005, '.'),
         {},
         1,
         {"error:   field 8 (line 3): the note rows reach past step 2001 here (2005 steps"},
         {}},
        {"no tempo", "none.txt", "T,song.mid,,,\r\nZZ\r\n", {}, 1, {"error:   no tempo pair"}, {}},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path file = folder.path() / c.file;
        // Key 77 scrambles the chart when the name ends in the scrambled suffix; other files are
        // written as plain text.
        WriteBytes(file, HasScrambledSuffix(c.file) ? EncodeChart(c.text, 77) + "\r\n" : c.text);
        std::vector<std::string> args = {"check", file.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ChildRun r = RunTool(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        // The report names each file on a line of its own before its findings.
        EXPECT_TRUE(Has(r.out, file.string() + "\n")) << r.out;
        for (const std::string& line : c.lines)
            EXPECT_TRUE(Has(r.out, line)) << line << "\n" << r.out;
        for (const std::string& line : c.absent)
            EXPECT_FALSE(Has(r.out, line)) << line << "\n" << r.out;
    }
}

TEST(ChartTool, CheckGoesOnPastABadFileAndReportsEach) {
    TempFolder folder;
    std::string wrongSum = EncodeChart("T,m,,,\r\n0,120\r\nZ", 1);
    wrongSum.back() = wrongSum.back() == '0' ? '1' : '0';
    WriteBytes(folder.path() / "wrong.sdx", wrongSum);
    WriteBytes(folder.path() / "good.txt", "Good,m.mid,,,\r\n0,120\r\nZ\r\n");
    const std::string missing = (folder.path() / "missing.txt").string();
    // The bad file, the missing one and the good one are run in that order. The good chart's
    // summary still appears, and the exit code is 1 because of the other two.
    const ChildRun r = RunTool({"check", (folder.path() / "wrong.sdx").string(), missing,
                                (folder.path() / "good.txt").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(Has(r.out, "error:   not a scrambled chart of this game")) << r.out;
    // The missing path is followed directly by its indented error line.
    EXPECT_TRUE(Has(r.out, missing + "\n  error:   the file does not exist")) << r.out;
    EXPECT_TRUE(Has(r.out, "  title:   Good\n")) << r.out;
}

}  // namespace
}  // namespace korv
