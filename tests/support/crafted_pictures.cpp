/*
 * Builds small picture files for loader tests. Encode compresses a patterned picture with libjpeg
 * into memory, and JpegClaiming then overwrites the height and width in its baseline frame header,
 * so the file claims any size. PngClaiming writes a real one-pixel PNG through the game's own
 * writer in a temporary folder and reads it back. It then patches the IHDR width and height and
 * recomputes that chunk's checksum with Crc32, so the chunk still checks. PutBigEndian does all
 * the patching, because both formats store sizes most significant byte first.
 */
#include "support/crafted_pictures.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

// After <cstdio>: jpeglib.h needs FILE and does not include it.
#include <jpeglib.h>

#include "gfx/picture_writer.h"
#include "gfx/surface.h"
#include "support/temp_folder.h"

namespace korv::test {

namespace {

std::string Encode(int width, int height, bool cmyk) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = cmyk ? 4 : 3;
    cinfo.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    if (cmyk) cinfo.write_Adobe_marker = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    // A row holds width samples of 3 or 4 components each; every row gets a varying byte pattern
    // so that the picture is not flat.
    std::vector<JSAMPLE> row(static_cast<size_t>(width) * cinfo.input_components);
    for (int y = 0; y < height; ++y) {
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = static_cast<JSAMPLE>((i * 37 + y * 11) & 0xFF);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The bytes are copied out before the compressor is destroyed; the buffer that jpeg_mem_dest
    // allocated stays the caller's to free, which the next lines do.
    std::string bytes(reinterpret_cast<const char*>(out), outSize);
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return bytes;
}

void PutBigEndian(std::string& bytes, size_t at, uint32_t v, int n) {
    // Writes the low n bytes of v, most significant first: v = 0x0102 with n = 2 writes 0x01 and
    // then 0x02.
    for (int i = 0; i < n; ++i) bytes[at + i] = static_cast<char>((v >> (8 * (n - 1 - i))) & 0xFF);
}

uint32_t Crc32(const std::string& bytes, size_t from, size_t to) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = from; i < to; ++i) {
        crc ^= static_cast<uint8_t>(bytes[i]);
        for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

}  // namespace

std::string JpegClaiming(int width, int height, bool cmyk) {
    std::string bytes = Encode(8, 8, cmyk);
    // The baseline frame header: FF C0, length, precision, height, width.
    const size_t sof = bytes.find("\xFF\xC0");
    if (sof == std::string::npos) throw std::runtime_error("no frame header in the JPEG");
    // Offset +5 skips the marker (2 bytes), the length (2) and the precision (1); the width
    // follows the two-byte height at +7.
    PutBigEndian(bytes, sof + 5, static_cast<uint32_t>(height), 2);
    PutBigEndian(bytes, sof + 7, static_cast<uint32_t>(width), 2);
    return bytes;
}

std::string Jpeg(int width, int height) {
    return Encode(width, height, false);
}

std::string PngClaiming(uint32_t width, uint32_t height) {
    const TempFolder folder("png");
    const std::string path = (folder.path() / "one.png").string();
    if (!SaveSurfacePng(Surface(1, 1, kYellow), path))
        throw std::runtime_error("cannot write " + path);
    std::string bytes = ReadBytes(path);
    // Signature, then the IHDR chunk: length, type, width, height, ..., checksum.
    PutBigEndian(bytes, 16, width, 4);
    PutBigEndian(bytes, 20, height, 4);
    // The checksum covers the chunk type and data, bytes 12 up to 29, but not the length.
    PutBigEndian(bytes, 29, Crc32(bytes, 12, 29), 4);
    return bytes;
}

}  // namespace korv::test
