/*
 * Saves a Surface as PNG by wrapping its pixel vector, without copying it, in an SDL surface that
 * SDL_image writes.
 */
#include "gfx/picture_writer.h"

#include <SDL.h>
#include <SDL_image.h>

#include "gfx/surface.h"

namespace korv {

bool SaveSurfacePng(const Surface& s, const std::string& path) {
    // The pitch is width * 4 bytes because the rows are packed 32-bit pixels.
    SDL_Surface* view =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(s.pixels().data()), s.width(),
                                           s.height(), 32, s.width() * 4, SDL_PIXELFORMAT_RGB888);
    if (!view) return false;
    const bool ok = IMG_SavePNG(view, path.c_str()) == 0;
    SDL_FreeSurface(view);
    return ok;
}

}  // namespace korv
