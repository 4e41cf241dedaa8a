// The music selection screen: one song of SelectList at a time in a framed
// panel, X and C to page through the list, V to play the song shown and, in
// free play, Z to go back to the title.
#pragma once

#include <cstdint>

namespace korv {

struct Game;

// Leaves the row of the chosen song in SelectedSong, or -1 when free play is
// left. A list without a song (possible only from a damaged save that locks
// every song) shows nothing and leaves at once with -1.
void SelectMusic(Game& g);
// Redraws the panel for row (a row of Songs) and shows it.
void ShowSongInfo(Game& g, int16_t row);

}  // namespace korv
