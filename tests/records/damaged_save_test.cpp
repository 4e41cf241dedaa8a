// A save file that the game cannot read to its end: the whole file is kept
// under the next free name before a new save replaces it, never over an
// earlier copy nor in place of something else; when no copy can be made the
// file is not saved over. Control characters read from a damaged file are not
// written back.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/main_flow.h"
#include "game_run.h"
#include "save_format/save_file_format.h"
#include "saves.h"
#include "support/app_folder.h"
#include "support/sim_run.h"

namespace korv::test {
namespace {

namespace fs = std::filesystem;

// The second ranking line is damaged: the records after it still stand in
// the file, though the game reads none of them.
std::string DamagedSave() {
    return SaveOfPlainLines({"  30000LUMTRO", "xxxxxxx", "  20000KORTRO", "  15000VANTRO",
                             "  10000THETRO", "  99999B100Y"});
}

// Readable lines with a ranking course far longer than the game writes: more
// than the reader takes in, but the player's all the same.
std::string HugeSave() {
    return SaveOfPlainLines(
        {"  30000LUM" + std::string(kMaxSaveFileBytes / 2, 'T'), "  25000O..TRO"});
}

// What stands beside the save before the run: a file with these bytes, or a
// folder, or a link to a file elsewhere.
struct Beside {
    const char* name;
    enum { File, Folder, Link } kind;
    const char* bytes = "an earlier copy";
};

TEST(DamagedSave, IsKeptWholeUnderTheNextFreeNameBeforeTheNewSave) {
    const struct {
        const char* name;
        bool huge;  // too large to read: moved aside rather than copied
        std::vector<Beside> beside;
        const char* copy;
    } cases[] = {
        {"no earlier copy", false, {}, "savedata.dat.damaged"},
        {"a folder in the copy's place",
         false,
         {{"savedata.dat.damaged", Beside::Folder}},
         "savedata.dat.damaged.1"},
        {"a copy of an earlier day",
         false,
         {{"savedata.dat.damaged", Beside::File}},
         "savedata.dat.damaged.1"},
        {"two earlier copies",
         false,
         {{"savedata.dat.damaged", Beside::File}, {"savedata.dat.damaged.1", Beside::File, "b"}},
         "savedata.dat.damaged.2"},
        {"a link in the copy's place",
         false,
         {{"savedata.dat.damaged", Beside::Link}},
         "savedata.dat.damaged.1"},
        {"too large to read, no earlier copy", true, {}, "savedata.dat.damaged"},
        {"too large to read, a copy of an earlier day",
         true,
         {{"savedata.dat.damaged", Beside::File}},
         "savedata.dat.damaged.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AppFolder app;
        const fs::path victim = app.path() / "victim";
        WriteBytes(victim, "not the game's");
        for (const Beside& b : c.beside) {
            const fs::path at = app.data() / b.name;
            if (b.kind == Beside::File) WriteBytes(at, b.bytes);
            if (b.kind == Beside::Folder) fs::create_directory(at);
            if (b.kind == Beside::Link) fs::create_symlink(victim, at);
        }
        const std::string damaged = c.huge ? HugeSave() : DamagedSave();
        WriteBytes(SavePath(app.path()), damaged);

        testing::internal::CaptureStderr();
        const GameRun run = RunInGame(app.path(), {}, [](Game& g) { ExitItem(g); });
        const std::string said = testing::internal::GetCapturedStderr();

        const std::string copy = std::string("data/") + c.copy;
        EXPECT_TRUE(run.Has(std::string("0 load-save data/savedata.dat ") + (c.huge ? "0" : "1")))
            << run.Text();
        EXPECT_EQ(run.Events("keep-damaged-save"),
                  std::vector<std::string>{"keep-damaged-save data/savedata.dat " + copy});
        EXPECT_EQ(run.Events("save"), std::vector<std::string>{"save data/savedata.dat ok"});
        EXPECT_EQ(ReadBytes(app.path() / copy), damaged);
        EXPECT_EQ(ReadSave(app.path()).Songs[0].HiScore, 0) << "the new save holds what was read";
        for (const Beside& b : c.beside) {
            const fs::path at = app.data() / b.name;
            switch (b.kind) {
                case Beside::File:
                    EXPECT_EQ(ReadBytes(at), b.bytes) << b.name;
                    break;
                case Beside::Folder:
                    EXPECT_TRUE(fs::is_directory(at)) << b.name;
                    break;
                case Beside::Link:
                    EXPECT_TRUE(fs::is_symlink(at)) << b.name;
                    break;
            }
        }
        EXPECT_EQ(ReadBytes(victim), "not the game's");
        const std::string path = SavePath(app.path()).string();
        const std::string why =
            c.huge ? "cannot be read (larger than " + std::to_string(kMaxSaveFileBytes) + " bytes)"
                   : "the game stops reading at line 2";
        EXPECT_EQ(said, "korvanthe: " + path + ": " + why + "; the whole file is kept as " +
                            (app.path() / copy).string() + "\n");
    }
}

TEST(DamagedSave, ASaveThatReadsToItsEndIsNotCopied) {
    const AppFolder app;
    WriteBytes(SavePath(app.path()), DamagedSave());
    RunInGame(app.path(), {}, [](Game& g) { ExitItem(g); });
    testing::internal::CaptureStderr();
    const GameRun again = RunInGame(app.path(), {}, [](Game& g) { ExitItem(g); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(again.Lines("keep-damaged-save").empty());
    EXPECT_EQ(ReadBytes(app.data() / "savedata.dat.damaged"), DamagedSave());
    EXPECT_FALSE(fs::exists(app.data() / "savedata.dat.damaged.1"));
}

TEST(DamagedSave, WithoutACopyItIsNotSavedOver) {
    const AppFolder app;
    // A damaged save larger than a file-size limit (a quota) that the new,
    // shorter save stays under: its copy cannot be written, the save could.
    const std::string damaged =
        SaveOfPlainLines({"  30000LUMTRO", "xxxxxxx", "  20000KOR" + std::string(800, 'T')});
    ASSERT_GT(damaged.size(), 1500u);
    const fs::path save = SavePath(app.path());
    WriteBytes(save, damaged);
    const std::vector<std::string> names = Names(app.data());
    ChildOptions limited;
    limited.fileSizeLimit = 1500;
    limited.ignoreFileSizeSignal = false;
    const SimRun run =
        RunSim(app.path(), "3100 tap x\n3300 tap v\n", {"--until", "10000"}, limited);
    EXPECT_EQ(run.signal, 0) << "the game was killed";
    EXPECT_EQ(run.exitCode, 1) << run.Text();
    const std::string reason = "damaged, and no copy of it can be made (cannot write " +
                               save.string() + ".damaged: " + std::strerror(EFBIG) +
                               "); it is kept as it is";
    EXPECT_EQ(run.Lines("save"),
              std::vector<std::string>{"3300 save data/savedata.dat fail " + reason});
    EXPECT_EQ(run.Lines("msgbox"),
              std::vector<std::string>{
                  "3300 msgbox Lumo Korvanthe Q.D.R.|セーブデータを保存できませんでした。\\r" +
                  save.string() + ": " + reason});
    EXPECT_EQ(ReadBytes(save), damaged);
    std::vector<std::string> after = Names(app.data());
    std::erase(after, ".korvanthe.lock");
    EXPECT_EQ(after, names) << "no copy or temporary file stays";
}

TEST(DamagedSave, ControlCharactersReadFromItAreWrittenBackAsQuestionMarks) {
    const AppFolder app;
    const SongData defaults = DefaultSongs();
    std::vector<std::string> plain = {"  30000L\x01M\rSCB\nTOU\x7F", "  25000\tB\x1BSCB"};
    for (int k = 2; k < kRankingPlaces; ++k) plain.push_back(PlainRankingLine(defaults.Ranking[k]));
    for (int k = 0; k < kBuiltInSongs; ++k)
        plain.push_back(PlainRecordLine(defaults.Songs[k], 'Q'));
    WriteBytes(SavePath(app.path()), SaveOfPlainLines(plain));
    const GameRun run = RunInGame(app.path(), {}, [](Game& g) { ExitItem(g); });
    EXPECT_TRUE(run.Has("0 load-save data/savedata.dat 25")) << run.Text();
    EXPECT_TRUE(run.Lines("keep-damaged-save").empty());

    const std::string saved = ReadBytes(SavePath(app.path()));
    const std::vector<std::string_view> lines = SplitSaveLines(saved);
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(DecodeLine(lines[0], SaveLineKey(0)), "  30000L?M?SCB?TOU?");
    EXPECT_EQ(DecodeLine(lines[1], SaveLineKey(1)), "  25000?B?SCB");
    for (int i = 0; i < 25; ++i)
        for (char ch : DecodeLine(lines[i], SaveLineKey(i)))
            EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << "line " << i + 1;
}

}  // namespace
}  // namespace korv::test
