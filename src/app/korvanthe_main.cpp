// The game in a real window.
//
//   korvanthe [--scale N]
//
// --scale N (1 to 4) shows the 320 by 320 picture enlarged N times; without
// it the environment variable KORVANTHE_SCALE may give N.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/program.h"
#include "platform/sdl_platform.h"
#include "platform/window_scale.h"

namespace {

constexpr int kUsageError = 2;

int Usage(const std::string& why) {
    std::fprintf(stderr, "korvanthe: %s\nusage: korvanthe [--scale N]   (N from %d to %d)\n",
                 why.c_str(), korv::kMinWindowScale, korv::kMaxWindowScale);
    return kUsageError;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<int> scale;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string value;
        if (arg == "--scale") {
            if (i + 1 >= argc) return Usage("--scale needs a value");
            value = argv[++i];
        } else if (arg.rfind("--scale=", 0) == 0) {
            value = arg.substr(8);
        } else {
            return Usage("unknown argument " + arg);
        }
        scale = korv::ParseWindowScale(value);
        if (!scale) return Usage("bad --scale \"" + value + "\"");
    }
    // The variable is a standing wish, not a command: a bad one is ignored.
    if (const char* env = std::getenv("KORVANTHE_SCALE"); !scale && env && *env) {
        scale = korv::ParseWindowScale(env);
        if (!scale)
            std::fprintf(stderr,
                         "korvanthe: KORVANTHE_SCALE=\"%s\" is not a scale from %d to %d; "
                         "ignored\n",
                         env, korv::kMinWindowScale, korv::kMaxWindowScale);
    }
    korv::SdlPlatform platform(scale.value_or(1));
    return korv::RunProgram(platform);
}
