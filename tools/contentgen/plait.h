// The `plait` item of a picture: two families of diagonal bands woven
// over and under each other at every crossing, as in Celtic knotwork.
// Keys:
//
//   region="x y w h"        where the plait lies; it fades out over `fade`
//   [fade=PX]               pixels at the region's edges
//   spacing=PX band=PX      distance between parallel bands; band width
//   color=#.. [light=#..]   the band, lighter toward its middle
//   edge=#.. [edge-width=]  the line along both sides of a band
//   [opacity=0..1]
#pragma once

#include "contentgen/image.h"
#include "contentgen/source_file.h"

namespace korv::contentgen {

void PaintPlait(Image& img, const Record& r);

}  // namespace korv::contentgen
