/*
 * Runs the game once on a headless test platform driven by a parsed script, passing the game
 * through start-up, an optional prepare hook and then the given screen. It records whether the run
 * ended by a game exit or a runner timeout, the song records it ended with, and the platform's
 * transcript.
 */
#include "game_run.h"

#include <sstream>

#include "app/main_flow.h"
#include "platform/errors.h"
#include "platform/headless/sim_script.h"
#include "support/test_platform.h"

namespace korv::test {

namespace fs = std::filesystem;

GameRun RunInGame(const fs::path& app, const GameRunOptions& options,
                  const std::function<void(Game&)>& screen) {
    std::istringstream script(options.script);
    HeadlessOptions o = TestOptions(ParseScript(script));
    o.appDir = app.string();
    o.untilMs = options.untilMs;
    o.shots = options.shots;
    std::ostringstream transcript;
    GameRun run;
    {
        TestPlatform p(o, transcript);
        Game g(p);
        // Only these two exceptions are caught and turned into flags; any other exception leaves
        // RunInGame.
        try {
            StartUp(g);
            if (options.prepare) options.prepare(g);
            screen(g);
        } catch (const GameExit&) {
            run.exited = true;
        } catch (const RunnerTimeout&) {
            run.timedOut = true;
        }
        p.FinishShots();
        // The songs are copied here because g is destroyed at the end of the block.
        run.songs = g.songs;
    }
    // Only the Transcript part of run is replaced, so the flags and songs set above stay.
    static_cast<Transcript&>(run) = Transcript(transcript.str());
    return run;
}

}  // namespace korv::test
