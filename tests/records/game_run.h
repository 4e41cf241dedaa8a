// Runs of the game for the records' tests: the start-up and one screen in this
// process on the headless platform, for the screens only a course reaches and
// for the state they leave.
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

}  // namespace korv::test
