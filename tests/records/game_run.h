// Runs of the game for the records' tests: the start-up and one screen in this
// process on the headless platform (for the screens only a course reaches, and
// for the state they leave), and programs run as a child process under a
// limit or as another user.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/game.h"
#include "support/transcript.h"

namespace korv::test {

struct GameRunOptions {
    std::string script;  // the runner's script format
    int64_t untilMs = 60000;
    std::vector<std::pair<int64_t, std::string>> shots;  // window image at MS to FILE
    // Runs after the start-up, before the screen: a test sets the course here.
    std::function<void(Game&)> prepare;
};

struct GameRun : Transcript {
    bool exited = false;    // the exit item or the close handler ended the game
    bool timedOut = false;  // the run reached untilMs
    SongData songs;         // as the run left them
};

// The game's start-up (which reads the save file) in the app folder, then
// screen, at virtual time 0.
GameRun RunInGame(const std::filesystem::path& app, const GameRunOptions& options,
                  const std::function<void(Game&)>& screen);

struct ChildRun {
    int exitCode = -1;  // -1 when the child did not exit by itself
    int signal = 0;     // the signal that ended it, 0 when it exited
    std::string out;    // its standard output
    std::string err;    // its standard error
};

// Runs a program in a child process; inChild runs in the child before the
// program starts (a limit, another user) and may end it with _exit.
ChildRun RunChild(const std::vector<std::string>& argv, const std::function<void()>& inChild);

// In a child as the superuser: take the unprivileged user nobody, so that the
// modes of files and folders apply. Does nothing for an ordinary user.
void BecomeNobodyIfRoot();

// The headless runner's transcript of a run in app, as a child.
struct SimChildRun : Transcript {
    int exitCode = -1;
    int signal = 0;
    std::string err;
};
SimChildRun RunSimChild(const std::filesystem::path& app, const std::string& script,
                        const std::vector<std::string>& extraArgs,
                        const std::function<void()>& inChild);

}  // namespace korv::test
