/*
 * Draws the title screen and lets the player pick one of five items, then stores the chosen index
 * in GameMode. After the title image is copied to the window, the backdrop is loaded back into
 * PicBG, and the menu, the key hint and the cursor are drawn over it. The loop polls the keys
 * every 100 ms. X or C moves the cursor, and V ends the loop.
 */
#include "app/title_menu.h"

#include <iterator>

#include "game/game.h"
#include "platform/vocabulary.h"

namespace korv {

namespace {

constexpr const char* kItems[] = {"NORMAL MODE", "FREE MODE", "RANKING", "RECORD", "EXIT"};
constexpr int kItemCount = kModeCount;
// Ties the item list to the mode count, so a mode added without a menu item fails to compile.
static_assert(std::size(kItems) == kItemCount, "one item for each mode");
constexpr int kCursorX = 70;
constexpr int kItemX = 100;

// Rows are 30 pixels apart from y = 110: item 2 sits at 170.
int ItemY(int index) {
    return 110 + 30 * index;
}

void DrawCursor(Platform& p, int index) {
    p.SetForeColor(kGreen);
    p.SetFontSize(18);
    p.Locate(kCursorX, ItemY(index));
    p.PrintLine("◆");
}

}  // namespace

void TitleMenu(Game& g) {
    Platform& p = g.platform;
    const int keyX = GameKeyCode(g.LaneKeys, 1);
    const int keyC = GameKeyCode(g.LaneKeys, 2);
    const int keyV = GameKeyCode(g.LaneKeys, 3);

    OpenScreen(p, g.DataDir);
    p.LoadPng(SurfaceId::PicBG, g.DataDir + "title.png");
    p.BltCopy(SurfaceId::PicBG, 0, 0, 320, 80, SurfaceId::Window, 0, 16);
    // PicBG holds the backdrop again while the menu runs: erasing the cursor copies from it.
    LoadBackdrop(p, g.DataDir);

    p.SetForeColor(kWhite);
    p.SetFontSize(18);
    for (int i = 0; i < kItemCount; ++i) {
        p.Locate(kItemX, ItemY(i));
        p.PrintLine(kItems[i]);
    }
    p.SetForeColor(kYellow);
    p.SetFontSize(14);
    p.Locate(40, 265);
    p.PrintLine("X OR C:SELECT V:DECIDE");
    p.SetForeColor(kCyan);
    p.SetFontSize(12);
    p.Locate(25, 290);
    p.PrintLine("PRESENTED BY QUESSIM SOFT 2007");
    // Set before the loop so that GameMode is valid while the menu waits; it is overwritten with
    // the choice only after V.
    g.flow.GameMode = kModeCourse;
    DrawCursor(p, 0);
    p.Refresh();

    WaitKeysReleased(p, {keyV, keyX, keyC});
    int16_t cursor = kModeCourse;
    // V is looked at before X and C, so V with a move in the same pass decides.
    for (;;) {
        if (p.AsyncKeyState(keyV)) break;
        if (const int move = ReadMoveKeys(p, keyX, keyC); move != 0) {
            // Erases the old cursor by copying the 30 by 30 square of backdrop under it from
            // PicBG.
            p.BltCopy(SurfaceId::PicBG, kCursorX, ItemY(cursor), 30, 30, SurfaceId::Window,
                      kCursorX, ItemY(cursor));
            cursor = static_cast<int16_t>(WrapIndex(cursor + move, kItemCount));
            DrawCursor(p, cursor);
            p.PlayWav(AppDir(p) + "wav/01.wav", 1);
        }
        Wait(p, 100);
    }
    p.PlayWav(AppDir(p) + "wav/02.wav", 1);
    g.flow.GameMode = cursor;
}

}  // namespace korv
