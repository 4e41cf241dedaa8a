// Painted layers that several pictures share: each takes one item of a
// source and paints it over the whole picture. The keys of each item:
//
//   sky      gradient="0:#.. 1:#.."      top (0) to bottom (1)
//   nebula   color= strength= scale=PX low=0..1 high=0..1 [offset=N]
//                                        soft clouds: fractal noise above
//                                        `low` fades in until `high`
//   glow     x= y= radius-x= radius-y= color= strength=
//                                        soft light around a point
//   stars    count= color= [color2=] brightest=0..1 glints=N
//            [bottom-fade=0..1] [offset=N] [top=PX bottom=PX]
//                                        scattered points, the brightest
//                                        few with four soft spikes; only
//                                        between top and bottom if given
//   vignette strength=0..1 inner= outer= darkening toward the corners
//                                        (distances in half-widths)
//
// `seed` is the picture's own; `offset` varies the pattern between two
// items of one picture.
#pragma once

#include <cstdint>

#include "contentgen/image.h"
#include "contentgen/source_file.h"

namespace korv::contentgen {

void PaintSky(Image& img, const Record& r);
void PaintNebula(Image& img, const Record& r, std::uint64_t seed);
void PaintGlow(Image& img, const Record& r);
void PaintStars(Image& img, const Record& r, std::uint64_t seed);
void PaintVignette(Image& img, const Record& r);

// A round soft dot at a sub-pixel position, added like light.
void Splat(Image& img, double cx, double cy, double sigma, Rgb color, float amount);

}  // namespace korv::contentgen
