// korvanthe-sim: the game on a virtual clock with a scripted keyboard, printing
// a transcript of what it draws, plays and says.
//
//   korvanthe-sim [--app-dir DIR] [--script FILE] [--until MS] [--shot MS:FILE]...
//
// Exit code 0 when the game ended by itself, 3 when --until stopped it, 1 when
// the runner itself failed; a failure that ended the game gives the game's own
// code.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include "app/program.h"
#include "platform/executable_dir.h"
#include "platform/headless_platform.h"

namespace {

constexpr int kRunnerFailure = 1;
constexpr int kTimedOut = 3;

bool ParseMs(std::string_view text, int64_t& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out >= 0;
}

int Usage(const std::string& why) {
    std::fprintf(stderr,
                 "korvanthe-sim: %s\n"
                 "usage: korvanthe-sim [--app-dir DIR] [--script FILE] [--until MS] "
                 "[--shot MS:FILE]...\n",
                 why.c_str());
    return kRunnerFailure;
}

}  // namespace

int main(int argc, char** argv) {
    korv::HeadlessOptions options;
    options.appDir = korv::RunningExecutableDir();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
            return argv[++i];
        };
        try {
            if (arg == "--app-dir") {
                options.appDir = value();
            } else if (arg == "--script") {
                const std::string file = value();
                std::ifstream in(file);
                if (!in) return Usage("cannot read script " + file);
                options.script = korv::ParseScript(in);
            } else if (arg == "--until") {
                const std::string v = value();
                if (!ParseMs(v, options.untilMs)) return Usage("bad --until " + v);
            } else if (arg == "--shot") {
                const std::string v = value();
                const size_t colon = v.find(':');
                int64_t at = 0;
                if (colon == std::string::npos || !ParseMs(std::string_view(v).substr(0, colon), at) ||
                    colon + 1 == v.size())
                    return Usage("bad --shot " + v + " (want MS:FILE)");
                options.shots.emplace_back(at, v.substr(colon + 1));
            } else {
                return Usage("unknown argument " + arg);
            }
        } catch (const std::exception& e) {
            return Usage(e.what());
        }
    }

    korv::HeadlessPlatform platform(options, std::cout);
    int code;
    try {
        code = korv::RunProgram(platform);
    } catch (const korv::RunnerTimeout&) {
        std::cout.flush();
        return kTimedOut;
    }
    platform.FinishShots();
    platform.Transcript() << "exit " << code << '\n';
    std::cout.flush();
    return code;
}
