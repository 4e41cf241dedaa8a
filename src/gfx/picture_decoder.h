// Turns picture files into pixels. Transparent pixels are laid over the
// colour the target surface would show beneath them, so a picture with an
// alpha channel looks the same on a surface as it would on a window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/colors.h"

namespace korv {

struct DecodedPicture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB
};

enum class PictureKind { Png, Platform /* JPEG, GIF, BMP, icon */ };

// Returns false and sets errorNumber/description when the file is missing,
// unreadable, of a kind the loader does not take, or damaged. A picture whose
// header claims more than 4096 pixels on a side counts as damaged, and is not
// decoded; running out of memory on the way is reported too, not thrown.
bool DecodePicture(const std::string& path, PictureKind kind, Color background, DecodedPicture& out,
                   int& errorNumber, std::string& description);

// Error numbers of the picture loader, as the game's error boxes show them.
constexpr int kErrOutOfMemory = 7;
constexpr int kErrFileNotFound = 53;
constexpr int kErrFileAccess = 75;
constexpr int kErrInvalidPicture = 481;

}  // namespace korv
