// The splash and the title menu, pixel for pixel, against reviewed pictures.
// When a change to the drawing is intended, review the new picture written
// beside the test's app folder and copy it over the golden one.
#include <gtest/gtest.h>

#include <filesystem>

#include "gfx/picture_decoder.h"
#include "sim_run.h"

namespace korv::test {
namespace {

namespace fs = std::filesystem;

DecodedPicture Decode(const fs::path& file) {
    DecodedPicture p;
    int number = 0;
    std::string why;
    EXPECT_TRUE(DecodePicture(file.string(), PictureKind::Png, kBlack, p, number, why)) << why;
    return p;
}

TEST(Golden, SplashAndTitleMenu) {
    const fs::path app = MakeAppDir("golden");
    const struct {
        int at;
        const char* name;
    } shots[] = {{2000, "splash.png"}, {3050, "title.png"}, {3250, "title-cursor-on-exit.png"}};
    std::vector<std::string> args = {"--until", "3300"};
    for (const auto& s : shots) {
        args.push_back("--shot");
        args.push_back(std::to_string(s.at) + ":" + (app / s.name).string());
    }
    RunSim(app, "3100 tap x\n", args);
    for (const auto& s : shots) {
        SCOPED_TRACE(s.name);
        const DecodedPicture actual = Decode(app / s.name);
        const DecodedPicture golden =
            Decode(fs::path(KORVANTHE_TEST_SOURCE_DIR) / "golden" / s.name);
        ASSERT_EQ(actual.width, 320);
        ASSERT_EQ(actual.height, 320);
        ASSERT_EQ(golden.pixels.size(), actual.pixels.size());
        int differ = 0;
        for (size_t i = 0; i < actual.pixels.size(); ++i)
            differ += actual.pixels[i] != golden.pixels[i];
        EXPECT_EQ(differ, 0) << "pixels differ; the new picture is " << (app / s.name);
    }
}

}  // namespace
}  // namespace korv::test
