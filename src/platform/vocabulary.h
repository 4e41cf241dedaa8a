// The small vocabulary every screen is written in: waiting, the game keys,
// the folders, the backdrop and the screen's opening, printing, with the
// polling idioms built on them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "gfx/colors.h"
#include "platform/platform.h"

namespace korv {

// Returns after at least ms milliseconds on the tick counter, taking in window
// events meanwhile. Zero or a negative count returns at once without pumping.
// The difference of two readings is taken modulo 2^32, so a wrap of the
// counter does not change the length of the wait.
void Wait(Platform& p, int32_t ms);

// Game key i (0..4) is the key of letter i + 1 of laneKeys.
int GameKeyCode(std::string_view laneKeys, int i);
bool GameKeyDown(Platform& p, std::string_view laneKeys, int i);

// Polls the keys until none of them is down, pumping events between polls.
void WaitKeysReleased(Platform& p, std::initializer_list<int> keyCodes);
// Polls the keys until one of them is down; returns its code.
int WaitForPress(Platform& p, std::initializer_list<int> keyCodes);

// The move step of a menu: -1 when only the back key (X) is down, +1 when only
// the forward key (C) is, 0 for neither or both. Both keys are always read,
// so a press latched on either is spent in the same pass.
int ReadMoveKeys(Platform& p, int keyBack, int keyForward);
// i brought into 0..n-1, a step past either end wrapping to the other.
int WrapIndex(int i, int n);

// The application folder, the one holding data/ and wav/, with exactly one
// trailing slash: the executable's folder, or an installed game's content
// folder (AppFolderFor in files/executable_dir.h says which).
std::string AppDir(Platform& p);
// A folder's name with exactly one trailing slash.
std::string AppDirFrom(const std::string& folder);

// Prints one line of text at (x, y) in colour c and the given point size;
// both stay set for the text that follows.
void PrintAt(Platform& p, int x, int y, Color c, int points, const std::string& text);

// Loads dataDir + "bg08.jpg" into PicBG; a failure throws RuntimeError.
void LoadBackdrop(Platform& p, const std::string& dataDir);
// Loads dataDir + "bg08.jpg" into PicBG and copies it over the whole window.
// The game has no replacement for it: a failure throws RuntimeError, naming
// the file and the failure.
void DrawBackdrop(Platform& p, const std::string& dataDir);

// Fills the whole window with one colour.
void ClearWindow(Platform& p, Color c = kBlack);
// How a screen opens: the window cleared, then the backdrop over it (which
// throws, as DrawBackdrop does, leaving the cleared window).
void OpenScreen(Platform& p, const std::string& dataDir, Color c = kBlack);

}  // namespace korv
