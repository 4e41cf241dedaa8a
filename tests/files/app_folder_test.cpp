// Which folder holds the game's data/ and wav/ for an executable: its own in a
// build tree or a portable copy, the shared content folder of an installed
// game, wherever it was installed.
#include <gtest/gtest.h>

#include <filesystem>

#include "files/executable_dir.h"
#include "support/temp_folder.h"

namespace korv {
namespace {

namespace fs = std::filesystem;

// Each case builds its folders in a fresh temporary root, then asks AppFolderFor twice, once with
// the executable's folder as given and once with a trailing slash added.
TEST(AppFolderFor, PrefersDataBesideTheProgramThenTheInstalledContent) {
    // The `file` member defaults to null; only the last case sets it, putting a plain file named
    // data where bin/data would be, which must not count as the data folder.
    const struct {
        const char* name;
        std::vector<const char*> folders;  // made under the temporary root
        const char* exeDir;
        const char* expected;
        const char* file = nullptr;  // a plain file made under the root
    } cases[] = {
        {"a build tree", {"bin/data"}, "bin", "bin"},
        {"an installed game",
         {"usr/games", "usr/share/games/lumo-korvanthe/data"},
         "usr/games",
         "usr/share/games/lumo-korvanthe"},
        {"a portable copy inside an installed tree wins",
         {"usr/games/data", "usr/share/games/lumo-korvanthe/data"},
         "usr/games",
         "usr/games"},
        {"the content folder counts without its data/",
         {"usr/games", "usr/share/games/lumo-korvanthe"},
         "usr/games",
         "usr/share/games/lumo-korvanthe"},
        {"neither: the program's folder, where files are then missing",
         {"opt/game"},
         "opt/game",
         "opt/game"},
        {"a file named data is no folder", {"bin"}, "bin", "bin", "bin/data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempFolder root("appdir");
        for (const char* f : c.folders) fs::create_directories(root.path() / f);
        if (c.file) test::WriteBytes(root.path() / c.file, "");
        const std::string exeDir = (root.path() / c.exeDir).string();
        const std::string expected = (root.path() / c.expected).string();
        EXPECT_EQ(AppFolderFor(exeDir), expected);
        // When the answer is the executable's own folder, the trailing slash is kept exactly as
        // passed in; when it is the installed content folder, the answer is the same path as
        // without the slash.
        const bool own = std::string(c.expected) == c.exeDir;
        EXPECT_EQ(AppFolderFor(exeDir + "/"), own ? exeDir + "/" : expected)
            << "with a trailing slash";
    }
}

// A path counts when it ends in share/games/lumo-korvanthe, with or without one trailing slash and
// whatever comes before; the data/ subfolder, a longer last name, the bare ending with nothing
// before it and the empty string do not.
TEST(IsInstalledAppFolder, KnowsTheSharedContentFolderByItsPlace) {
    const std::pair<const char*, bool> cases[] = {
        {"/usr/share/games/lumo-korvanthe", true},
        {"/usr/share/games/lumo-korvanthe/", true},
        {"/tmp/root/usr/local/share/games/lumo-korvanthe", true},
        {"/home/p/build/bin", false},
        {"/usr/share/games/lumo-korvanthe/data", false},
        {"/opt/share/games/lumo-korvanthe-old", false},
        {"share/games/lumo-korvanthe", false},
        {"", false},
    };
    for (auto [folder, installed] : cases)
        EXPECT_EQ(IsInstalledAppFolder(folder), installed) << folder;
}

}  // namespace
}  // namespace korv
