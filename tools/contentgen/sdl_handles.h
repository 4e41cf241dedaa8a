/*
 * SurfacePtr owns an SDL surface and frees it with SDL_FreeSurface when it is destroyed.
 */
#pragma once

#include <SDL.h>

#include <memory>

namespace korv::contentgen {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

}  // namespace korv::contentgen
