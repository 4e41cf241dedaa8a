// Start-up, the main loop with its dispatch on the title menu, and the two
// ways the program ends.
#pragma once

namespace korv {

struct Game;

// Brings the program up and runs the main loop. Never returns: the process
// ends by throwing GameExit from the exit item or from the close handler.
[[noreturn]] void Main(Game& g);
void ShowSplash(Game& g);
// The window's close handler: stops the music, saves, and ends the process
// from wherever events were pumped.
[[noreturn]] void Form_Unload(Game& g);

}  // namespace korv
