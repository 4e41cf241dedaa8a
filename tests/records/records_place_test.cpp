// Odd things in the records' place: a save that is a symbolic link, a lock
// file that cannot be taken, a records folder that is not the player's, and a
// read-only data folder that holds the player's save.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

// User id that lchown and chown hand files to, so they belong to a user other than the test's;
// giving a file away needs the superuser, hence the geteuid checks around its uses.
constexpr uid_t kNobody = 65534;
// Input script for RunSim, one timed tap per line; the save is expected at 3300, the time of the
// second tap, so these two taps lead the simulated game to its exit.
constexpr const char* kToExit = "3100 tap x\n3300 tap v\n";

// Starts from the default songs so that fields the file does not hold keep their defaults, then
// lays the file's records over them; the reading's result is dropped, and callers compare only the
// records.
SongData ReadSaveAt(const fs::path& file) {
    SongData d = DefaultSongs();
    ReadSaveText(ReadBytes(file), d);
    return d;
}

// Collects names containing .tmp-, the marker of a half-written save, so an empty result shows
// that a save left nothing behind in that folder.
std::vector<std::string> TemporariesIn(const fs::path& folder) {
    std::vector<std::string> found;
    for (const std::string& name : Names(folder))
        if (name.find(".tmp-") != std::string::npos) found.push_back(name);
    return found;
}

TEST(RecordsPlace, ALinkedSaveIsWrittenThroughItsLinkWhichStays) {
    // Each case turns the save path into a link, optionally adds a second link on the way, and
    // names the file at the end of the chain; with targetThere false the chain dangles and the
    // save must create the target.
    const struct {
        const char* name;
        std::string link;    // what data/savedata.dat points to; @ is the app folder
        const char* second;  // a link on the way, relative to the app folder, or nullptr
        const char* target;  // the file that holds the records, relative to the app folder
        bool targetThere;
    } cases[] = {
        {"a link to another folder", "@/elsewhere/records.dat", nullptr, "elsewhere/records.dat",
         true},
        {"a relative link", "../elsewhere/records.dat", nullptr, "elsewhere/records.dat", true},
        {"a link to a link", "../elsewhere/link.dat", "elsewhere/link.dat", "elsewhere/records.dat",
         true},
        {"a link to a file not made yet", "../elsewhere/records.dat", nullptr,
         "elsewhere/records.dat", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AppFolder app;
        fs::create_directory(app.path() / "elsewhere");
        const fs::path target = app.path() / c.target;
        // The target starts with played records and mode 0600, so the checks below can see that
        // the save rewrote this file through the link and kept its mode.
        if (c.targetThere) {
            WriteBytes(target, SaveFileText(Played(), [] { return 'Q'; }));
            chmod(target.c_str(), 0600);
        }
        std::string link = c.link;
        // The @ prefix becomes the app folder's absolute path, so the first case makes an absolute
        // link and the rest relative ones; for example @/elsewhere/records.dat becomes
        // <app>/elsewhere/records.dat.
        if (link.starts_with("@")) link = app.path().string() + link.substr(1);
        fs::create_symlink(link, SavePath(app.path()));
        // Only the link-to-a-link case: elsewhere/link.dat points on to records.dat beside it, so
        // the save passes two links before reaching the file.
        if (c.second) fs::create_symlink("records.dat", app.path() / c.second);

        GameRunOptions o;
        // One changed high score marks what this run must write, set apart from both Played and
        // the defaults.
        o.prepare = [](Game& g) { g.songs.Songs[3].HiScore = 4242; };
        const GameRun run = RunInGame(app.path(), o, [](Game& g) { ExitItem(g); });
        EXPECT_EQ(run.Events("save"), std::vector<std::string>{"save data/savedata.dat ok"})
            << run.Text();
        EXPECT_TRUE(run.Events("msgbox").empty());
        // ASSERT rather than EXPECT, because the check of the link's target on the next line means
        // nothing once the link itself is gone.
        ASSERT_TRUE(fs::is_symlink(SavePath(app.path()))) << "the link was replaced";
        EXPECT_EQ(fs::read_symlink(SavePath(app.path())), link);
        // With no target there was nothing to load, so the written file must hold the defaults
        // plus the one changed score.
        SongData expected = c.targetThere ? Played() : DefaultSongs();
        expected.Songs[3].HiScore = 4242;
        ExpectSameRecords(ReadSaveAt(target), expected);
        if (c.targetThere) {
            struct stat st;
            ASSERT_EQ(stat(target.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0600u) << "the target keeps its permissions";
        }
        EXPECT_TRUE(TemporariesIn(app.data()).empty());
        EXPECT_TRUE(TemporariesIn(app.path() / "elsewhere").empty());
    }
}

TEST(RecordsPlace, ALinkOfAnotherUsersIsNotFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "only the superuser can give a link to another user";
    const AppFolder app;
    const fs::path victim = app.path() / "victim";
    WriteBytes(victim, "not the game's");
    fs::create_symlink(victim, SavePath(app.path()));
    // lchown changes the link itself and not the victim it points to, so only the link belongs to
    // the other user.
    ASSERT_EQ(lchown(SavePath(app.path()).c_str(), kNobody, kNobody), 0);
    const GameRun run = RunInGame(app.path(), {}, [](Game& g) { ExitItem(g); });
    const std::string reason = "a symbolic link that belongs to another user";
    EXPECT_EQ(run.Events("save"), std::vector<std::string>{"save data/savedata.dat fail " + reason})
        << run.Text();
    // The victim's bytes are unchanged, so the save did not write through the foreign link.
    EXPECT_EQ(ReadBytes(victim), "not the game's");
    EXPECT_TRUE(fs::is_symlink(SavePath(app.path())));
}

// How each case of the next test spoils the lock path; NoFolder instead makes the folder that
// would hold the lock impossible to create.
enum class LockPlace { Link, DanglingLink, Folder, Fifo, NoFolder };

TEST(RecordsPlace, ALockThatCannotBeTakenKeepsTheGameFromStarting) {
    using enum LockPlace;
    const struct {
        const char* name;
        LockPlace kind;
        const char* lock;  // relative to the app folder
        const char* reason;
    } cases[] = {
        {"a link to a file", Link, "data/.korvanthe.lock",
         "a symbolic link, which the game does not follow"},
        {"a link to nothing", DanglingLink, "data/.korvanthe.lock",
         "a symbolic link, which the game does not follow"},
        {"a folder", Folder, "data/.korvanthe.lock", "Is a directory"},
        {"a named pipe", Fifo, "data/.korvanthe.lock", "not a regular file"},
        // The data folder is read-only, and a file stands where the player's
        // records folder would be made.
        {"no records folder to be had", NoFolder, "blocked/share/lumo-korvanthe/.korvanthe.lock",
         "Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AppFolder app;
        WriteSave(app.path(), Played());
        const std::string old = ReadBytes(SavePath(app.path()));
        const fs::path lock = app.data() / ".korvanthe.lock";
        const fs::path elsewhere = app.path() / "elsewhere";
        // A plain file named blocked sits where XDG_DATA_HOME's parent would be a folder, so
        // blocked/share can never be created; this matters in the NoFolder case, where the
        // read-only data folder sends the game to XDG_DATA_HOME.
        WriteBytes(app.path() / "blocked", "");
        switch (c.kind) {
            case Link:
                // The link points to an existing empty file; the check at the end shows the game
                // wrote nothing into it.
                WriteBytes(elsewhere, "");
                fs::create_symlink(elsewhere, lock);
                break;
            case DanglingLink:
                // The link points to nothing; the check at the end shows the game did not create
                // its target.
                fs::create_symlink(elsewhere, lock);
                break;
            case Folder:
                fs::create_directory(lock);
                break;
            case Fifo:
                ASSERT_EQ(mkfifo(lock.c_str(), 0644), 0);
                break;
            case NoFolder:
                // The app folder stays reachable while the data folder becomes read-only, so the
                // lock cannot go into data and the game must look under XDG_DATA_HOME.
                chmod(app.path().c_str(), 0755);
                chmod(app.data().c_str(), 0555);
                break;
        }
        ChildOptions child;
        child.setEnv = {{"XDG_DATA_HOME", (app.path() / "blocked" / "share").string()}};
        // Only NoFolder runs as another user, because the superuser would still be able to write
        // the read-only data folder.
        child.asNobody = c.kind == NoFolder;
        const SimRun run = RunSim(app.path(), kToExit, {"--until", "10000"}, child);
        chmod(app.data().c_str(), 0755);
        EXPECT_EQ(run.exitCode, 1) << run.Text();
        EXPECT_EQ(
            run.Lines("msgbox"),
            std::vector<std::string>{
                "0 msgbox Lumo Korvanthe Q.D.R.|ロックファイルを使えないため、起動できません。\\r" +
                (app.path() / c.lock).string() + ": " + c.reason})
            << run.Text();
        // The lock is taken before anything else, so the game stops without reading or writing the
        // save, and the save's bytes stay as they were.
        EXPECT_TRUE(run.Lines("load-save").empty()) << "nothing is read";
        EXPECT_TRUE(run.Lines("save").empty()) << "nothing is written";
        EXPECT_EQ(ReadBytes(SavePath(app.path())), old);
        if (c.kind == Link) {
            EXPECT_EQ(ReadBytes(elsewhere), "");
        }
        if (c.kind == DanglingLink) {
            EXPECT_FALSE(fs::exists(elsewhere));
        }
    }
}

TEST(RecordsPlace, ASecondCopyEndsSilentlyOnScreenAndSaysWhyOnStandardError) {
    const AppFolder app;
    const fs::path lock = app.data() / ".korvanthe.lock";
    // The test takes the exclusive lock itself, without waiting, as a running copy of the game
    // would, so the simulated run finds it already held.
    const int fd = open(lock.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    const SimRun run = RunSim(app.path(), "", {"--until", "10000"});
    // Closing the descriptor releases the flock once the run is over.
    close(fd);
    // A second copy is not a failure: it exits with status 0 and shows nothing on screen, and the
    // reason goes only to standard error.
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.lines, std::vector<std::string>{"0 exit 0"}) << "no caption, no drawing";
    EXPECT_EQ(run.err, "korvanthe: another copy of the game is running on the records in " +
                           app.data().string() + "; this one ends\n");
}

// The records folder of the XDG convention (the data folder is read-only),
// made before the game by someone: the game plays only in a folder that is
// the player's own and that no other user may write.
TEST(RecordsPlace, ARecordsFolderThatIsNotThePlayersOwnIsRefused) {
    const struct {
        const char* name;
        bool theTests;  // made by the test's user, another than the player's
        mode_t mode;
        bool lockHeld;       // its maker holds the lock
        const char* reason;  // nullptr: the game plays
    } cases[] = {
        {"made by another user, who holds its lock", true, 0777, true,
         "it belongs to another user"},
        {"made by another user, private", true, 0700, false, "it belongs to another user"},
        {"open to every user", false, 0777, false, "other users may write in it (mode 0777)"},
        {"open to every user, sticky", false, 01777, false,
         "other users may write in it (mode 1777)"},
        // A group of the player's own, as umask 002 makes every folder.
        {"writable by the player's group", false, 0770, false, nullptr},
        {"the player's own", false, 0700, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases whose folder must belong to another user need chown, so without the superuser they
        // are announced on standard output and skipped while the other cases still run.
        if (c.theTests && geteuid() != 0) {
            std::printf("skipped without the superuser: %s\n", c.name);
            continue;
        }
        const AppFolder app;
        // The data folder becomes read-only, so the game must keep its records in
        // XDG_DATA_HOME/lumo-korvanthe, the folder this test prepares.
        chmod(app.path().c_str(), 0755);
        chmod(app.data().c_str(), 0555);
        const fs::path folder = app.path() / "shared" / "lumo-korvanthe";
        fs::create_directories(folder);
        chmod((app.path() / "shared").c_str(), 01777);
        // Run as superuser, the test's folders belong to root, so the cases meant to be the
        // player's own are handed to kNobody, matching child.asNobody below.
        if (!c.theTests && geteuid() == 0) {
            ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
        }
        // The mode is set after the owner so that each case gets exactly its own mode bits, sticky
        // bit included.
        chmod(folder.c_str(), c.mode);
        int fd = -1;
        // Only the first case: the folder's maker holds its lock while the player's game runs.
        if (c.lockHeld) {
            fd = open((folder / ".korvanthe.lock").c_str(), O_RDWR | O_CREAT, 0644);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
        }
        ChildOptions child;
        child.setEnv = {{"XDG_DATA_HOME", (app.path() / "shared").string()}};
        child.asNobody = true;
        const SimRun run = RunSim(app.path(), kToExit, {"--until", "10000"}, child);
        if (fd >= 0) close(fd);
        chmod(app.data().c_str(), 0755);
        // An accepted folder lets the game play and save into it at 3300, the time of the exit
        // tap.
        if (!c.reason) {
            EXPECT_EQ(run.exitCode, 0) << run.Text() << run.err;
            EXPECT_EQ(run.Lines("save"),
                      std::vector<std::string>{"3300 save shared/lumo-korvanthe/savedata.dat ok"});
            continue;
        }
        EXPECT_EQ(run.exitCode, 1) << run.Text();
        EXPECT_EQ(
            run.Lines("msgbox"),
            std::vector<std::string>{"0 msgbox Lumo Korvanthe "
                                     "Q.D.R.|記録のフォルダが安全でないため、起動できません。\\r" +
                                     folder.string() + ": " + c.reason})
            << run.Text();
        EXPECT_TRUE(run.Lines("load-save").empty());
        EXPECT_TRUE(run.Lines("save").empty());
        // A refused folder ends the game before any save is created in it.
        EXPECT_FALSE(fs::exists(folder / "savedata.dat"));
    }
}

TEST(RecordsPlace, AReadOnlyDataFolderLendsItsSaveUntilThePlayersOwnHoldsOne) {
    const AppFolder app;
    // The data folder's own save is kept as bytes so the test can show later that the game never
    // rewrites it.
    WriteSave(app.path(), Played());
    const std::string lent = ReadBytes(SavePath(app.path()));
    const fs::path home = app.path() / "home";
    fs::create_directories(home);
    chmod(app.path().c_str(), 0755);
    chmod(app.data().c_str(), 0555);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(home.c_str(), kNobody, kNobody), 0);
    }
    const fs::path own = home / ".local/share/lumo-korvanthe/savedata.dat";
    ChildOptions asPlayer;
    // With XDG_DATA_HOME unset the records folder comes from HOME, which gives
    // home/.local/share/lumo-korvanthe as the save lines show.
    asPlayer.unsetEnv = {"XDG_DATA_HOME"};
    asPlayer.setEnv = {{"HOME", home.string()}};
    asPlayer.asNobody = true;
    const SimRun first = RunSim(app.path(), kToExit, {}, asPlayer);
    EXPECT_EQ(first.exitCode, 0) << first.Text();
    // With no save of the player's own yet, the first run reads all 25 lines of the data folder's
    // save and then writes them to the player's folder.
    EXPECT_EQ(first.Lines("load-save"),
              std::vector<std::string>{"0 load-save data/savedata.dat 25"});
    EXPECT_EQ(
        first.Lines("save"),
        std::vector<std::string>{"3300 save home/.local/share/lumo-korvanthe/savedata.dat ok"});
    ExpectSameRecords(ReadSaveAt(own), Played());
    EXPECT_EQ(ReadBytes(SavePath(app.path())), lent) << "the lent save stays where it is";

    // From now on the player's own save is read, whatever the data folder holds.
    chmod(app.data().c_str(), 0755);
    // The data folder is briefly opened so that its save can be replaced by defaults; the second
    // run must ignore them.
    WriteSave(app.path(), DefaultSongs());
    chmod(app.data().c_str(), 0555);
    // The second run reads the player's own save, and the records stay Played although the data
    // folder now holds defaults.
    const SimRun second = RunSim(app.path(), kToExit, {}, asPlayer);
    EXPECT_EQ(
        second.Lines("load-save"),
        std::vector<std::string>{"0 load-save home/.local/share/lumo-korvanthe/savedata.dat 25"});
    ExpectSameRecords(ReadSaveAt(own), Played());
    chmod(app.data().c_str(), 0755);
}

}  // namespace
}  // namespace korv::test
