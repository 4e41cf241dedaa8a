// The save file in the game: the read at start-up, the write at the end, and
// what a kill in the middle of a save, a read-only file, a file-size limit and
// a folder in the save's place leave behind; the player's own records folder
// when the data folder is read-only. Damaged saves: damaged_save_test.cpp.
#include "records/save_data.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <sstream>
#include <thread>

#include "app/main_flow.h"
#include "game_run.h"
#include "kill_states.h"
#include "save_format/save_file_format.h"
#include "saves.h"
#include "support/app_folder.h"
#include "support/child_process.h"
#include "support/sim_run.h"
#include "support/test_platform.h"

namespace korv::test {
namespace {

namespace fs = std::filesystem;

const auto kNothing = [](Game&) {};

TEST(SaveData, TheReadAtStartUpSaysHowManyLinesItTook) {
    const std::vector<std::string> ranking = {"  30000LUMTRO", "  25000O..TRO", "  20000KORTRO",
                                              "  15000VANTRO", "  10000THETRO"};
    const struct {
        const char* name;
        std::string bytes;  // empty: no file
        const char* line;   // nullptr: no read
    } cases[] = {
        {"no file", "", nullptr},
        {"the game's own save", SaveFileText(Played(), [] { return 'Q'; }),
         "0 load-save data/savedata.dat 25"},
        {"five lines", SaveOfPlainLines(ranking), "0 load-save data/savedata.dat 5"},
        {"a damaged second line", SaveOfPlainLines({ranking[0], "bad", ranking[2]}),
         "0 load-save data/savedata.dat 1"},
        {"an empty file", std::string(), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AppFolder app;
        if (!c.bytes.empty() || std::string(c.name) == "an empty file")
            WriteBytes(SavePath(app.path()), c.bytes);
        const GameRun run = RunInGame(app.path(), {}, kNothing);
        const std::vector<std::string> reads = run.Lines("load-save");
        if (std::string(c.name) == "an empty file") {
            EXPECT_EQ(reads, std::vector<std::string>{"0 load-save data/savedata.dat 0"});
        } else if (c.line) {
            EXPECT_EQ(reads, std::vector<std::string>{c.line});
        } else {
            EXPECT_TRUE(reads.empty());
        }
    }
}

// The names of the folder before a run, with the files that a run adds.
std::vector<std::string> NamesWith(std::vector<std::string> names,
                                   std::initializer_list<const char*> added) {
    for (const char* a : added)
        if (std::find(names.begin(), names.end(), a) == names.end()) names.push_back(a);
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SaveData, ExitWritesEverythingThatLastsOnceAndTheNextRunReadsItBack) {
    const AppFolder app;
    const std::vector<std::string> content = Names(app.data());
    GameRunOptions o;
    o.prepare = [](Game& g) { g.songs = Played(); };
    const GameRun first = RunInGame(app.path(), o, [](Game& g) { ExitItem(g); });
    EXPECT_TRUE(first.exited);
    EXPECT_EQ(first.Lines("save"), std::vector<std::string>{"0 save data/savedata.dat ok"});
    EXPECT_EQ(Names(app.data()), NamesWith(content, {".korvanthe.lock", "savedata.dat"}));

    const GameRun second = RunInGame(app.path(), {}, kNothing);
    ExpectSameRecords(second.songs, Played());
    EXPECT_EQ(second.songs.Songs[0].Title, "Troyka") << "the song table is the program's own";

    // A locked chart shows a capital other than Y, drawn afresh for each save.
    const std::vector<std::string_view> lines = SplitSaveLines(ReadBytes(SavePath(app.path())));
    ASSERT_EQ(lines.size(), 25u);
    for (int k = 0; k < kBuiltInSongs; ++k) {
        const std::string plain = DecodeLine(lines[5 + k], RecordKey(k));
        ASSERT_EQ(plain.size(), 12u);
        const char mark = plain[11];
        if (Played().Songs[k].Unlocked == 1)
            EXPECT_EQ(mark, 'Y');
        else
            EXPECT_TRUE(mark >= 'A' && mark <= 'Z' && mark != 'Y') << mark;
    }
}

TEST(SaveData, TemporariesLeftByAKilledSaveAreIgnoredAndClearedByTheNextSave) {
    const AppFolder app;
    const std::vector<std::string> content = Names(app.data());
    WriteSave(app.path(), Played());
    WriteBytes(app.data() / "savedata.dat.tmp-k1ll3d00", "half a sa");
    const GameRun run = RunInGame(app.path(), {}, [](Game& g) { ExitItem(g); });
    EXPECT_TRUE(run.Has("0 load-save data/savedata.dat 25"));
    ExpectSameRecords(run.songs, Played());
    EXPECT_EQ(Names(app.data()), NamesWith(content, {".korvanthe.lock", "savedata.dat"}));
}

// A save that cannot be written: the message names the file and the reason,
// the transcript says so, the old file stays as it was, and the program ends
// with status 1.
struct FailedSave {
    std::string messagePrefix;
    std::string transcriptLine;
};

FailedSave Failure(const std::string& file, const std::string& shownPath,
                   const std::string& reason) {
    return {"msgbox Lumo Korvanthe Q.D.R.|セーブデータを保存できませんでした。\\r" + file + ": " +
                reason,
            "save " + shownPath + " fail " + reason};
}

TEST(SaveData, AMissingFolderIsReported) {
    const AppFolder app;
    GameRunOptions o;
    o.prepare = [&](Game& g) { g.SaveDir = (app.path() / "gone").string() + "/"; };
    const GameRun run = RunInGame(app.path(), o, [](Game& g) { ExitItem(g); });
    const FailedSave f = Failure((app.path() / "gone" / "savedata.dat").string(),
                                 "gone/savedata.dat", "No such file or directory");
    EXPECT_EQ(run.Events("save"), std::vector<std::string>{f.transcriptLine});
    EXPECT_EQ(run.Events("msgbox"), std::vector<std::string>{f.messagePrefix});
}

// The same message when the game starts and finds that its save could not be
// written: the player learns it before the session, not after it.
std::string StartMessage(const std::string& file, const std::string& reason) {
    return "msgbox Lumo Korvanthe "
           "Q.D.R.|セーブデータを保存できません。このままでは記録が残りません。\\r" +
           file + ": " + reason;
}

TEST(SaveData, ASaveThatCannotBeWrittenIsSaidAtStartAndAtTheEndAndKeepsTheOldFile) {
    const struct {
        const char* name;
        bool readOnlyFile;  // the player may not write the save file itself
        bool sizeLimit;     // a file-size limit, as a quota or a full disk sets one
        bool folderAsSave;  // a folder where the save file belongs
        std::string reason;
    } cases[] = {
        {"read-only save file", true, false, false, "Permission denied"},
        // SIGXFSZ is left as a shell leaves it: it would end the game.
        {"file-size limit", false, true, false, std::strerror(EFBIG)},
        {"a folder named savedata.dat", false, false, true, "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AppFolder app;
        const fs::path save = SavePath(app.path());
        if (c.folderAsSave) {
            fs::create_directory(save);
            WriteBytes(save / "inside", "the player's");
        } else {
            WriteSave(app.path(), Played());
        }
        const std::string old = c.folderAsSave ? ReadBytes(save / "inside") : ReadBytes(save);
        const std::vector<std::string> names = Names(app.data());
        if (c.readOnlyFile) {
            // The player, another user than the test's, reaches the folder
            // and owns it; the file is the test's.
            chmod(app.path().c_str(), 0755);
            if (geteuid() == 0) {
                ASSERT_EQ(chown(app.data().c_str(), 65534, 65534), 0);
            }
            chmod(save.c_str(), 0444);
        }
        ChildOptions child;
        child.setEnv = {{"XDG_DATA_HOME", (app.path() / "xdg").string()}};
        child.asNobody = c.readOnlyFile;
        if (c.sizeLimit) {
            child.fileSizeLimit = 64;
            child.ignoreFileSizeSignal = false;
        }
        const SimRun run =
            RunSim(app.path(), "3100 tap x\n3300 tap v\n", {"--until", "10000"}, child);
        const FailedSave f = Failure(save.string(), "data/savedata.dat", c.reason);
        EXPECT_EQ(run.signal, 0) << "the game was killed";
        EXPECT_EQ(run.Lines("save"), std::vector<std::string>{"3300 " + f.transcriptLine})
            << run.Text();
        EXPECT_EQ(run.Lines("msgbox"),
                  (std::vector<std::string>{"0 " + StartMessage(save.string(), c.reason),
                                            "3300 " + f.messagePrefix}));
        EXPECT_EQ(run.exitCode, 1) << "the status says the save failed";
        EXPECT_EQ(c.folderAsSave ? ReadBytes(save / "inside") : ReadBytes(save), old);
        std::vector<std::string> after = Names(app.data());
        std::erase(after, ".korvanthe.lock");
        EXPECT_EQ(after, names) << "no temporary file stays";
    }
}

TEST(SaveData, AReadOnlyDataFolderKeepsTheRecordsInThePlayersDataFolder) {
    const AppFolder app;
    const fs::path home = app.path() / "home";
    fs::create_directories(home);
    const std::vector<std::string> content = Names(app.data());
    // An installed game's data folder belongs to the system; the player owns
    // a home.
    chmod(app.path().c_str(), 0755);
    chmod(app.data().c_str(), 0555);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(home.c_str(), 65534, 65534), 0);
    }
    const std::string records = "home/.local/share/lumo-korvanthe/savedata.dat";
    ChildOptions asPlayer;
    asPlayer.unsetEnv = {"XDG_DATA_HOME"};
    asPlayer.setEnv = {{"HOME", home.string()}};
    asPlayer.asNobody = true;
    const SimRun first = RunSim(app.path(), "3100 tap x\n3300 tap v\n", {}, asPlayer);
    EXPECT_EQ(first.exitCode, 0) << first.Text();
    EXPECT_EQ(first.Lines("save"), std::vector<std::string>{"3300 save " + records + " ok"});
    EXPECT_EQ(Names(app.data()), content) << "nothing, not even the lock, in the data folder";
    EXPECT_EQ(Names(home / ".local/share/lumo-korvanthe"),
              (std::vector<std::string>{".korvanthe.lock", "savedata.dat"}));
    struct stat st;
    ASSERT_EQ(stat((home / ".local/share/lumo-korvanthe").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u) << "the records are the player's own";

    // The next run reads them from there and writes them back.
    WriteBytes(app.path() / records, SaveFileText(Played(), [] { return 'Q'; }));
    const SimRun second = RunSim(app.path(), "3100 tap x\n3300 tap v\n", {}, asPlayer);
    EXPECT_EQ(second.exitCode, 0) << second.Text();
    EXPECT_EQ(second.Lines("load-save"),
              std::vector<std::string>{"0 load-save " + records + " 25"});
    SongData saved = DefaultSongs();
    EXPECT_EQ(ReadSaveText(ReadBytes(app.path() / records), saved).linesTaken, 25);
    ExpectSameRecords(saved, Played());
    chmod(app.data().c_str(), 0755);
}

TEST(SaveData, AKillInTheMiddleOfASaveLeavesTheOldOrTheNewFileWhole) {
    const TempFolder folder("kill");
    const SongData defaults = DefaultSongs();
    const SongData states[] = {KillTestState(defaults, 0), KillTestState(defaults, 1)};
    const fs::path save = folder.path() / "savedata.dat";
    std::mt19937 random(20240611);
    int found[2] = {0, 0}, leftovers = 0;
    constexpr int kKills = 60;
    for (int i = 0; i < kKills; ++i) {
        RunningChild helper({SAVE_LOOP_HELPER, folder.path().string()});
        ASSERT_FALSE(helper.ReadOutput(1).empty()) << "the helper did not start";
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(random)));
        helper.Kill(SIGKILL);
        ASSERT_EQ(helper.Wait().signal, SIGKILL) << "the helper stopped by itself";

        SongData read = defaults;
        const SaveReading r = ReadSaveText(ReadBytes(save), read);
        ASSERT_FALSE(r.stoppedByError) << "kill " << i << " left a broken file";
        ASSERT_EQ(r.linesTaken, 25);
        const int which = SameRecords(read, states[0]) ? 0 : SameRecords(read, states[1]) ? 1 : -1;
        ASSERT_NE(which, -1) << "kill " << i << " left a file of neither state";
        ++found[which];
        for (const std::string& name : Names(folder.path())) {
            if (name == "savedata.dat") continue;
            EXPECT_TRUE(name.starts_with("savedata.dat.tmp-")) << name;
            ++leftovers;
        }
    }
    std::printf("kills: %d left the first state, %d the second; %d temporary files left\n",
                found[0], found[1], leftovers);

    // The game's next save clears what the kills left.
    std::ostringstream transcript;
    TestPlatform p(TestOptions(), transcript);
    Game g(p);
    g.SaveDir = folder.path().string() + "/";
    g.songs = states[0];
    EXPECT_TRUE(SaveSaveData(g));
    EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"savedata.dat"});
}

}  // namespace
}  // namespace korv::test
