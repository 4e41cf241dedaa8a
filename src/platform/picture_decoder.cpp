/*
 * Decodes a picture file with SDL_image into a width-by-height grid of opaque 0xRRGGBB pixels,
 * blending any translucent pixel over a given background colour. On failure it returns false with
 * an error number and a Japanese description that names the path.
 */
#include "platform/picture_decoder.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace korv {

namespace {

// The non-PNG kinds the platform loader takes; each test looks at the file's content, not its
// extension.
bool AcceptedByPlatformLoader(SDL_RWops* rw) {
    return IMG_isJPG(rw) || IMG_isGIF(rw) || IMG_isBMP(rw) || IMG_isICO(rw) || IMG_isCUR(rw);
}

}  // namespace

bool DecodePicture(const std::string& path, PictureKind kind, Color background,
                   DecodedPicture& out, int& errorNumber, std::string& description) {
    errno = 0;
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) {
        // A failure that leaves errno at 0 counts as not found; only another errno becomes an
        // access error with its text.
        const bool missing = errno == ENOENT || errno == ENOTDIR || errno == 0;
        errorNumber = missing ? kErrFileNotFound : kErrFileAccess;
        description = missing ? "ファイルが見つかりません。 (" + path + ")"
                              : "ファイルを読み込めません。 (" + path + ": " + std::strerror(errno) + ")";
        return false;
    }
    // A file of the wrong kind is refused without decoding, and its description then carries no
    // SDL error text.
    const bool rightKind = kind == PictureKind::Png ? IMG_isPNG(rw) : AcceptedByPlatformLoader(rw);
    // With freesrc 0 the stream stays open after decoding, so it is closed here on every path.
    SDL_Surface* loaded = rightKind ? IMG_Load_RW(rw, 0) : nullptr;
    SDL_RWclose(rw);
    if (!loaded) {
        errorNumber = kErrInvalidPicture;
        description = "ピクチャが不正です。 (" + path +
                      (rightKind ? std::string(": ") + IMG_GetError() : std::string()) + ")";
        return false;
    }
    // Whatever the source format, this gives one 32-bit word per pixel with alpha in the top byte.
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
                // Each channel is blended with rounding: alpha 128, foreground 255 and background
                // 0 give (32640 + 0 + 127) / 255 = 128.
                auto mix = [a](unsigned f, unsigned b) { return (f * a + b * (255 - a) + 127) / 255; };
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
