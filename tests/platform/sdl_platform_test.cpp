// The real window's platform where it can be seen without a display: the
// video drivers it refuses.
#include "platform/sdl_platform.h"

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

}  // namespace
}  // namespace korv
