// Coverage of flattened outlines (path.h) on the pixel grid, anti-aliased:
// 0 outside, 1 inside, the covered fraction on the edges.
#pragma once

#include <vector>

#include "contentgen/image.h"
#include "contentgen/path.h"

namespace korv::contentgen {

// Fills by the nonzero winding rule; open polylines count as closed.
Mask FillCoverage(const std::vector<Polyline>& lines, int w, int h);

// A line of `width` along each polyline with round ends and joins. With a
// `taper`, the width runs from `width` at the start of each polyline to
// `width * taper` at its end, as a brush stroke lifts off.
Mask StrokeCoverage(const std::vector<Polyline>& lines, double width, int w, int h,
                    double taper = 1.0);

}  // namespace korv::contentgen
