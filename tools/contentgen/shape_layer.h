// The `shape` item of a picture: vector outlines, placed, repeated or
// scattered, filled or stroked, and composited with a paint. Keys:
//
//   one outline        path="M .. Z"                the notation of path.h
//                      circle="cx cy r"
//                      ellipse="cx cy rx ry"
//                      rect="x y w h" [radius=]
//                      star="cx cy points outer inner"
//                      sector="cx cy inner outer from to"
//                                                   degrees clockwise from up
//                      ridge="base amplitude scale" [sharpness=0..1]
//                                                   a skyline of fractal noise,
//                                                   filled down to the bottom
//                      circuit="x y w h grid traces steps"
//                                                   traces of a circuit board
//                                                   with round pads (stroke)
//   placement          at="x y" rotate=DEG scale= [scale-y=]
//                                                   about the outline's origin
//   copies             repeat=N step="dx dy" step-rotate=DEG step-scale=
//                      or scatter=N region="x y w h" [spin=DEG]
//                      [size-jitter=0..1]           random places and turns
//   paint              color=#..  or  fill="0:#.. 1:#.." with from="x y"
//                      to="x y" (linear) or radial="cx cy r"
//                      [color2=#..]                 each copy a random mix
//   stroke             stroke=WIDTH [taper=]        a line along the outline
//                                                   instead of a fill
//   edge               edge=WIDTH edge-color=#..    a line along a filled
//                                                   outline, copy by copy
//   look               opacity=0..1 mode=over|add|multiply blur=PX
//                      glow-radius= glow-color= glow-strength=
//                      shadow-x= shadow-y= shadow-blur= shadow-color=
//                      shadow-strength=
//   [offset=N]         varies the random choices (ridge, scatter, color2)
#pragma once

#include <cstdint>

#include "contentgen/image.h"
#include "contentgen/source_file.h"

namespace korv::contentgen {

void PaintShape(Image& img, const Record& r, std::uint64_t seed);

// Parses a quoted list of `count` numbers, each within min..max.
std::vector<double> NumberList(const Record& r, const std::string& key, size_t count, double min,
                               double max);

}  // namespace korv::contentgen
