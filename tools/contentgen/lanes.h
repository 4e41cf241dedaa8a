// The lanes of the backdrop, fanning up from a vanishing point, and the
// cross lines between them. Keys:
//
//   lanes   count= vanish-x= vanish-y= top-width= color= strength= width=PX
//           glow=0..1 glow-width=PX fill=0..1 fade-top=PX fade-vanish=PX
//                                          lane lines fanning out from the
//                                          vanishing point, top-width apart
//                                          at the top of the picture; `fill`
//                                          tints every other lane
//   rungs   count= first=PX ratio=0..1 color= strength= width=PX
//                                          cross lines between the outer
//                                          lanes, spaced in perspective (after
//                                          the lanes they cross)
#pragma once

#include "contentgen/image.h"
#include "contentgen/source_file.h"

namespace korv::contentgen {

struct Lanes {
    int count = 5;
    double vx = 160, vy = 330, topWidth = 560;
    float fadeTop = 0, fadeVanish = 0;
    // How strongly lane lines show at a height: they melt into the sky near
    // the top and into the glow near the vanishing point.
    float Profile(double y) const {
        return Smoothstep(0.0f, fadeTop, static_cast<float>(y)) *
               Smoothstep(0.0f, fadeVanish, static_cast<float>(vy - y));
    }
    // Horizontal position across the fan of lanes: 0 at the left edge, 1 at
    // the right edge, at any height.
    double Across(double x, double y) const { return (x - vx) / (vy - y) * vy / topWidth + 0.5; }
    double LineX(int i, double y) const {
        return vx + (static_cast<double>(i) / count - 0.5) * topWidth * (vy - y) / vy;
    }
};

Lanes PaintLanes(Image& img, const Record& r);
void PaintRungs(Image& img, const Record& r, const Lanes& lanes);

}  // namespace korv::contentgen
