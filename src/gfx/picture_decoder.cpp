/*
 * Reads a picture file whole, checks it is a kind the caller accepts, and reads its width and
 * height from the header before decoding anything. Four-component JPEG files are decoded here
 * through libjpeg. Every other file goes through SDL_image and is converted to ARGB8888. Partly
 * transparent pixels are then blended over the given background, so the output is always opaque
 * 0x00RRGGBB. Every refusal goes through Refuse, which fills errorNumber and description.
 * DecodePicture turns a std::bad_alloc thrown anywhere on the way into an out-of-memory report.
 */
#include "gfx/picture_decoder.h"

#include <SDL.h>
#include <SDL_image.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "files/file_io.h"
#include "gfx/picture_size.h"

namespace korv {

namespace {

// A picture for a 320x320 window is far below this; a header that claims more
// is taken for a damaged or hostile file, not decoded.
constexpr int64_t kMaxPictureSide = 4096;

// PictureKind::Platform takes only these formats, so a PNG file passed as Platform is refused.
bool AcceptedByPlatformLoader(SDL_RWops* rw) {
    return IMG_isJPG(rw) || IMG_isGIF(rw) || IMG_isBMP(rw) || IMG_isICO(rw) || IMG_isCUR(rw);
}

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf escape;
};

enum class CmykJpeg { NotCmyk, Decoded, Damaged };

// SDL_image hands a four-component (CMYK or YCCK) JPEG file over as its raw
// ink values taken for blue, green, red and alpha: red and blue swap places
// and the black ink turns into transparency. Such files are decoded here.
// Nothing in this function may own memory across the error escape, so the
// rows live in libjpeg's own pool.
CmykJpeg DecodeCmykJpeg(const std::string& bytes, DecodedPicture& out) {
    jpeg_decompress_struct cinfo;
    JpegError error;
    cinfo.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = [](j_common_ptr c) {
        std::longjmp(reinterpret_cast<JpegError*>(c->err)->escape, 1);
    };
    error.manager.output_message = [](j_common_ptr) {};
    jpeg_create_decompress(&cinfo);
    // setjmp returns nonzero only when error_exit longjmps back from inside libjpeg. The struct is
    // destroyed there, and the file counts as damaged.
    if (setjmp(error.escape)) {
        jpeg_destroy_decompress(&cinfo);
        return CmykJpeg::Damaged;
    }
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    // Grey and three-component files return NotCmyk, so Decode hands them on to SDL_image.
    if (cinfo.num_components != 4) {
        jpeg_destroy_decompress(&cinfo);
        return CmykJpeg::NotCmyk;
    }
    cinfo.out_color_space = JCS_CMYK;
    jpeg_start_decompress(&cinfo);
    // Adobe's programs write the inks inverted, 255 for none; others plain.
    const unsigned none = cinfo.saw_Adobe_marker ? 255 : 0;
    const int w = static_cast<int>(cinfo.output_width), h = static_cast<int>(cinfo.output_height);
    // The row comes from the JPOOL_IMAGE pool, so jpeg_destroy_decompress frees it on every path,
    // including the longjmp.
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                cinfo.output_width * 4, 1);
    out.width = w;
    out.height = h;
    // A std::bad_alloc would leave by exception and skip jpeg_destroy_decompress. The struct is
    // destroyed here first, and the exception goes on to DecodePicture.
    try {
        out.pixels.assign(static_cast<size_t>(w) * h, 0);
    } catch (const std::bad_alloc&) {
        jpeg_destroy_decompress(&cinfo);
        throw;
    }
    for (int y = 0; y < h; ++y) {
        jpeg_read_scanlines(&cinfo, row, 1);
        for (int x = 0; x < w; ++x) {
            const JSAMPLE* ink = row[0] + 4 * x;
            // XOR-ing with none and then 255 turns each stored value into lightness, with 255
            // meaning no ink. With the Adobe marker the stored value is kept as it is; without it,
            // it becomes 255 minus the value.
            const unsigned k = ink[3] ^ none ^ 255;  // 255 = no black
            // Each channel's lightness is scaled by the black's and rounded to nearest. For
            // example, cyan at 255 (none) with k = 128 gives (255*128+127)/255 = 128 for red.
            auto light = [&](int i) { return ((ink[i] ^ none ^ 255) * k + 127) / 255; };
            out.pixels[static_cast<size_t>(y) * w + x] =
                (light(0) << 16) | (light(1) << 8) | light(2);
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return CmykJpeg::Decoded;
}

// Always returns false, so a caller can return its result directly.
bool Refuse(int number, std::string text, int& errorNumber, std::string& description) {
    errorNumber = number;
    description = std::move(text);
    return false;
}

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
struct RwClose {
    void operator()(SDL_RWops* rw) const { SDL_RWclose(rw); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;
using RwPtr = std::unique_ptr<SDL_RWops, RwClose>;

bool Decode(const std::string& path, PictureKind kind, Color background, DecodedPicture& out,
            int& errorNumber, std::string& description) {
    std::string bytes;
    // The size cap file_caps::kPicture keeps an oversized file from being read in full. Its
    // failure is reported as an invalid picture, not as an access error.
    const FileResult read = ReadWholeFile(path, file_caps::kPicture, bytes);
    if (read.failure == FileFailure::Missing)
        return Refuse(kErrFileNotFound, "ファイルが見つかりません。 (" + path + ")", errorNumber,
                      description);
    if (read.failure == FileFailure::TooLarge)
        return Refuse(kErrInvalidPicture,
                      "ピクチャが不正です。 (" + path + ": larger than " +
                          std::to_string(file_caps::kPicture) + " bytes)",
                      errorNumber, description);
    // A failure with no system error number is reported as "not a file".
    if (!read)
        return Refuse(kErrFileAccess,
                      "ファイルを読み込めません。 (" + path + ": " +
                          (read.errorNumber ? std::strerror(read.errorNumber) : "not a file") + ")",
                      errorNumber, description);
    auto invalid = [&](const std::string& why) {
        return Refuse(kErrInvalidPicture,
                      "ピクチャが不正です。 (" + path + (why.empty() ? "" : ": " + why) + ")",
                      errorNumber, description);
    };

    // The cap keeps the size well inside an int.
    if (bytes.empty()) return invalid("");
    // The stream reads bytes in place, so bytes must outlive it. rw is declared later, so it is
    // destroyed first.
    const RwPtr rw(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())));
    if (!rw) return invalid(SDL_GetError());
    const bool rightKind =
        kind == PictureKind::Png ? IMG_isPNG(rw.get()) : AcceptedByPlatformLoader(rw.get());
    if (!rightKind) return invalid("");
    PictureSize size;
    // The size comes from the header alone. A file claiming 5000x100 is refused as "5000x100
    // pixels, more than 4096 on a side" before any pixel memory is taken.
    if (!ReadPictureSize(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), size))
        return invalid("no size in its header");
    if (size.width > kMaxPictureSide || size.height > kMaxPictureSide)
        return invalid(std::to_string(size.width) + "x" + std::to_string(size.height) +
                       " pixels, more than " + std::to_string(kMaxPictureSide) + " on a side");
    // The CMYK path is tried first. NotCmyk falls through to SDL_image, and Damaged stops here.
    if (kind == PictureKind::Platform && IMG_isJPG(rw.get())) {
        const CmykJpeg cmyk = DecodeCmykJpeg(bytes, out);
        if (cmyk == CmykJpeg::Decoded) return true;
        if (cmyk == CmykJpeg::Damaged) return invalid("");
    }
    // The second argument 0 leaves the stream open, so RwPtr still owns and closes it.
    const SurfacePtr loaded(IMG_Load_RW(rw.get(), 0));
    if (!loaded) return invalid(IMG_GetError());
    // After conversion every pixel is one uint32_t with alpha in the top byte, whatever the source
    // format.
    const SurfacePtr argb(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    if (!argb) return invalid(SDL_GetError());
    out.width = argb->w;
    out.height = argb->h;
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    const uint32_t bg = background.Pixel();
    // Rows are stepped by pitch, not by width times four, because a surface row may be padded.
    for (int y = 0; y < out.height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(argb->pixels) + static_cast<size_t>(y) * argb->pitch);
        for (int x = 0; x < out.width; ++x) {
            const uint32_t p = row[x];
            const unsigned a = p >> 24;
            uint32_t rgb = p & 0xFFFFFF;
            // Blending rounds to nearest. Black at a = 128 over a white background gives (0 +
            // 255*127 + 127)/255 = 127 in each channel.
            if (a != 255) {
                auto mix = [a](unsigned f, unsigned b) {
                    return (f * a + b * (255 - a) + 127) / 255;
                };
                rgb = (mix((p >> 16) & 0xFF, (bg >> 16) & 0xFF) << 16) |
                      (mix((p >> 8) & 0xFF, (bg >> 8) & 0xFF) << 8) | mix(p & 0xFF, bg & 0xFF);
            }
            out.pixels[static_cast<size_t>(y) * out.width + x] = rgb;
        }
    }
    return true;
}

}  // namespace

// On std::bad_alloc, out is reset, so a caller never sees half-filled dimensions or pixels.
bool DecodePicture(const std::string& path, PictureKind kind, Color background, DecodedPicture& out,
                   int& errorNumber, std::string& description) {
    try {
        return Decode(path, kind, background, out, errorNumber, description);
    } catch (const std::bad_alloc&) {
        out = DecodedPicture{};
        return Refuse(kErrOutOfMemory, "メモリが不足しています。 (" + path + ")", errorNumber,
                      description);
    }
}

}  // namespace korv
