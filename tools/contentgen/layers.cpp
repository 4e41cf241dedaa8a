/*
 * Paints the shared backdrop layers onto a floating-point Image. Each painter reads its keys from
 * a Record and calls Finish before it paints, and Fail rejects ranges that contradict each other.
 * The sky overwrites every pixel, so it has to come first; nebula, glow and stars lighten with
 * Image::Add; the vignette scales pixels and so darkens everything painted before it. The seeded
 * painters derive their own random stream from the shared seed plus an offset key, so the same
 * seed repaints the same picture.
 */
#include "contentgen/layers.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "contentgen/noise.h"
#include "contentgen/random.h"

namespace korv::contentgen {

void PaintSky(Image& img, const Record& r) {
    Gradient g = r.GradientOf("gradient");
    r.Finish();
    for (int y = 0; y < img.h; ++y) {
        // Dividing by h - 1 makes the top row sample 0 and the bottom row 1; e.g. with h 320, row
        // 160 samples about 0.502.
        Rgb c = Sample(g, static_cast<float>(y) / static_cast<float>(img.h - 1));
        for (int x = 0; x < img.w; ++x) img.At(x, y) = c;
    }
}

void PaintNebula(Image& img, const Record& r, std::uint64_t seed) {
    Rgb color = r.Color("color");
    auto strength = static_cast<float>(r.Number("strength", 0.0, 1.0));
    double scale = r.Number("scale", 4.0, 4000.0);
    auto low = static_cast<float>(r.Number("low", 0.0, 1.0));
    auto high = static_cast<float>(r.Number("high", 0.0, 1.0));
    auto offset = static_cast<std::uint64_t>(r.IntegerOr("offset", 0, 0, 1000000));
    if (high <= low) r.Fail("high must be above low");
    r.Finish();
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            auto n =
                static_cast<float>(FractalNoise(seed * 31 + 1000 + offset, x / scale, y / scale));
            // Noise below low adds nothing and noise above high adds full strength; squaring k
            // then thins the mid-range into wisps, e.g. k 0.5 adds only 0.25 of the strength.
            float k = Smoothstep(low, high, n);
            img.Add(x, y, color, k * k * strength);
        }
}

void PaintGlow(Image& img, const Record& r) {
    double cx = r.Number("x", -2000, 2000), cy = r.Number("y", -2000, 2000);
    double rx = r.Number("radius-x", 1, 4000), ry = r.Number("radius-y", 1, 4000);
    Rgb color = r.Color("color");
    auto strength = static_cast<float>(r.Number("strength", 0.0, 1.0));
    r.Finish();
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            // The falloff is elliptical; on the ellipse of radius-x by radius-y, k is exp(-2.5),
            // about 0.08.
            auto k = static_cast<float>(std::exp(-2.5 * (dx * dx + dy * dy)));
            img.Add(x, y, color, k * strength);
        }
}

void Splat(Image& img, double cx, double cy, double sigma, Rgb color, float amount) {
    // Painting stops 3 sigma from the centre, where the Gaussian is about 1% of its peak.
    int reach = static_cast<int>(std::ceil(sigma * 3.0));
    for (int y = static_cast<int>(cy) - reach; y <= static_cast<int>(cy) + reach; ++y)
        for (int x = static_cast<int>(cx) - reach; x <= static_cast<int>(cx) + reach; ++x) {
            double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            auto k = static_cast<float>(std::exp(-(dx * dx + dy * dy) / (2.0 * sigma * sigma)));
            img.Add(x, y, color, k * amount);
        }
}

void PaintStars(Image& img, const Record& r, std::uint64_t seed) {
    int count = r.Integer("count", 0, 10000);
    Rgb color = r.Color("color");
    Rgb color2 = r.ColorOr("color2", color);
    auto brightest = static_cast<float>(r.Number("brightest", 0.0, 1.0));
    int glints = r.Integer("glints", 0, 100);
    auto bottomFade = static_cast<float>(r.NumberOr("bottom-fade", 0.0, 0.0, 1.0));
    auto offset = static_cast<std::uint64_t>(r.IntegerOr("offset", 0, 0, 1000000));
    // The top and bottom of the star band are limited to 0..h and default to the whole picture.
    double top = r.NumberOr("top", 0.0, 0.0, img.h);
    double bottom = r.NumberOr("bottom", img.h, 0.0, img.h);
    if (bottom <= top) r.Fail("bottom must be below top");
    r.Finish();

    struct Star {
        double x, y;
        float bright;
        Rgb color;
    };
    // Each star draws x, y, brightness and colour from rng in that order, so changing the order or
    // the count moves every later star.
    Random rng(seed * 7919 + 3 + offset);
    std::vector<Star> stars;
    for (int i = 0; i < count; ++i) {
        Star s;
        s.x = rng.Range(0.0, img.w);
        s.y = rng.Range(top, bottom);
        // Cubed so that most stars are faint dust and only a few shine.
        double u = rng.Unit();
        // Cubing the draw means u = 0.5 gives only 0.12 + 0.11 = 0.23 of the brightest value.
        s.bright = static_cast<float>(0.12 + 0.88 * u * u * u) * brightest;
        // With bottom-fade 1, a star at the bottom of the band fades to 0 and one halfway down
        // keeps half its brightness.
        s.bright *= 1.0f - bottomFade * static_cast<float>((s.y - top) / (bottom - top));
        s.color = Mix(color, color2, static_cast<float>(rng.Unit()));
        stars.push_back(s);
    }
    // Spot size grows with brightness, from sigma 0.45 for a dark star to 0.8 at brightness 1.
    for (const Star& s : stars) Splat(img, s.x, s.y, 0.45 + 0.35 * s.bright, s.color, s.bright);

    std::vector<const Star*> order;
    for (const Star& s : stars) order.push_back(&s);
    // The stable sort keeps stars of equal brightness in creation order, so the same seed always
    // picks the same glints.
    std::stable_sort(order.begin(), order.end(),
                     [](const Star* a, const Star* b) { return a->bright > b->bright; });
    for (int i = 0; i < glints && i < static_cast<int>(order.size()); ++i) {
        const Star& s = *order[static_cast<size_t>(i)];
        Splat(img, s.x, s.y, 2.2, s.color, 0.18f * s.bright);
        // Four soft spikes, like a lens catching a bright point.
        for (int arm = 0; arm < 4; ++arm) {
            // Arms 0 to 3 point right, left, down and up.
            double ax = (arm == 0) - (arm == 1), ay = (arm == 2) - (arm == 3);
            for (double d = 1.0; d <= 6.0; d += 0.5) {
                // The spikes fade as (1 - d/6.5) squared: about 0.72 at d = 1 and 0.006 at d = 6.
                auto fade = static_cast<float>(std::pow(1.0 - d / 6.5, 2.0));
                Splat(img, s.x + ax * d, s.y + ay * d, 0.45, s.color, 0.22f * s.bright * fade);
            }
        }
    }
}

void PaintVignette(Image& img, const Record& r) {
    auto strength = static_cast<float>(r.Number("strength", 0.0, 1.0));
    auto inner = static_cast<float>(r.Number("inner", 0.0, 3.0));
    auto outer = static_cast<float>(r.Number("outer", 0.0, 3.0));
    if (outer <= inner) r.Fail("outer must be beyond inner");
    r.Finish();
    float hx = img.w * 0.5f, hy = img.h * 0.5f;
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            // Distances are normalised on each axis, so the falloff follows the picture's shape,
            // and a corner lies about 1.41 from the centre.
            float dx = (x + 0.5f - hx) / hx, dy = (y + 0.5f - hy) / hy;
            // k is 1 inside inner and 1 - strength beyond outer, with a smooth step between the
            // two.
            float k = 1.0f - strength * Smoothstep(inner, outer, std::sqrt(dx * dx + dy * dy));
            img.At(x, y) = Scale(img.At(x, y), k);
        }
}

}  // namespace korv::contentgen
