/*
 * Reads the width and height of a PNG, JPEG, GIF, BMP or icon/cursor file from its header, without
 * decoding pixels. ReadPictureSize tries each reader in turn, and the first that recognises the
 * data and parses it gives the result. The readers check the remaining length before reading
 * header fields and return false on data they do not recognise.
 */
#include "gfx/picture_size.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

// After <cstdio>: jpeglib.h needs FILE and does not include it.
#include <jpeglib.h>

namespace korv {

namespace {

// Le16 and Le32 read little-endian fields (GIF, BMP, icon); Be32 reads big-endian ones (PNG).
uint32_t Le16(const uint8_t* p) {
    return p[0] | (p[1] << 8);
}
uint32_t Le32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint32_t Be32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
// BMP heights may be negative, and int64_t holds the magnitude of every int32_t: -2147483648 gives
// 2147483648.
int64_t Magnitude(int32_t v) {
    return v < 0 ? -static_cast<int64_t>(v) : v;
}

bool StartsWith(const uint8_t* bytes, size_t size, const char* magic, size_t n) {
    return size >= n && std::memcmp(bytes, magic, n) == 0;
}

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

// The IHDR chunk must directly follow the signature, with the width at byte 16 and the height at
// byte 20.
bool PngSize(const uint8_t* b, size_t size, PictureSize& out) {
    if (!StartsWith(b, size, kPngSignature, 8) || size < 24 || std::memcmp(b + 12, "IHDR", 4) != 0)
        return false;
    out = {Be32(b + 16), Be32(b + 20)};
    return true;
}

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf escape;
};

// Nothing here may own memory across the error escape.
bool JpegSize(const uint8_t* b, size_t size, PictureSize& out) {
    if (!StartsWith(b, size, "\xFF\xD8", 2)) return false;
    jpeg_decompress_struct cinfo;
    JpegError error;
    cinfo.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = [](j_common_ptr c) {
        std::longjmp(reinterpret_cast<JpegError*>(c->err)->escape, 1);
    };
    error.manager.output_message = [](j_common_ptr) {};
    jpeg_create_decompress(&cinfo);
    if (setjmp(error.escape)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_mem_src(&cinfo, b, static_cast<unsigned long>(size));
    // A header without an image, or one that fails to parse, gives false. A longjmp during reading
    // reaches the setjmp branch instead.
    const bool found = jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK;
    if (found) out = {cinfo.image_width, cinfo.image_height};
    jpeg_destroy_decompress(&cinfo);
    return found;
}

bool GifSize(const uint8_t* b, size_t size, PictureSize& out) {
    if (!StartsWith(b, size, "GIF87a", 6) && !StartsWith(b, size, "GIF89a", 6)) return false;
    if (size < 13) return false;
    // The result is the larger of the screen size and the first image's size in each direction. A
    // 100x50 screen with a 120x40 image gives 120x50.
    const PictureSize screen{Le16(b + 6), Le16(b + 8)};
    size_t at = 13;
    // When the top bit is set, a global colour table of 3 bytes per entry follows, with 2^(n+1)
    // entries; low bits of 7 skip 768 bytes.
    if (b[10] & 0x80) at += 3u << ((b[10] & 7) + 1);
    // Extensions come before the first image; the first image is the one
    // a decoder reads.
    while (at < size) {
        const uint8_t introducer = b[at];
        if (introducer == 0x2C) {
            if (at + 9 > size) return false;
            out = {std::max<int64_t>(screen.width, Le16(b + at + 5)),
                   std::max<int64_t>(screen.height, Le16(b + at + 7))};
            return true;
        }
        if (introducer != 0x21) return false;
        // Skips the extension's introducer and label, then each data sub-block (a length byte plus
        // that many bytes) up to the zero-length block, which ++at passes.
        at += 2;
        while (at < size && b[at] != 0) at += 1 + b[at];
        ++at;
    }
    return false;
}

// The bitmap header that begins at b: the 12-byte OS/2 form or a Windows one.
bool BitmapHeaderSize(const uint8_t* b, size_t size, PictureSize& out) {
    if (size < 12) return false;
    const uint32_t headerSize = Le32(b);
    // The 12-byte OS/2 header has 16-bit sizes. Larger headers hold signed 32-bit width and height
    // at bytes 4 and 8.
    if (headerSize == 12) {
        out = {Le16(b + 4), Le16(b + 6)};
        return true;
    }
    if (headerSize < 16) return false;
    out = {Magnitude(static_cast<int32_t>(Le32(b + 4))),
           Magnitude(static_cast<int32_t>(Le32(b + 8)))};
    return true;
}

bool BmpSize(const uint8_t* b, size_t size, PictureSize& out) {
    if (!StartsWith(b, size, "BM", 2) || size < 14) return false;
    return BitmapHeaderSize(b + 14, size - 14, out);
}

bool IconSize(const uint8_t* b, size_t size, PictureSize& out) {
    // The first word must be zero and the second 1 or 2. The third gives the number of 16-byte
    // directory entries that follow.
    if (size < 6 || Le16(b) != 0 || (Le16(b + 2) != 1 && Le16(b + 2) != 2)) return false;
    const uint32_t count = Le16(b + 4);
    if (count == 0 || 6 + 16 * static_cast<size_t>(count) > size) return false;
    PictureSize largest;
    for (uint32_t i = 0; i < count; ++i) {
        // The image offset is the last 4 bytes of each 16-byte entry.
        const uint32_t offset = Le32(b + 6 + 16 * i + 12);
        if (offset >= size) return false;
        PictureSize one;
        if (PngSize(b + offset, size - offset, one)) {
        } else if (BitmapHeaderSize(b + offset, size - offset, one)) {
            one.height /= 2;  // the picture and its mask, one above the other
        } else {
            return false;
        }
        // Width and height are maximised separately, so entries of 16x48 and 32x32 give 32x48.
        largest = {std::max(largest.width, one.width), std::max(largest.height, one.height)};
    }
    out = largest;
    return true;
}

}  // namespace

// The order matters only where data could satisfy two readers. Every reader but IconSize starts
// from a fixed signature.
bool ReadPictureSize(const uint8_t* bytes, size_t size, PictureSize& out) {
    return PngSize(bytes, size, out) || JpegSize(bytes, size, out) || GifSize(bytes, size, out) ||
           BmpSize(bytes, size, out) || IconSize(bytes, size, out);
}

}  // namespace korv
