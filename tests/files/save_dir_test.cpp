// Where the records go: the data folder when the player may write it, else
// the player's XDG data folder, made private when it is made.
#include "files/save_dir.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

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
                           bool sharedData = false) {
    if (geteuid() == 0)
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (lchown(entry.path().c_str(), kNobody, kNobody) != 0) return "chown failed";
    if (geteuid() == 0 && chown(root.c_str(), kNobody, kNobody) != 0) return "chown failed";
    const std::string dataDir = (root / "data").string() + "/";
    chmod(dataDir.c_str(), dataWritable ? 0755 : 0555);
    test::ChildOptions asPlayer;
    asPlayer.asNobody = true;
    const test::ChildRun run =
        test::RunInChild([&] { return SaveDirFor(dataDir, sharedData, env); }, asPlayer);
    if (run.exitCode != 0) return "the child failed: " + run.err;
    return run.out;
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
