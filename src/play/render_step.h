#pragma once

namespace korv {

struct Game;

// Draws one frame of the play field for the step just begun: applies the
// tempo change first, composes notes and key markers in PicMain, copies the
// field to the window in one piece, then the word, the strip, the texts and
// the gauge. A frame drawn with an empty gauge fails the stage.
void RenderStep(Game& g);

}  // namespace korv
