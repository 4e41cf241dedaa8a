// korvanthe-sim: the game on a virtual clock with a scripted keyboard, printing
// a transcript of what it draws, plays and says.
//
//   korvanthe-sim [--app-dir DIR] [--script FILE] [--until MS] [--shot MS:FILE]...
//                 [--play FILE [--row N] [--free]] [--autoplay OFFSET]
//   korvanthe-sim --help | --version
//
// --play runs one stage of the chart FILE (in the data folder) as song row N
// (14 unless given) of the course, or of free play with --free, and ends after
// its closing screens. --autoplay presses each note's lane key OFFSET ms after
// its step is scheduled to begin (OFFSET may be negative) and releases it 20 ms
// later, in every stage the run plays, with --play or through the menus; the
// menus take their keys from the script alone.
//
// Without --until, a run whose script has run out stops like a timeout ten
// minutes of virtual time after its last scripted event, when the game can
// only be waiting for keys that never come.
//
// Exit code 0 when the game ended by itself, 3 when --until stopped it, 1 when
// the runner itself failed; a failure that ended the game gives the game's own
// code.
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/autoplay.h"
#include "app/program.h"
#include "files/executable_dir.h"
#include "game/game.h"
#include "model/product.h"
#include "platform/headless/headless_platform.h"

namespace {

constexpr int kRunnerFailure = 1;
constexpr int kTimedOut = 3;

bool ParseInt(std::string_view text, int64_t& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

bool ParseMs(std::string_view text, int64_t& out) {
    return ParseInt(text, out) && out >= 0;
}

constexpr const char* kUsage =
    "usage: korvanthe-sim [--app-dir DIR] [--script FILE] [--until MS] [--shot MS:FILE]...\n"
    "                     [--play FILE [--row N] [--free]] [--autoplay OFFSET]\n"
    "       korvanthe-sim --help | --version\n";

int Usage(const std::string& why) {
    std::fprintf(stderr, "korvanthe-sim: %s\n%s", why.c_str(), kUsage);
    return kRunnerFailure;
}

// --help and --version answer before anything runs, wherever they stand.
std::optional<int> Answer(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return std::fflush(stdout) == 0 ? 0 : kRunnerFailure;
        }
        if (arg == "--version") {
            std::printf("korvanthe-sim (%s)\n", korv::ProductVersionText().c_str());
            return std::fflush(stdout) == 0 ? 0 : kRunnerFailure;
        }
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    // A write past a file-size limit (a quota, as a full disk) then fails as a
    // write, with EFBIG, and is reported, instead of ending the process
    // halfway through with SIGXFSZ.
    std::signal(SIGXFSZ, SIG_IGN);
    if (const std::optional<int> answered = Answer(argc, argv)) return *answered;
    korv::HeadlessOptions options;
    options.appDir = korv::RunningExecutableDir();
    korv::ProgramOptions program;
    std::optional<int64_t> autoplay;
    bool rowGiven = false, freeGiven = false;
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
                if (colon == std::string::npos ||
                    !ParseMs(std::string_view(v).substr(0, colon), at) || colon + 1 == v.size())
                    return Usage("bad --shot " + v + " (want MS:FILE)");
                options.shots.emplace_back(at, v.substr(colon + 1));
            } else if (arg == "--play") {
                if (!program.stage) program.stage.emplace();
                program.stage->chartFile = value();
            } else if (arg == "--row") {
                const std::string v = value();
                int64_t row = 0;
                if (!ParseInt(v, row) || row < 0 || row >= korv::kBuiltInSongs)
                    return Usage("bad --row " + v + " (want 0.." +
                                 std::to_string(korv::kBuiltInSongs - 1) + ")");
                if (!program.stage) program.stage.emplace();
                program.stage->row = static_cast<int16_t>(row);
                rowGiven = true;
            } else if (arg == "--free") {
                if (!program.stage) program.stage.emplace();
                program.stage->freePlay = true;
                freeGiven = true;
            } else if (arg == "--autoplay") {
                const std::string v = value();
                int64_t offset = 0;
                if (!ParseInt(v, offset)) return Usage("bad --autoplay " + v);
                autoplay = offset;
            } else {
                return Usage("unknown argument " + arg);
            }
        } catch (const std::exception& e) {
            return Usage(e.what());
        }
    }

    if ((rowGiven || freeGiven) && (!program.stage || program.stage->chartFile.empty()))
        return Usage("--row and --free go with --play");

    korv::HeadlessPlatform platform(options, std::cout);
    if (autoplay)
        program.prepare = [&platform, offset = *autoplay](korv::Game& g) {
            korv::AttachAutoplay(g, platform, offset);
        };
    int code;
    try {
        code = korv::RunProgram(platform, program);
    } catch (const korv::RunnerTimeout&) {
        std::cout.flush();
        return kTimedOut;
    }
    platform.FinishShots();
    platform.Transcript() << "exit " << code << '\n';
    std::cout.flush();
    return code;
}
