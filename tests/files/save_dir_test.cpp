// Where the records go: the data folder when the player may write it, else
// the player's XDG data folder, made private when it is made.
#include "files/save_dir.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "support/child_process.h"
#include "support/temp_folder.h"

namespace korv {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

// Runs SaveDirFor in a child process as the player, on root/data/ made
// read-only unless dataWritable: the superuser may write any folder, so a
// root test run becomes nobody there, on a tree handed to nobody first.
// Returns the chosen folder.
std::string ChooseAsPlayer(const fs::path& root, const UserDataHome& env, bool dataWritable,
                           bool sharedData = false, mode_t dataMode = 0, bool dataForeign = false) {
    if (geteuid() == 0)
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (lchown(entry.path().c_str(), kNobody, kNobody) != 0) return "chown failed";
    if (geteuid() == 0 && chown(root.c_str(), kNobody, kNobody) != 0) return "chown failed";
    const std::string dataDir = (root / "data").string() + "/";
    if (dataForeign && chown(dataDir.c_str(), 0, 0) != 0) return "chown failed";
    chmod(dataDir.c_str(), dataMode ? dataMode : dataWritable ? 0755 : 0555);
    test::ChildOptions asPlayer;
    asPlayer.asNobody = true;
    const test::ChildRun run =
        test::RunInChild([&] { return SaveDirFor(dataDir, sharedData, env); }, asPlayer);
    if (run.exitCode != 0) return "the child failed: " + run.err;
    return run.out;
}

// Only the superuser can give a folder to another user; a case that needs
// one is said to be skipped.
bool SkippedWithoutTheSuperuser(const char* name) {
    if (geteuid() == 0) return false;
    std::printf("skipped without the superuser: %s\n", name);
    return true;
}

mode_t ModeOf(const fs::path& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(SaveDirFor, TheDataFolderWhenWritableElseThePlayersDataFolder) {
    // Names relative to the temporary root; "" for an unset variable.
    const struct {
        const char* name;
        bool dataWritable;
        bool shared;  // an installed game's data folder
        std::string xdgDataHome, home;
        const char* expected;  // "@data" for the data folder
        const char* made;      // the folder made with mode 0700, or nullptr
    } cases[] = {
        {"writable data folder", true, false, "@/xdg", "@/home", "@data", nullptr},
        {"read-only, XDG_DATA_HOME set", false, false, "@/xdg", "@/home", "@/xdg/lumo-korvanthe/",
         "xdg/lumo-korvanthe"},
        {"read-only, XDG_DATA_HOME with a trailing slash", false, false, "@/xdg/", "@/home",
         "@/xdg/lumo-korvanthe/", "xdg/lumo-korvanthe"},
        {"read-only, XDG_DATA_HOME missing on the way", false, false, "@/new/share", "",
         "@/new/share/lumo-korvanthe/", "new/share/lumo-korvanthe"},
        {"read-only, XDG_DATA_HOME unset", false, false, "", "@/home",
         "@/home/.local/share/lumo-korvanthe/", "home/.local/share/lumo-korvanthe"},
        {"read-only, XDG_DATA_HOME relative is ignored", false, false, "relative/share", "@/home",
         "@/home/.local/share/lumo-korvanthe/", "home/.local/share/lumo-korvanthe"},
        {"read-only, no usable home at all", false, false, "relative", "", "@data", nullptr},
        // The superuser may write an installed game's folder; the records
        // still go to the player's own.
        {"an installed game's writable data folder", true, true, "@/xdg", "@/home",
         "@/xdg/lumo-korvanthe/", "xdg/lumo-korvanthe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempFolder root("savedir");
        const std::string at = root.path().string();
        auto place = [&](const std::string& v) {
            return v.rfind('@', 0) == 0 ? at + v.substr(1) : v;
        };
        fs::create_directories(root.path() / "data");
        fs::create_directories(root.path() / "xdg");
        fs::create_directories(root.path() / "home");
        const std::string dataDir = at + "/data/";
        const std::string chosen = ChooseAsPlayer(
            root.path(), {place(c.xdgDataHome), place(c.home)}, c.dataWritable, c.shared);
        EXPECT_EQ(chosen, c.expected == std::string("@data") ? dataDir : place(c.expected));
        if (c.made) {
            EXPECT_EQ(ModeOf(root.path() / c.made), 0700u);
            EXPECT_TRUE(fs::is_empty(root.path() / c.made)) << "only the folder is made";
        }
        EXPECT_FALSE(fs::exists(root.path() / "xdg/lumo-korvanthe") && !c.made)
            << "nothing is made when the data folder serves";
    }
}

// A data folder that the player may write but that others may change too
// does not keep the records: they go to the player's own folder.
TEST(SaveDirFor, AWritableDataFolderThatIsNotThePlayersOwnGivesWay) {
    const struct {
        const char* name;
        mode_t mode;
        bool foreign;  // another user's
        bool kept;     // the data folder keeps the records
    } cases[] = {
        {"the player's own", 0755, false, true},
        {"writable by the player's group too", 0775, false, true},
        {"writable by every user", 0777, false, false},
        {"writable by every user, sticky", 01777, false, false},
        {"another user's, writable by every user", 0777, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.foreign && SkippedWithoutTheSuperuser(c.name)) continue;
        const test::TempFolder root("savedir");
        fs::create_directories(root.path() / "data");
        fs::create_directories(root.path() / "xdg");
        const std::string at = root.path().string();
        const std::string chosen =
            ChooseAsPlayer(root.path(), {at + "/xdg", ""}, true, false, c.mode, c.foreign);
        EXPECT_EQ(chosen, c.kept ? at + "/data/" : at + "/xdg/lumo-korvanthe/");
    }
}

TEST(RecordsFolderProblem, ARecordsFolderMustBeThePlayersOwnAndClosedToOthers) {
    const struct {
        const char* name;
        mode_t mode;
        bool foreign;
        const char* problem;
    } cases[] = {
        {"private", 0700, false, ""},
        {"readable by all", 0755, false, ""},
        // umask 002 gives every folder to the player's own group.
        {"writable by the group", 0770, false, ""},
        {"writable by every user", 0777, false, "other users may write in it (mode 0777)"},
        {"writable by every user, sticky", 01777, false, "other users may write in it (mode 1777)"},
        {"writable by others only", 0702, false, "other users may write in it (mode 0702)"},
        {"another user's, private", 0700, true, "it belongs to another user"},
        {"another user's, open", 0777, true, "it belongs to another user"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.foreign && SkippedWithoutTheSuperuser(c.name)) continue;
        const test::TempFolder root("records");
        const fs::path folder = root.path() / "lumo-korvanthe";
        fs::create_directory(folder);
        if (c.foreign) {
            ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
        }
        chmod(folder.c_str(), c.mode);
        EXPECT_EQ(RecordsFolderProblem(folder.string() + "/"), c.problem);
    }
    // A folder that is not there is the lock's to report.
    const test::TempFolder root("records");
    EXPECT_EQ(RecordsFolderProblem((root.path() / "missing").string() + "/"), "");
}

TEST(SaveDirFor, AnExistingFolderKeepsItsMode) {
    const test::TempFolder root("savedir");
    fs::create_directories(root.path() / "data");
    fs::create_directories(root.path() / "xdg/lumo-korvanthe");
    chmod((root.path() / "xdg/lumo-korvanthe").c_str(), 0750);
    const std::string at = root.path().string();
    EXPECT_EQ(ChooseAsPlayer(root.path(), {at + "/xdg", ""}, false), at + "/xdg/lumo-korvanthe/");
    EXPECT_EQ(ModeOf(root.path() / "xdg/lumo-korvanthe"), 0750u);
}

TEST(SaveDirFor, AFolderThatCannotBeMadeIsStillNamedForTheSaveToReport) {
    const test::TempFolder root("savedir");
    fs::create_directories(root.path() / "data");
    // A plain file where a folder should be: no one can make a folder under it.
    test::WriteBytes(root.path() / "blocked", "");
    const std::string at = root.path().string();
    EXPECT_EQ(ChooseAsPlayer(root.path(), {at + "/blocked/share", ""}, false),
              at + "/blocked/share/lumo-korvanthe/");
    EXPECT_FALSE(fs::exists(root.path() / "blocked/share"));
}

// A HOME that names no folder gives way to the account's home folder, as an
// unset one does; a good one is taken as it is.
TEST(UserDataHomeFromEnvironment, AHomeThatIsNoAbsolutePathGivesWayToTheAccounts) {
    const char* saved = std::getenv("HOME");
    const std::string before = saved ? saved : "";
    const passwd* account = getpwuid(getuid());
    ASSERT_NE(account, nullptr);
    const std::string accountHome = account->pw_dir;
    const std::pair<const char*, std::string> cases[] = {
        {"/home/player", "/home/player"},
        {"", accountHome},
        {"relative/home", accountHome},
        {nullptr, accountHome},
    };
    for (const auto& [home, expected] : cases) {
        SCOPED_TRACE(home ? home : "(unset)");
        if (home)
            setenv("HOME", home, 1);
        else
            unsetenv("HOME");
        EXPECT_EQ(UserDataHomeFromEnvironment().home, expected);
    }
    if (saved)
        setenv("HOME", before.c_str(), 1);
    else
        unsetenv("HOME");
}

}  // namespace
}  // namespace korv
