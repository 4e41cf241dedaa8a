// korvanthe-chartgen as the build runs it: what it writes, and that a
// mistake in a tune, a description or the manifest gets a message naming the
// file and leaves the previous output as it was.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "chart_format/chart_format.h"
#include "chartgen/lockstep.h"
#include "chartgen/midi_file.h"
#include "support/temp_folder.h"
#include "tune_fixture.h"

namespace korv::chartgen {
namespace {

namespace fs = std::filesystem;
using korv::test::ReadBytes;
using korv::test::TempFolder;
using korv::test::WriteBytes;

struct Result {
    int exitCode = -1;
    std::string output;  // standard output and error
};

Result RunTool(const std::string& args) {
    const std::string command = std::string("'") + KORVANTHE_CHARTGEN + "' " + args + " 2>&1";
    Result r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
    const int status = pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string Quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

constexpr const char* kManifest =
    "row,title,code,chart,hard,jacket,genre,level,bpm,unlocked,music,background,object\n"
    "14,Scabo,SCB,14.sdx,0,scb.png,IRE-FOLK-ARR,1,130,1,scb.mid,back.jpg,\n";

class ChartgenTool : public testing::Test {
  protected:
    ChartgenTool() {
        // Row 14 is Scabo, level 1: quarter notes from bar 3 (3.71 s) at 130 BPM.
        test::Tune tune(130);
        for (int s = 16; s < 16 * 12; s += 4) tune.Note(1, s, 60 + (s / 4) % 5, 4);
        WriteMidiFile(Path("raw.mid").string(), tune.Build());
        WriteBytes(Path("songs.csv"), kManifest);
        WriteBytes(Path("14.txt"), "chart density=1.3\nnotes bars=3-12 tracks=1\n");
    }
    fs::path Path(const std::string& name) const { return folder_.path() / name; }
    std::string ChartArgs(const std::string& description = "14.txt") const {
        return "chart " + Quoted(Path("synced.mid")) + " " + Quoted(Path(description)) + " 14 " +
               Quoted(Path("14.out.txt")) + " --manifest " + Quoted(Path("songs.csv"));
    }

    TempFolder folder_{"chartgen"};
};

TEST_F(ChartgenTool, SyncsATuneAndWritesAChartTheGameReads) {
    const Result sync =
        RunTool("sync " + Quoted(Path("raw.mid")) + " " + Quoted(Path("synced.mid")));
    ASSERT_EQ(sync.exitCode, 0) << sync.output;
    EXPECT_EQ(sync.output, "") << "quiet when all is well";
    EXPECT_EQ(TempoListOfSynced(ReadMidiFile(Path("synced.mid").string())),
              (std::vector<TempoChange>{{0, 130}}));

    const Result chart = RunTool(ChartArgs());
    ASSERT_EQ(chart.exitCode, 0) << chart.output;
    const ChartReading r = ReadChartText(ReadBytes(Path("14.out.txt")));
    ASSERT_TRUE(r.errors.empty());
    EXPECT_EQ(r.chart.ChartHeader.Title, "Scabo") << "the title comes from the song table";
    EXPECT_EQ(r.chart.ChartHeader.MusicFile, "scb.mid");
    EXPECT_EQ(r.chart.ChartHeader.BackImage, "back.jpg");
    EXPECT_EQ(r.chart.ChartHeader.ObjectImage, "");
    EXPECT_GT(r.chart.NoteCount, 0);
    // The chart and the synced file both run on past the last note-off.
    const MidiFile synced = ReadMidiFile(Path("synced.mid").string());
    EXPECT_EQ(r.chart.StepCount, StepsWithTail({{0, 130}}, MusicSteps(synced)));
    EXPECT_GT(r.chart.StepCount, MusicSteps(synced));
    EXPECT_EQ(synced.tracks.front().endTick, int64_t{r.chart.StepCount} * test::kTicksPerStep);
}

TEST_F(ChartgenTool, MistakesNameTheirFileAndLeaveThePreviousOutput) {
    ASSERT_EQ(
        RunTool("sync " + Quoted(Path("raw.mid")) + " " + Quoted(Path("synced.mid"))).exitCode, 0);
    ASSERT_EQ(RunTool(ChartArgs()).exitCode, 0);
    const std::string synced = ReadBytes(Path("synced.mid"));
    const std::string chart = ReadBytes(Path("14.out.txt"));

    WriteBytes(Path("damaged.mid"), ReadBytes(Path("raw.mid")).substr(0, 40));
    WriteBytes(Path("typo.txt"), "chart density=1.3\nnotes bars=3-12 track=1\n");
    WriteBytes(Path("early.txt"), "chart density=1.3\nnotes bars=2-12 tracks=1\n");
    WriteBytes(Path("late.txt"), "chart density=1.3\nnotes bars=4-12 tracks=1\n");
    const struct {
        const char* what;
        std::string args;
        std::string says;
    } cases[] = {
        {"a damaged tune", "sync " + Quoted(Path("damaged.mid")) + " " + Quoted(Path("synced.mid")),
         "damaged.mid"},
        {"a missing tune", "sync " + Quoted(Path("none.mid")) + " " + Quoted(Path("synced.mid")),
         "none.mid"},
        {"a tune not synced",
         "chart " + Quoted(Path("raw.mid")) + " " + Quoted(Path("14.txt")) + " 14 " +
             Quoted(Path("14.out.txt")) + " --manifest " + Quoted(Path("songs.csv")),
         "korvanthe-chartgen sync"},
        {"a misspelt key", ChartArgs("typo.txt"), "typo.txt:2: notes: unknown field 'track'"},
        {"level 1 too early", ChartArgs("early.txt"), "early.txt: the first note comes 1.86 s"},
        {"a first note too late", ChartArgs("late.txt"), "late.txt: the first note comes 5.56 s"},
        {"a missing description", ChartArgs("none.txt"), "none.txt"},
        {"a row the manifest lacks",
         "chart " + Quoted(Path("synced.mid")) + " " + Quoted(Path("14.txt")) + " 3 " +
             Quoted(Path("14.out.txt")) + " --manifest " + Quoted(Path("songs.csv")),
         "no row 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = RunTool(c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        EXPECT_EQ(ReadBytes(Path("synced.mid")), synced);
        EXPECT_EQ(ReadBytes(Path("14.out.txt")), chart);
    }
    EXPECT_EQ(RunTool("chart only-three args").exitCode, 2) << "usage";
    for (const auto& entry : fs::directory_iterator(folder_.path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
            << "a temporary file left behind: " << entry.path();
}

TEST_F(ChartgenTool, AnOutputThatCannotBeWrittenIsReported) {
    const fs::path out = Path("no-folder") / "synced.mid";
    const Result r = RunTool("sync " + Quoted(Path("raw.mid")) + " " + Quoted(out));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("no-folder"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(out));
}

}  // namespace
}  // namespace korv::chartgen
