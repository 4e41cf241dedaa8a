/*
 * Draws the woven plait. PaintPlait reads the region, band and colour keys and refuses bands whose
 * edges would touch their neighbours. For each pixel centre inside the region it rotates into
 * diagonal coordinates, finds the nearest band of each family and the distance to it, and paints
 * both cross-sections with Layer. The parity of the crossing decides which band is painted last
 * and so lies on top. An optional fade scales the opacity down toward the region's borders.
 */
#include "contentgen/plait.h"

#include <algorithm>
#include <cmath>

#include "contentgen/shape_layer.h"

namespace korv::contentgen {

namespace {

struct Band {
    double spacing, half, edge;
    Rgb color, light, edgeColor;
};

// Paints one band's cross-section at distance d from its middle.
void Layer(Rgb& p, const Band& b, double d, float opacity) {
    // Both coverages ramp over one pixel around their outer edge. With half 4 and edge 1, d = 5
    // gives rim 0.5 and body 0, and d = 4 gives rim 1 and body 0.5.
    const auto rim = static_cast<float>(std::clamp(b.half + b.edge + 0.5 - d, 0.0, 1.0));
    const auto body = static_cast<float>(std::clamp(b.half + 0.5 - d, 0.0, 1.0));
    if (rim <= 0.0f) return;
    p = Mix(p, b.edgeColor, rim * opacity);
    // The middle of the band (across 0) takes the `light` colour, shading quadratically to `color`
    // at the band's sides.
    const double across = std::clamp(d / b.half, 0.0, 1.0);
    const Rgb c = Mix(b.color, b.light, static_cast<float>(1.0 - across * across));
    p = Mix(p, c, body * opacity);
}

}  // namespace

void PaintPlait(Image& img, const Record& r) {
    auto region = NumberList(r, "region", 4, -10000, 10000);
    const double fade = r.NumberOr("fade", 0.0, 0.0, 1000.0);
    Band b;
    b.spacing = r.Number("spacing", 2.0, 1000.0);
    b.half = r.Number("band", 0.5, 1000.0) / 2.0;
    b.color = r.Color("color");
    b.light = r.ColorOr("light", b.color);
    b.edgeColor = r.Color("edge");
    b.edge = r.NumberOr("edge-width", 1.0, 0.0, 100.0);
    const auto opacity = static_cast<float>(r.NumberOr("opacity", 1.0, 0.0, 1.0));
    r.Finish();
    // Both sides of a band, edges included, must fit in one spacing: band 6 with edge-width 1
    // spans 8, so spacing must be more than 8.
    if (2 * (b.half + b.edge) >= b.spacing) r.Fail("band and edges must be narrower than spacing");

    const double s = b.spacing;
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            const double lx = x + 0.5 - region[0], ly = y + 0.5 - region[1];
            if (lx < 0 || ly < 0 || lx > region[2] || ly > region[3]) continue;
            float k = opacity;
            if (fade > 0.0) {
                const double inside = std::min({lx, ly, region[2] - lx, region[3] - ly});
                // Opacity rises smoothly from 0 at the region border to full at `fade` pixels
                // inside.
                k *= Smoothstep(0.0f, static_cast<float>(fade), static_cast<float>(inside));
            }
            if (k <= 0.0f) continue;
            // Diagonal coordinates: bands of one family run along p, the other along q.
            const double p = (lx + ly) / std::sqrt(2.0), q = (lx - ly) / std::sqrt(2.0);
            // i and j index the nearest band of each family, so dA and dB are never more than half
            // a spacing.
            const double i = std::round(q / s), j = std::round(p / s);
            const double dA = std::abs(q - i * s), dB = std::abs(p - j * s);
            // At each crossing the band on top alternates, like a weave.
            const bool aOnTop = static_cast<long long>(i + j) % 2 == 0;
            Rgb& px = img.At(x, y);
            if (aOnTop) {
                Layer(px, b, dB, k);
                Layer(px, b, dA, k);
            } else {
                Layer(px, b, dA, k);
                Layer(px, b, dB, k);
            }
        }
}

}  // namespace korv::contentgen
