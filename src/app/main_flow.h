// Start-up, the main loop with its dispatch on the title menu, and the two
// ways the program ends.
#pragma once

#include <string>

namespace korv {

struct Game;

// Brings the program up and runs the main loop. Never returns: the process
// ends by throwing GameExit from the exit item or from the close handler.
[[noreturn]] void Main(Game& g);
// Everything before the splash: the second-copy check, the window, the
// game-wide values, the song table, the records and the save file. Ends the
// process at once when another copy runs.
void StartUp(Game& g);
// The exit item: saves, lets go of the MP3 library and ends the process, with
// status 1 when the save could not be written.
[[noreturn]] void ExitItem(Game& g);
void ShowSplash(Game& g);
// The window's close handler: stops the music, saves, and ends the process
// from wherever events were pumped (status 1 when the save failed).
[[noreturn]] void Form_Unload(Game& g);

}  // namespace korv
