#include "app/program.h"

#include <exception>
#include <string>

#include "app/main_flow.h"
#include "game/game.h"
#include "platform/errors.h"
#include "records/save_data.h"

namespace korv {

namespace {

constexpr int kExitAfterError = 1;

// The platform outlives the game: once the game is gone, its handlers must
// not be run (the window system can still go away while the platform closes).
struct HandlersOfTheGame {
    Platform& p;
    ~HandlersOfTheGame() {
        p.SetCloseHandler(nullptr);
        p.SetForcedEndHandler(nullptr);
    }
};

}  // namespace

int RunProgram(Platform& p, const ProgramOptions& options) {
    Game g(p);
    const HandlersOfTheGame handlers{p};
    if (options.prepare) options.prepare(g);
    try {
        if (options.stage)
            PlaySingleStage(g, *options.stage);
        else
            Main(g);
    } catch (const GameExit& e) {
        return e.code;
    } catch (const RuntimeError& e) {
        // A failure that no screen handles, such as a backdrop that cannot be
        // read: report it, keep what was recorded, and end.
        p.MessageBox("実行時エラー '" + std::to_string(e.number()) + "':\r\r" + e.what(), kAppTitle,
                     MessageIcon::Error);
        if (!g.SaveDir.empty()) SaveSaveData(g);
        return kExitAfterError;
    } catch (const std::exception& e) {
        // A fault of the game itself (out of memory, a bug): the same, so
        // that not even that loses what the player earned.
        p.MessageBox(std::string("実行時エラー:\r\r") + e.what(), kAppTitle, MessageIcon::Error);
        if (!g.SaveDir.empty()) SaveSaveData(g);
        return kExitAfterError;
    }
}

}  // namespace korv
