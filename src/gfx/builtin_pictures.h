// The chip strip, its mask and the hard badge are drawn by the program itself
// rather than shipped as files.
#pragma once

namespace korv {

class Surface;

constexpr int kChipCell = 32;
constexpr int kChipCells = 11;

// Cell 0 is the note, cells 1..5 the key markers Z X C V B with the key up,
// cells 6..10 the same markers held. The mask is white exactly where the chip
// is not white in cells 0..5, and repeats cells 1..5 in cells 6..10, so that
// OR-ing the mask and then AND-ing the chip shows each shape over any
// background and leaves everything around it untouched. The note is a shaded
// yellow ball with an olive rim; the markers are green rings around bold
// letters, drawn from glyphs of their own so they need no font.
void DrawChipStrips(Surface& chip, Surface& mask);
// A yellow H with a black shadow on an olive square, framed by a black line
// and a two-pixel yellow border.
void DrawHardBadge(Surface& badge);

}  // namespace korv
