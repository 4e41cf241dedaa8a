// The game's message boxes, drawn by the game itself with its own text
// renderer, so that Japanese text reads right whatever fonts the window
// system has: a caption bar with a close box, an icon, the message in black
// on light grey, broken at each "\r" and wrapped to a readable width, and an
// OK button. The picture is all; the window that shows it and the keys and
// clicks that end it belong to the platform.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gfx/surface.h"

namespace korv {

class TextRenderer;

enum class MessageIcon { None, Information, Exclamation, Error };

struct BoxRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool Contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

struct MessageBoxPicture {
    Surface image;
    // Where a click on the picture means OK, and where it means close; the
    // caption bar outside the close box is where the box is dragged from.
    BoxRect okButton, closeButton, captionBar;
};

// Draws the box at the size its text needs. okPressed draws the OK button
// held down, as it looks while the mouse button is on it.
MessageBoxPicture DrawMessageBox(TextRenderer& text, std::string_view caption,
                                 std::string_view message, MessageIcon icon,
                                 bool okPressed = false);

// The lines of a message: a new line at each "\r" (or "\n", "\r\n" counting
// once), and each line wrapped to at most maxWidth pixels at the size in
// points, between words where it has blanks, after a slash in a path, and
// between Japanese characters, never with a closing mark ("。", "、", ")")
// at the start of a line.
std::vector<std::u32string> WrapMessage(std::string_view message, int points, int maxWidth);

}  // namespace korv
