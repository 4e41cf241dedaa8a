#include "app/main_flow.h"

#include <chrono>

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
    // A second copy on the same records ends before it shows anything.
    if (!p.AcquireInstanceLock(saveDir)) throw GameExit{0};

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
    // Closing the window from here on saves what was just loaded.
    p.SetCloseHandler([&g] { Form_Unload(g); });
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
