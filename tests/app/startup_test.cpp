// Start-up and shutdown: the splash, the close request, a second copy, a
// backdrop that cannot be read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/program.h"
#include "gfx/picture_decoder.h"
#include "support/app_folder.h"
#include "support/sim_run.h"
#include "support/test_platform.h"
#include "support/transcript.h"

namespace korv::test {
namespace {

namespace fs = std::filesystem;

TEST(Startup, SplashThenTitleAfterThreeSeconds) {
    const SimRun run = RunSim(AppFolder().path(), "", {"--until", "3500"});
    // What the screen shows, in order; the sound library's own lines aside.
    std::vector<std::string> shown;
    for (const std::string& l : run.lines)
        if (l.find(" mp3 ") == std::string::npos && l.find(" mci ") == std::string::npos)
            shown.push_back(l);
    // The ASSERT stops the test before shown[4] is read if fewer lines came.
    ASSERT_GE(shown.size(), 5u);
    EXPECT_EQ(shown[0], "0 caption Lumo Korvanthe Q.D.R. Ver1.00");
    EXPECT_EQ(shown[1], "0 fill 0 0 320 320 000000");
    EXPECT_EQ(shown[2], "0 print 5 5 12 FFFFFF KORVANTHE SYSTEM VER2.02");
    EXPECT_EQ(shown[3], "0 print 50 155 12 FFFFFF PRESENTED BY QUESSIM SOFT");
    EXPECT_EQ(shown[4], "3000 fill 0 0 320 320 000000") << "no key shortens the splash";
    EXPECT_EQ(run.lines.back(), "3500 timeout");
    // A run stopped by --until ends with a timeout line and code 3, unlike 0 for an exit and 1 for
    // an error.
    EXPECT_EQ(run.exitCode, 3);
}

TEST(Startup, WithoutAnEndTimeARunStopsTenMinutesAfterItsScriptRanOut) {
    const SimRun menu = RunSim(AppFolder().path(), "3100 tap c\n");
    EXPECT_EQ(menu.exitCode, 3);
    // The tap at 3100 is released at 3140, and the ten-minute limit of 600000 ms counts from
    // there.
    EXPECT_EQ(menu.lines.back(), std::to_string(3140 + 600000) + " timeout")
        << "from the tap's release";
    const SimRun idle = RunSim(AppFolder().path(), "");
    // With an empty script, the limit counts from 0.
    EXPECT_EQ(idle.lines.back(), "600000 timeout");
}

TEST(Startup, KeysDuringTheSplashDoNotShortenIt) {
    const SimRun run =
        RunSim(AppFolder().path(), "500 tap v\n1000 tap z\n1500 tap esc\n", {"--until", "3100"});
    EXPECT_TRUE(run.Has("3000 fill 0 0 320 320 000000"));
    EXPECT_TRUE(run.Lines("sound").empty()) << "the latched V is spent by the release wait";
}

TEST(Startup, CloseDuringTheSplashEndsAtOnce) {
    const SimRun run = RunSim(AppFolder().path(), "1000 close\n", {"--until", "10000"});
    EXPECT_EQ(run.exitCode, 0);
    // The close at 1000 ends the run there with code 0, long before the --until of 10000.
    EXPECT_EQ(run.lines.back(), "1000 exit 0") << run.Text();
    EXPECT_TRUE(run.Lines("load").empty()) << "the title was never drawn";
}

TEST(Startup, CloseFromTheTitleMenuEndsWithCodeZero) {
    const SimRun run = RunSim(AppFolder().path(), "3100 tap c\n4321 close\n", {"--until", "10000"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.lines.back(), "4321 exit 0") << run.Text();
}

TEST(Startup, SecondCopyOnTheSameDataFolderEndsSilently) {
    const AppFolder folder;
    const fs::path& app = folder.path();
    // Another live copy holds the lock on the data folder.
    const std::string lock = (app / "data" / ".korvanthe.lock").string();
    // The test holds an exclusive flock on the lock file, as a running copy would. LOCK_NB makes
    // the ASSERT fail at once instead of waiting if the lock is already held.
    const int fd = open(lock.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    const SimRun run = RunSim(app, "", {"--until", "10000"});
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.lines.size(), 1u) << run.Text();
    EXPECT_EQ(run.lines[0], "0 exit 0") << "no caption, no drawing, no wait";
    // Closing the descriptor releases the flock, so the next run starts normally with its caption.
    close(fd);
    const SimRun after = RunSim(app, "100 close\n", {"--until", "10000"});
    EXPECT_EQ(after.lines[0], "0 caption Lumo Korvanthe Q.D.R. Ver1.00")
        << "the lock went with its holder";
}

// In both cases a single message box names bg08.jpg with its own reason, and the run ends with
// "3000 exit 1" when the title would be drawn.
TEST(Startup, UnreadableBackdropIsReportedAndEndsWithAnError) {
    const struct {
        const char* name;
        const char* content;  // nullptr: the file is missing
        const char* reason;
    } cases[] = {
        {"missing", nullptr, "ファイルが見つかりません。"},
        {"damaged", "this is not a picture", "ピクチャが不正です。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AppFolder folder;
        const fs::path& app = folder.path();
        fs::remove(app / "data" / "bg08.jpg");
        // The missing case leaves the file removed; the damaged case writes plain text under the
        // picture's name.
        if (c.content) std::ofstream(app / "data" / "bg08.jpg") << c.content;
        const SimRun run = RunSim(app, "", {"--until", "10000"});
        EXPECT_EQ(run.exitCode, 1);
        const auto boxes = run.Lines("msgbox");
        ASSERT_EQ(boxes.size(), 1u) << run.Text();
        EXPECT_NE(boxes[0].find("bg08.jpg"), std::string::npos) << "names the file";
        EXPECT_NE(boxes[0].find(c.reason), std::string::npos) << boxes[0];
        EXPECT_EQ(run.lines.back(), "3000 exit 1");
    }
}

// A fault of the game's own (here an exception from the event pump once the
// title menu stands) is reported and still saves before the end.
class FaultyPlatform : public TestPlatform {
  public:
    using TestPlatform::TestPlatform;
    // Before 3500 the pump works as usual, so the splash and the title menu at 3000 come up; from
    // 3500 on, every pump throws.
    void PumpEvents(int maxBlockMs) override {
        if (Now() >= 3500) throw std::length_error("a fault of the game's own");
        TestPlatform::PumpEvents(maxBlockMs);
    }
};

TEST(Startup, AnUnexpectedFaultIsReportedAndSavesBeforeTheEnd) {
    const AppFolder folder;
    HeadlessOptions options = TestOptions();
    options.appDir = folder.path().string();
    options.untilMs = 10000;
    std::ostringstream out;
    FaultyPlatform platform(options, out);
    // RunProgram returns 1, one message box carries the exception text, and exactly one save line
    // shows that the save still happened.
    EXPECT_EQ(RunProgram(platform), 1);
    const Transcript t(out.str());
    const auto boxes = t.Lines("msgbox");
    ASSERT_EQ(boxes.size(), 1u) << out.str();
    EXPECT_NE(boxes[0].find("a fault of the game's own"), std::string::npos) << boxes[0];
    EXPECT_EQ(t.Lines("save").size(), 1u) << out.str();
    EXPECT_NE(t.Lines("save")[0].find("save data/savedata.dat ok"), std::string::npos);
}

TEST(Startup, MissingTitlePictureLeavesABlackStripAndTheMenuWorks) {
    const AppFolder folder;
    const fs::path& app = folder.path();
    // With title.png removed, the load is logged as fail and no message box appears. X then V
    // still reach EXIT, with code 0.
    fs::remove(app / "data" / "title.png");
    const fs::path shot = app / "shot.png";
    const SimRun run = RunSim(app, "3100 tap x\n3300 tap v\n",
                              {"--until", "10000", "--shot", "3050:" + shot.string()});
    EXPECT_TRUE(run.Has("3000 load PicBG data/title.png fail"));
    EXPECT_EQ(run.exitCode, 0) << "EXIT still works";
    EXPECT_TRUE(run.Lines("msgbox").empty());
    DecodedPicture picture;
    int number = 0;
    std::string why;
    ASSERT_TRUE(DecodePicture(shot.string(), PictureKind::Png, kBlack, picture, number, why))
        << why;
    // Rows 16 to 95 of the 320-pixel-wide shot, where the title picture would go, must all be
    // zero; the pixel index is y*320+x.
    for (int y = 16; y < 96; ++y)
        for (int x = 0; x < 320; ++x) ASSERT_EQ(picture.pixels[y * 320 + x], 0u) << x << "," << y;
    EXPECT_NE(picture.pixels[10 * 320 + 160], 0u) << "the backdrop shows above the strip";
}

TEST(Startup, MissingEffectSoundsPlayNothingAndGoOn) {
    const AppFolder folder;
    const fs::path& app = folder.path();
    // With the wav folder gone, the move and the decision are still logged as two sound lines, and
    // the run ends with code 0.
    fs::remove_all(app / "wav");
    const SimRun run = RunSim(app, "3100 tap x\n3300 tap v\n", {"--until", "10000"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.Lines("sound").size(), 2u);
}

}  // namespace
}  // namespace korv::test
