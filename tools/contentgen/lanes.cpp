/*
 * Paints the backdrop's lane fan and the rungs across it. PaintLanes reads the lanes record into a
 * Lanes value and returns it, so PaintRungs uses the same vanishing point, top width, lane count
 * and fade profile; it must therefore run after PaintLanes. For every pixel above the vanishing
 * point, PaintLanes tints alternate lanes with Blend, then adds line cover and a Gaussian halo
 * from the nearest boundary line with Add.
 */
#include "contentgen/lanes.h"

#include <algorithm>
#include <cmath>

namespace korv::contentgen {

Lanes PaintLanes(Image& img, const Record& r) {
    Lanes lanes;
    lanes.count = r.Integer("count", 1, 16);
    lanes.vx = r.Number("vanish-x", -1000, 1000);
    lanes.vy = r.Number("vanish-y", 1, 2000);
    lanes.topWidth = r.Number("top-width", 1, 5000);
    Rgb color = r.Color("color");
    auto strength = static_cast<float>(r.Number("strength", 0.0, 1.0));
    auto width = static_cast<float>(r.Number("width", 0.1, 20));
    auto glow = static_cast<float>(r.Number("glow", 0.0, 1.0));
    auto glowWidth = static_cast<float>(r.Number("glow-width", 0.1, 100));
    auto fill = static_cast<float>(r.Number("fill", 0.0, 1.0));
    lanes.fadeTop = static_cast<float>(r.Number("fade-top", 0, 2000));
    lanes.fadeVanish = static_cast<float>(r.Number("fade-vanish", 0, 2000));
    r.Finish();

    for (int y = 0; y < img.h; ++y) {
        double cy = y + 0.5;
        // Rows at or below the vanishing point are skipped; vanish-y is at least 1, so dividing by
        // vy is always defined.
        if (cy >= lanes.vy) continue;
        float profile = lanes.Profile(cy);
        // Lines get thinner toward the vanishing point, as in perspective.
        float depth = static_cast<float>((lanes.vy - cy) / lanes.vy);
        // depth is 1 at the top row and 0 at the vanishing point, so a width of 2 draws about 2
        // pixels at the top and 1.1 near the vanishing point.
        float w = width * (0.55f + 0.45f * depth);
        for (int x = 0; x < img.w; ++x) {
            double cx = x + 0.5;
            double u = lanes.Across(cx, cy);
            if (fill > 0.0f && u >= 0.0 && u < 1.0) {
                // u in [0, 1) maps to lanes 0..count-1, and only odd lanes are tinted; e.g. with
                // count 5, lanes 1 and 3.
                int lane = static_cast<int>(u * lanes.count);
                if (lane % 2 == 1) img.Blend(x, y, color, fill * profile);
            }
            float cover = 0.0f, halo = 0.0f;
            // There are count + 1 boundary lines, from the left edge (0) to the right edge
            // (count).
            for (int i = 0; i <= lanes.count; ++i) {
                // Perpendicular distance to the line through the vanishing point.
                double tx = lanes.LineX(i, 0.0) - lanes.vx, ty = -lanes.vy;
                double len = std::sqrt(tx * tx + ty * ty);
                // Cross product of the pixel offset with the line's direction, divided by the
                // direction's length, gives the distance from the pixel to the infinite line.
                double d = std::abs((cx - lanes.vx) * ty - (cy - lanes.vy) * tx) / len;
                // Cover is 1 within w/2 - 0.5 of a line and fades to 0 one pixel further; the
                // maximum over all lines is kept, so lines never add up.
                cover = std::max(cover,
                                 std::clamp(w * 0.5f + 0.5f - static_cast<float>(d), 0.0f, 1.0f));
                // The halo narrows toward the vanishing point, down to 0.4 of glow-width.
                float g = static_cast<float>(d) / (glowWidth * (0.4f + 0.6f * depth));
                halo = std::max(halo, std::exp(-g * g));
            }
            img.Add(x, y, color, (cover * strength + halo * glow) * profile);
        }
    }
    return lanes;
}

void PaintRungs(Image& img, const Record& r, const Lanes& lanes) {
    int count = r.Integer("count", 0, 100);
    double dist = r.Number("first", 1, 2000);
    double ratio = r.Number("ratio", 0.05, 0.99);
    Rgb color = r.Color("color");
    auto strength = static_cast<float>(r.Number("strength", 0.0, 1.0));
    auto width = static_cast<float>(r.Number("width", 0.1, 20));
    r.Finish();
    // Each rung lies dist above the vanishing point, and dist shrinks by ratio each time, so rungs
    // crowd toward it; e.g. first 100 with ratio 0.5 puts them 100, 50 and 25 pixels above vy.
    for (int i = 0; i < count; ++i, dist *= ratio) {
        double ry = lanes.vy - dist;
        float depth = static_cast<float>(dist / lanes.vy);
        // Rung width falls from its full value at depth 1 to 0.4 of it at the vanishing point.
        float w = width * (0.4f + 0.6f * depth);
        float k = strength * lanes.Profile(ry);
        // The rows examined reach w + 2 past the rung's centre line; rows with no cover are
        // skipped.
        for (int y = static_cast<int>(ry - w - 2); y <= static_cast<int>(ry + w + 2); ++y) {
            float d = std::abs(static_cast<float>(y + 0.5 - ry));
            float cover = std::clamp(w * 0.5f + 0.5f - d, 0.0f, 1.0f);
            if (cover <= 0.0f) continue;
            // A rung spans the outer lane lines at its own height, so it widens as it moves away
            // from the vanishing point.
            double left = lanes.LineX(0, ry), right = lanes.LineX(lanes.count, ry);
            for (int x = static_cast<int>(left); x <= static_cast<int>(right) + 1; ++x) {
                // edge gives partial coverage to the pixels at both ends, anti-aliasing the cut;
                // pixels outside the picture are ignored by Add.
                float edge =
                    std::clamp(static_cast<float>(std::min(x + 1 - left, right - x)), 0.0f, 1.0f);
                img.Add(x, y, color, cover * edge * k);
            }
        }
    }
}

}  // namespace korv::contentgen
