// Paints the menu backdrop from content/backdrop/backdrop.txt.
//
// Source format (shared by every content source): one item per line,
// `kind key=value key="quoted text" ...`; an indented line continues the
// item above it, and a quoted value may run on over several lines (each
// break reads as a blank); a word starting with '#' starts a comment, except a colour
// right after '=' (#rrggbb). A gradient is a quoted list of `at:#rrggbb`
// stops with `at` ascending in 0..1. Items of this file, painted in this
// order:
//
//   image   seed=N quality=1..100          fixed seed for stars, nebula and
//                                          dither; JPEG quality
//   sky, nebula, glow, stars            the shared layers of layers.h
//   lanes   count= vanish-x= vanish-y= top-width= color= strength= width=PX
//           glow=0..1 glow-width=PX fill=0..1 fade-top=PX fade-vanish=PX
//                                          lane lines fanning out from the
//                                          vanishing point; `fill` tints
//                                          every other lane
//   rungs   count= first=PX ratio=0..1 color= strength= width=PX
//                                          cross lines between the outer
//                                          lanes, spaced in perspective
//   vignette                             as in layers.h
#include "contentgen/backdrop.h"

#include <algorithm>
#include <cmath>

#include "contentgen/layers.h"

namespace korv::contentgen {

namespace {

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

void PaintLanes(Image& img, const SourceFile& src, Lanes& lanes) {
    const Record& r = src.Only("lanes");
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
        if (cy >= lanes.vy) continue;
        float profile = lanes.Profile(cy);
        // Lines get thinner toward the vanishing point, as in perspective.
        float depth = static_cast<float>((lanes.vy - cy) / lanes.vy);
        float w = width * (0.55f + 0.45f * depth);
        for (int x = 0; x < img.w; ++x) {
            double cx = x + 0.5;
            double u = lanes.Across(cx, cy);
            if (fill > 0.0f && u >= 0.0 && u < 1.0) {
                int lane = static_cast<int>(u * lanes.count);
                if (lane % 2 == 1) img.Blend(x, y, color, fill * profile);
            }
            float cover = 0.0f, halo = 0.0f;
            for (int i = 0; i <= lanes.count; ++i) {
                // Perpendicular distance to the line through the vanishing point.
                double tx = lanes.LineX(i, 0.0) - lanes.vx, ty = -lanes.vy;
                double len = std::sqrt(tx * tx + ty * ty);
                double d = std::abs((cx - lanes.vx) * ty - (cy - lanes.vy) * tx) / len;
                cover = std::max(cover,
                                 std::clamp(w * 0.5f + 0.5f - static_cast<float>(d), 0.0f, 1.0f));
                float g = static_cast<float>(d) / (glowWidth * (0.4f + 0.6f * depth));
                halo = std::max(halo, std::exp(-g * g));
            }
            img.Add(x, y, color, (cover * strength + halo * glow) * profile);
        }
    }
}

void PaintRungs(Image& img, const SourceFile& src, const Lanes& lanes) {
    for (const Record* r : src.All("rungs")) {
        int count = r->Integer("count", 0, 100);
        double dist = r->Number("first", 1, 2000);
        double ratio = r->Number("ratio", 0.05, 0.99);
        Rgb color = r->Color("color");
        auto strength = static_cast<float>(r->Number("strength", 0.0, 1.0));
        auto width = static_cast<float>(r->Number("width", 0.1, 20));
        r->Finish();
        for (int i = 0; i < count; ++i, dist *= ratio) {
            double ry = lanes.vy - dist;
            float depth = static_cast<float>(dist / lanes.vy);
            float w = width * (0.4f + 0.6f * depth);
            float k = strength * lanes.Profile(ry);
            for (int y = static_cast<int>(ry - w - 2); y <= static_cast<int>(ry + w + 2); ++y) {
                float d = std::abs(static_cast<float>(y + 0.5 - ry));
                float cover = std::clamp(w * 0.5f + 0.5f - d, 0.0f, 1.0f);
                if (cover <= 0.0f) continue;
                double left = lanes.LineX(0, ry), right = lanes.LineX(lanes.count, ry);
                for (int x = static_cast<int>(left); x <= static_cast<int>(right) + 1; ++x) {
                    float edge = std::clamp(static_cast<float>(std::min(x + 1 - left, right - x)),
                                            0.0f, 1.0f);
                    img.Add(x, y, color, cover * edge * k);
                }
            }
        }
    }
}

}  // namespace

BackdropResult RenderBackdrop(const SourceFile& src) {
    src.AllowKinds({"image", "sky", "nebula", "glow", "stars", "lanes", "rungs", "vignette"});
    BackdropResult out;
    const Record& image = src.Only("image");
    out.seed = static_cast<std::uint64_t>(image.Integer("seed", 0, 2000000000));
    out.jpegQuality = image.Integer("quality", 1, 100);
    image.Finish();

    Image img(kBackdropWidth, kBackdropHeight);
    PaintSky(img, src.Only("sky"));
    for (const Record* r : src.All("nebula")) PaintNebula(img, *r, out.seed);
    for (const Record* r : src.All("glow")) PaintGlow(img, *r);
    for (const Record* r : src.All("stars")) PaintStars(img, *r, out.seed);
    Lanes lanes;
    PaintLanes(img, src, lanes);
    PaintRungs(img, src, lanes);
    for (const Record* r : src.All("vignette")) PaintVignette(img, *r);
    out.picture = std::move(img);
    return out;
}

}  // namespace korv::contentgen
