#include "gfx/picture_decoder.h"

#include <SDL.h>
#include <SDL_image.h>
#include <jpeglib.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace korv {

namespace {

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
CmykJpeg DecodeCmykJpeg(const std::vector<uint8_t>& bytes, DecodedPicture& out) {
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
        return CmykJpeg::Damaged;
    }
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.num_components != 4) {
        jpeg_destroy_decompress(&cinfo);
        return CmykJpeg::NotCmyk;
    }
    cinfo.out_color_space = JCS_CMYK;
    jpeg_start_decompress(&cinfo);
    // Adobe's programs write the inks inverted, 255 for none; others plain.
    const unsigned none = cinfo.saw_Adobe_marker ? 255 : 0;
    const int w = static_cast<int>(cinfo.output_width), h = static_cast<int>(cinfo.output_height);
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                cinfo.output_width * 4, 1);
    out.width = w;
    out.height = h;
    out.pixels.assign(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y) {
        jpeg_read_scanlines(&cinfo, row, 1);
        for (int x = 0; x < w; ++x) {
            const JSAMPLE* ink = row[0] + 4 * x;
            const unsigned k = ink[3] ^ none ^ 255;  // 255 = no black
            auto light = [&](int i) { return ((ink[i] ^ none ^ 255) * k + 127) / 255; };
            out.pixels[static_cast<size_t>(y) * w + x] =
                (light(0) << 16) | (light(1) << 8) | light(2);
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return CmykJpeg::Decoded;
}

std::vector<uint8_t> ReadAll(SDL_RWops* rw) {
    std::vector<uint8_t> bytes;
    uint8_t buffer[16 * 1024];
    size_t n;
    while ((n = SDL_RWread(rw, buffer, 1, sizeof buffer)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    SDL_RWseek(rw, 0, RW_SEEK_SET);
    return bytes;
}

}  // namespace

bool DecodePicture(const std::string& path, PictureKind kind, Color background, DecodedPicture& out,
                   int& errorNumber, std::string& description) {
    errno = 0;
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) {
        const bool missing = errno == ENOENT || errno == ENOTDIR || errno == 0;
        errorNumber = missing ? kErrFileNotFound : kErrFileAccess;
        description =
            missing ? "ファイルが見つかりません。 (" + path + ")"
                    : "ファイルを読み込めません。 (" + path + ": " + std::strerror(errno) + ")";
        return false;
    }
    const bool rightKind = kind == PictureKind::Png ? IMG_isPNG(rw) : AcceptedByPlatformLoader(rw);
    if (rightKind && kind == PictureKind::Platform && IMG_isJPG(rw)) {
        const CmykJpeg cmyk = DecodeCmykJpeg(ReadAll(rw), out);
        if (cmyk != CmykJpeg::NotCmyk) SDL_RWclose(rw);
        if (cmyk == CmykJpeg::Decoded) return true;
        if (cmyk == CmykJpeg::Damaged) {
            errorNumber = kErrInvalidPicture;
            description = "ピクチャが不正です。 (" + path + ")";
            return false;
        }
    }
    SDL_Surface* loaded = rightKind ? IMG_Load_RW(rw, 0) : nullptr;
    SDL_RWclose(rw);
    if (!loaded) {
        errorNumber = kErrInvalidPicture;
        description = "ピクチャが不正です。 (" + path +
                      (rightKind ? std::string(": ") + IMG_GetError() : std::string()) + ")";
        return false;
    }
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!argb) {
        errorNumber = kErrInvalidPicture;
        description = "ピクチャが不正です。 (" + path + ": " + SDL_GetError() + ")";
        return false;
    }
    out.width = argb->w;
    out.height = argb->h;
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    const uint32_t bg = background.Pixel();
    for (int y = 0; y < out.height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(argb->pixels) + static_cast<size_t>(y) * argb->pitch);
        for (int x = 0; x < out.width; ++x) {
            const uint32_t p = row[x];
            const unsigned a = p >> 24;
            uint32_t rgb = p & 0xFFFFFF;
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
    SDL_FreeSurface(argb);
    return true;
}

}  // namespace korv
