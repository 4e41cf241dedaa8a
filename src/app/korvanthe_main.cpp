// The game in a real window.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/game_options.h"
#include "app/program.h"
#include "model/product.h"
#include "platform/sdl/sdl_platform.h"

namespace {

constexpr int kExitUsage = 2;

}  // namespace

int main(int argc, char** argv) {
    // A write past a file-size limit (a quota, as a full disk) then fails as a
    // write, with EFBIG, and is reported, instead of ending the process
    // halfway through with SIGXFSZ.
    std::signal(SIGXFSZ, SIG_IGN);
    const korv::GameOptions options = korv::ParseGameOptions(
        std::vector<std::string>(argv + (argc > 0), argv + argc), std::getenv("KORVANTHE_SCALE"));
    switch (options.action) {
        case korv::GameOptions::Action::ShowHelp:
            std::fputs(korv::GameHelpText().c_str(), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        case korv::GameOptions::Action::ShowVersion:
            std::printf("%s\n", korv::ProductVersionText().c_str());
            return std::fflush(stdout) == 0 ? 0 : 1;
        case korv::GameOptions::Action::Refuse:
            std::fprintf(stderr, "korvanthe: %s\nTry 'korvanthe --help' for more.\n",
                         options.message.c_str());
            return kExitUsage;
        case korv::GameOptions::Action::Play:
            break;
    }
    if (!options.message.empty()) std::fprintf(stderr, "korvanthe: %s\n", options.message.c_str());
    korv::SdlPlatform platform(options.scale);
    return korv::RunProgram(platform);
}
