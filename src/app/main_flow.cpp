#include "app/main_flow.h"

#include <chrono>
#include <cstdio>

#include "app/course_state.h"
#include "app/game_mode.h"
#include "app/title_menu.h"
#include "files/executable_dir.h"
#include "files/save_dir.h"
#include "game/game.h"
#include "media/music.h"
#include "media/vbmp3.h"
#include "model/product.h"
#include "platform/errors.h"
#include "platform/vocabulary.h"
#include "records/ranking_screen.h"
#include "records/record_pages.h"
#include "records/save_data.h"
#include "songs/song_table.h"

namespace korv {

namespace {

constexpr const char* kSystemVersion = "2.02";
// The player has seen the message; the exit status says it too.
constexpr int kExitAfterFailedSave = 1;
constexpr int kExitRefused = 1;

constexpr const char* kLockUnusableText = "ロックファイルを使えないため、起動できません。";
constexpr const char* kUnsafeFolderText = "記録のフォルダが安全でないため、起動できません。";

std::string WithoutTrailingSlash(std::string folder) {
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// Ends the start-up with a message in a box over the game's window (and on
// standard error, where there is no window to be had), and status 1.
[[noreturn]] void RefuseToStart(Game& g, const std::string& text) {
    Platform& p = g.platform;
    p.SetCaption(MainCaption());
    try {
        p.ShowWindow(320, 320);
    } catch (const GameExit&) {
        // No display: the message goes to standard error alone.
    }
    p.MessageBox(text, kAppTitle, MessageIcon::Error);
    throw GameExit{kExitRefused};
}

}  // namespace

void ExitItem(Game& g) {
    const bool saved = SaveSaveData(g);
    vbmp3_free(g.platform);
    throw GameExit{saved ? 0 : kExitAfterFailedSave};
}

void ShowSplash(Game& g) {
    Platform& p = g.platform;
    ClearWindow(p);
    p.SetForeColor(kWhite);
    p.SetFontSize(12);
    p.Locate(5, 5);
    p.PrintLine(std::string("KORVANTHE SYSTEM VER") + kSystemVersion);
    p.Locate(50, 155);
    p.PrintLine("PRESENTED BY QUESSIM SOFT");
    Wait(p, 3000);
}

void StartUp(Game& g) {
    Platform& p = g.platform;
    const std::string appDir = AppDir(p);
    const std::string dataDir = appDir + "data/";
    const std::string saveDir =
        SaveDirFor(dataDir, IsInstalledAppFolder(appDir), UserDataHomeFromEnvironment());
    // Records in a folder that another user owns or may write could be
    // changed, replaced or held by that user.
    if (const std::string problem = RecordsFolderProblem(saveDir); !problem.empty())
        RefuseToStart(g, std::string(kUnsafeFolderText) + "\r" + WithoutTrailingSlash(saveDir) +
                             ": " + problem);
    const LockResult lock = p.AcquireInstanceLock(saveDir);
    // A second copy on the same records ends before it shows anything.
    if (lock.outcome == LockOutcome::HeldByAnotherCopy) {
        std::fprintf(stderr,
                     "korvanthe: another copy of the game is running on the records in %s; this "
                     "one ends\n",
                     WithoutTrailingSlash(saveDir).c_str());
        throw GameExit{0};
    }
    // Without the lock a second copy could not be told from none, and two
    // copies on one save file lose each other's saves.
    if (lock.outcome == LockOutcome::Unusable)
        RefuseToStart(g, std::string(kLockUnusableText) + "\r" + lock.path + ": " + lock.reason);

    p.SetCaption(MainCaption());
    p.ShowWindow(320, 320);
    g.Random.seed(static_cast<std::mt19937::result_type>(
        std::chrono::system_clock::now().time_since_epoch().count()));
    BuildRankLetters(g.songs);
    g.LaneKeys = "ZXCVB";
    g.ChipSetIndex = 0;
    g.DataDir = dataDir;
    g.SaveDir = saveDir;
    g.chart.ChartFile.clear();
    vbmp3_init(p);
    InitSongTable(g.songs);
    InitRecords(g.songs);
    LoadSaveIfPresent(g);
    // Closing the window from here on saves what was just loaded; so does
    // the end of the window system, without a window.
    p.SetCloseHandler([&g] { Form_Unload(g); });
    p.SetForcedEndHandler([&g] { return SaveSaveData(g); });
    // The player learns now, not after the session, that it cannot be saved.
    CheckSaveCanBeWritten(g);
}

void Main(Game& g) {
    StartUp(g);
    ShowSplash(g);

    for (;;) {
        g.flow.GameMode = kModeCourse;
        TitleMenu(g);
        switch (g.flow.GameMode) {
            case kModeCourse:
                BeginCourse(g);
                RunGameMode(g);
                break;
            case kModeFreePlay:
                RunGameMode(g);
                break;
            case kModeRanking:
                ShowRanking(g);
                break;
            case kModeRecords:
                ShowRecords(g);
                break;
            case kModeExit:
                ExitItem(g);
        }
    }
}

void Form_Unload(Game& g) {
    PlayMidi(g.platform, "");
    ExitItem(g);
}

}  // namespace korv
