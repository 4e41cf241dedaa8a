// The width and height a picture file claims, read from its header before
// anything is decoded, so that a small file cannot make a decoder ask for
// gigabytes. Where a size is found:
//
//   PNG   the IHDR chunk, which must come first: width and height, 4 bytes
//         each, big-endian, at offsets 16 and 20.
//   JPEG  libjpeg's own reading of the frame header (jpeg_read_header), the
//         very reader the decoders use.
//   GIF   the logical screen (2 bytes each, little-endian, at offset 6) and
//         the first image descriptor, found past the global colour table and
//         any extension blocks; its size is what a decoder allocates.
//   BMP   the info header after the 14-byte file header: 16-bit sizes in the
//         12-byte OS/2 form, signed 32-bit ones otherwise (a negative height
//         is a top-down picture).
//   ICO,  a directory of images, each with its own bitmap header at the
//   CUR   offset the directory gives; the largest image counts. The header's
//         height covers the picture and its mask, so half of it is the
//         picture's.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korv {

struct PictureSize {
    int64_t width = 0, height = 0;
};

// False when the bytes are none of these kinds or their header is cut short
// or damaged, so that no size can be told.
bool ReadPictureSize(const uint8_t* bytes, size_t size, PictureSize& out);

}  // namespace korv
