// The splash and the title menu, pixel for pixel, against reviewed pictures.
#include "support/golden.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/app_folder.h"
#include "support/sim_run.h"

namespace korv::test {
namespace {

namespace fs = std::filesystem;

// The three shots fall on either side of the X tap at 3100: the splash at 2000, the title menu
// before the tap at 3050, and the menu after it at 3250. Each picture is compared with its
// reviewed copy under the same name.
TEST(Golden, SplashAndTitleMenu) {
    const AppFolder app;
    const struct {
        int at;
        const char* name;
    } shots[] = {{2000, "splash.png"}, {3050, "title.png"}, {3250, "title-cursor-on-exit.png"}};
    // The run ends at 3300, after the last shot at 3250, so all three pictures are written before
    // they are compared.
    std::vector<std::string> args = {"--until", "3300"};
    for (const auto& s : shots) {
        args.push_back("--shot");
        // Each --shot argument is "time:path", for example "2000:" followed by the folder's
        // splash.png.
        args.push_back(std::to_string(s.at) + ":" + (app.path() / s.name).string());
    }
    RunSim(app.path(), "3100 tap x\n", args);
    for (const auto& s : shots) ExpectSameAsGolden(app.path() / s.name, Golden(s.name));
}

}  // namespace
}  // namespace korv::test
