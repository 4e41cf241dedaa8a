// Small picture files whose headers claim a size of the test's choosing, for
// tests of what a loader does with a header that asks for too much.
#pragma once

#include <cstdint>
#include <string>

namespace korv::test {

// A JPEG file of a few hundred bytes: an 8x8 picture, four-component (CMYK,
// Adobe's inverted form) or three-component, whose frame header then claims
// width by height. A decoder that believes it decodes that many pixels of
// grey.
std::string JpegClaiming(int width, int height, bool cmyk);
// A real JPEG file of the given size (for the largest size that must load).
std::string Jpeg(int width, int height);
// A one-pixel PNG file whose IHDR chunk claims width by height, with the
// chunk's checksum made to match.
std::string PngClaiming(uint32_t width, uint32_t height);

}  // namespace korv::test
