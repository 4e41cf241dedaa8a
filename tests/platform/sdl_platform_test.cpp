// The real window's platform where it can be seen without a display: the
// video drivers it refuses, and the messages it writes to standard error.
#include "platform/sdl/sdl_platform.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/errors.h"

namespace korv {
namespace {

// Chooses SDL's video driver for this process, over the test's environment.
class VideoDriver {
  public:
    explicit VideoDriver(const char* name) {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, name, SDL_HINT_OVERRIDE);
    }
    ~VideoDriver() { SDL_ResetHint(SDL_HINT_VIDEODRIVER); }
};

TEST(SdlPlatform, RefusesAVideoDriverThatShowsNothing) {
    for (const char* driver : {"dummy", "offscreen", "evdev"}) {
        SCOPED_TRACE(driver);
        const VideoDriver chosen(driver);
        SdlPlatform platform;
        testing::internal::CaptureStderr();
        int code = -1;
        try {
            platform.ShowWindow(320, 320);
        } catch (const GameExit& e) {
            code = e.code;
        }
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 1) << "the game must not run unseen";
        EXPECT_EQ(said.rfind("korvanthe: cannot open a window: ", 0), 0u) << said;
    }
}

TEST(SdlPlatform, EveryMessageGoesToStandardErrorWithItsLineBreaks) {
    // No window yet, so no box: the message still reaches the log.
    SdlPlatform platform;
    testing::internal::CaptureStderr();
    platform.MessageBox("実行時エラー '481':\r\rピクチャが不正です。", "Lumo Korvanthe Q.D.R.",
                        MessageIcon::Error);
    platform.MessageBox("ErrNo : 2 Open Error", "エラー53", MessageIcon::None);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "korvanthe: Lumo Korvanthe Q.D.R.: 実行時エラー '481':\n\nピクチャが不正です。\n"
              "korvanthe: エラー53: ErrNo : 2 Open Error\n");
}

}  // namespace
}  // namespace korv
