// One stage, from "Are You Ready?" to its closing screen.
#pragma once

namespace korv {

struct Game;

// Shows the jacket, loads the chart's pictures, starts the music and runs the
// step clock until the chart runs out, the gauge empties, or Escape is
// pressed in free play; then the result or failure screen. Leaves the outcome
// in the play state's StageResult.
void StartPlay(Game& g);
void PlayLoop(Game& g);

}  // namespace korv
