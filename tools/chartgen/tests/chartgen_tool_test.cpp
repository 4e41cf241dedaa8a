// korvanthe-chartgen as the build runs it: what it writes, and that a
// mistake in a tune, a description or the manifest gets a message naming the
// file and leaves the previous output as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "chart_format/chart_format.h"
#include "chartgen/lockstep.h"
#include "chartgen/midi_file.h"
#include "support/child_process.h"
#include "support/temp_folder.h"
#include "tune_fixture.h"

namespace korv::chartgen {
namespace {

namespace fs = std::filesystem;
using korv::test::ReadBytes;
using korv::test::TempFolder;
using korv::test::WriteBytes;

using korv::test::ChildRun;

// Puts the tool's own path first as argv[0] and runs it as a child process, so each test sees its
// exit code and both output streams exactly as a build step would.
ChildRun RunTool(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {KORVANTHE_CHARTGEN};
    argv.insert(argv.end(), args.begin(), args.end());
    return korv::test::RunChild(argv);
}

// Its messages, wherever it printed them.
std::string Said(const ChildRun& r) {
    // Standard output comes first, then standard error, so a search for a message finds it on
    // either stream, and an empty result means the tool printed nothing at all.
    return r.out + r.err;
}

// The exact thirteen-column header and one row, row 14. Its object column is left empty by the
// trailing comma, which the chart test checks comes through as an empty ObjectImage.
constexpr const char* kManifest =
    "row,title,code,chart,hard,jacket,genre,level,bpm,unlocked,music,background,object\n"
    "14,Scabo,SCB,14.sdx,0,scb.png,IRE-FOLK-ARR,1,130,1,scb.mid,back.jpg,\n";

class ChartgenTool : public testing::Test {
  protected:
    // A fixture is built anew for each test, so every test starts from the same three inputs in
    // its own folder: the unsynced tune, the manifest and a valid description.
    ChartgenTool() {
        // Row 14 is Scabo, level 1: quarter notes from bar 3 (3.71 s) at 130 BPM.
        test::Tune tune(130);
        // Starts every 4 steps from 16 to 188, so 44 notes each 4 long. The pitch cycles through
        // 60 + (s/4)%5: s=16 gives 64, s=20 gives 60, s=24 gives 61.
        for (int s = 16; s < 16 * 12; s += 4) tune.Note(1, s, 60 + (s / 4) % 5, 4);
        // Only the raw tune is written here, so any test that runs the chart command must first
        // run sync to make synced.mid.
        WriteMidiFile(Path("raw.mid").string(), tune.Build());
        WriteBytes(Path("songs.csv"), kManifest);
        // The valid description. The error test writes copies that differ in one field: track= for
        // tracks=, and bars starting at 2 or at 4.
        WriteBytes(Path("14.txt"), "chart density=1.3\nnotes bars=3-12 tracks=1\n");
    }
    // Every file a test reads or writes goes through here, so the final scan of the folder sees
    // all of them.
    fs::path Path(const std::string& name) const { return folder_.path() / name; }
    // The chart command reads synced.mid, so a sync run must come first. The default description
    // is valid, and the error cases pass another file name.
    std::vector<std::string> ChartArgs(const std::string& description = "14.txt") const {
        return {"chart",
                Path("synced.mid").string(),
                Path(description).string(),
                "14",
                Path("14.out.txt").string(),
                "--manifest",
                Path("songs.csv").string()};
    }

    TempFolder folder_{"chartgen"};
};

TEST_F(ChartgenTool, SyncsATuneAndWritesAChartTheGameReads) {
    const ChildRun sync = RunTool({"sync", Path("raw.mid").string(), Path("synced.mid").string()});
    ASSERT_EQ(sync.exitCode, 0) << Said(sync);
    // A successful run must print nothing on either stream.
    EXPECT_EQ(Said(sync), "") << "quiet when all is well";
    // The tune has no tempo change, so the synced file reads back as a single 130 BPM entry
    // starting at step 0.
    EXPECT_EQ(TempoListOfSynced(ReadMidiFile(Path("synced.mid").string())),
              (std::vector<TempoChange>{{0, 130}}));

    const ChildRun chart = RunTool(ChartArgs());
    ASSERT_EQ(chart.exitCode, 0) << Said(chart);
    // The output is read back with the game's own chart reader, so the test checks what the game
    // would accept, not only that a file appeared.
    const ChartReading r = ReadChartText(ReadBytes(Path("14.out.txt")));
    ASSERT_TRUE(r.errors.empty());
    EXPECT_EQ(r.chart.ChartHeader.Title, "Scabo") << "the title comes from the song table";
    EXPECT_EQ(r.chart.ChartHeader.MusicFile, "scb.mid");
    EXPECT_EQ(r.chart.ChartHeader.BackImage, "back.jpg");
    EXPECT_EQ(r.chart.ChartHeader.ObjectImage, "");
    EXPECT_GT(r.chart.NoteCount, 0);
    // The chart and the synced file both run on past the last note-off.
    const MidiFile synced = ReadMidiFile(Path("synced.mid").string());
    // The chart's length is the music plus its tail. The next check proves that tail is not empty,
    // and the one after it checks that the synced tune's first track ends on that same step.
    EXPECT_EQ(r.chart.StepCount, StepsWithTail({{0, 130}}, MusicSteps(synced)));
    EXPECT_GT(r.chart.StepCount, MusicSteps(synced));
    EXPECT_EQ(synced.tracks.front().endTick, int64_t{r.chart.StepCount} * test::kTicksPerStep);
}

TEST_F(ChartgenTool, MistakesNameTheirFileAndLeaveThePreviousOutput) {
    // Good outputs are made first and their bytes kept, so each failing run below can be checked
    // for leaving them byte for byte unchanged.
    ASSERT_EQ(RunTool({"sync", Path("raw.mid").string(), Path("synced.mid").string()}).exitCode, 0);
    ASSERT_EQ(RunTool(ChartArgs()).exitCode, 0);
    const std::string synced = ReadBytes(Path("synced.mid"));
    const std::string chart = ReadBytes(Path("14.out.txt"));

    // The first 40 bytes of a valid tune, cut off partway through.
    WriteBytes(Path("damaged.mid"), ReadBytes(Path("raw.mid")).substr(0, 40));
    WriteBytes(Path("typo.txt"), "chart density=1.3\nnotes bars=3-12 track=1\n");
    WriteBytes(Path("early.txt"), "chart density=1.3\nnotes bars=2-12 tracks=1\n");
    WriteBytes(Path("late.txt"), "chart density=1.3\nnotes bars=4-12 tracks=1\n");
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {"a damaged tune",
         {"sync", Path("damaged.mid").string(), Path("synced.mid").string()},
         "damaged.mid"},
        {"a missing tune",
         {"sync", Path("none.mid").string(), Path("synced.mid").string()},
         "none.mid"},
        {"a tune not synced",
         {"chart", Path("raw.mid").string(), Path("14.txt").string(), "14",
          Path("14.out.txt").string(), "--manifest", Path("songs.csv").string()},
         "korvanthe-chartgen sync"},
        {"a misspelt key", ChartArgs("typo.txt"), "typo.txt:2: notes: unknown field 'track'"},
        {"level 1 too early", ChartArgs("early.txt"), "early.txt: the first note comes 1.86 s"},
        {"a first note too late", ChartArgs("late.txt"), "late.txt: the first note comes 5.56 s"},
        {"a missing description", ChartArgs("none.txt"), "none.txt"},
        {"a row the manifest lacks",
         {"chart", Path("synced.mid").string(), Path("14.txt").string(), "3",
          Path("14.out.txt").string(), "--manifest", Path("songs.csv").string()},
         "no row 3"},
    };
    // Each case must exit with 1, name its file or cause, and leave both earlier outputs
    // unchanged. Because the cases run in order against the same outputs, one stray write would
    // show in every case after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ChildRun r = RunTool(c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(Said(r).find(c.says), std::string::npos) << Said(r);
        EXPECT_EQ(ReadBytes(Path("synced.mid")), synced);
        EXPECT_EQ(ReadBytes(Path("14.out.txt")), chart);
    }
    // A wrong argument count exits with 2, which keeps usage errors apart from the content errors
    // that exit with 1.
    EXPECT_EQ(RunTool({"chart", "only-three", "args"}).exitCode, 2) << "usage";
    // After all the failed runs, no file whose name contains ".tmp" may remain in the folder.
    for (const auto& entry : fs::directory_iterator(folder_.path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
            << "a temporary file left behind: " << entry.path();
}

// The output's parent folder does not exist. The run must fail, name that folder and create
// nothing at the path.
TEST_F(ChartgenTool, AnOutputThatCannotBeWrittenIsReported) {
    const fs::path out = Path("no-folder") / "synced.mid";
    const ChildRun r = RunTool({"sync", Path("raw.mid").string(), out.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(Said(r).find("no-folder"), std::string::npos) << Said(r);
    EXPECT_FALSE(fs::exists(out));
}

}  // namespace
}  // namespace korv::chartgen
