// Paints the menu backdrop from content/backdrop/backdrop.txt.
//
// Source format (shared by every content source): one item per line,
// `kind key=value key="quoted text" ...`; an indented line continues the
// item above it; a word starting with '#' starts a comment, except a colour
// right after '=' (#rrggbb). A gradient is a quoted list of `at:#rrggbb`
// stops with `at` ascending in 0..1. Items of this file, painted in this
// order:
//
//   image   seed=N quality=1..100          fixed seed for stars, nebula and
//                                          dither; JPEG quality
//   sky     gradient="0:#.. 1:#.."         top (0) to bottom (1)
//   nebula  color= strength= scale=PX low=0..1 high=0..1 [offset=N]
//                                          soft clouds: fractal noise above
//                                          `low` fades in until `high`
//   glow    x= y= radius-x= radius-y= color= strength=
//                                          soft light, e.g. at the vanishing
//                                          point
//   stars   count= color= [color2=] brightest=0..1 glints=N [bottom-fade=0..1]
//   lanes   count= vanish-x= vanish-y= top-width= color= strength= width=PX
//           glow=0..1 glow-width=PX fill=0..1 fade-top=PX fade-vanish=PX
//                                          lane lines fanning out from the
//                                          vanishing point; `fill` tints
//                                          every other lane
//   rungs   count= first=PX ratio=0..1 color= strength= width=PX
//                                          cross lines between the outer
//                                          lanes, spaced in perspective
//   vignette strength=0..1 inner= outer=   darkening toward the corners
//                                          (distances in half-widths)
#include "contentgen/backdrop.h"

#include <algorithm>
#include <cmath>

#include "contentgen/random.h"

namespace korv::contentgen {

namespace {

void PaintSky(Image& img, const SourceFile& src) {
    const Record& r = src.Only("sky");
    Gradient g = r.GradientOf("gradient");
    r.Finish();
    for (int y = 0; y < img.h; ++y) {
        Rgb c = Sample(g, static_cast<float>(y) / static_cast<float>(img.h - 1));
        for (int x = 0; x < img.w; ++x) img.At(x, y) = c;
    }
}

double ValueNoise(std::uint64_t seed, double x, double y) {
    double fx = std::floor(x), fy = std::floor(y);
    auto ix = static_cast<std::int64_t>(fx), iy = static_cast<std::int64_t>(fy);
    double tx = x - fx, ty = y - fy;
    tx = tx * tx * tx * (tx * (tx * 6 - 15) + 10);
    ty = ty * ty * ty * (ty * (ty * 6 - 15) + 10);
    double a = HashUnit(seed, ix, iy), b = HashUnit(seed, ix + 1, iy);
    double c = HashUnit(seed, ix, iy + 1), d = HashUnit(seed, ix + 1, iy + 1);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

double FractalNoise(std::uint64_t seed, double x, double y) {
    double sum = 0.0, amp = 0.5, norm = 0.0;
    for (int octave = 0; octave < 5; ++octave) {
        sum += amp * ValueNoise(seed + static_cast<std::uint64_t>(octave) * 101, x, y);
        norm += amp;
        amp *= 0.5;
        x = x * 2.03 + 17.1;
        y = y * 2.03 - 5.7;
    }
    return sum / norm;
}

void PaintNebulae(Image& img, const SourceFile& src, std::uint64_t seed) {
    for (const Record* r : src.All("nebula")) {
        Rgb color = r->Color("color");
        auto strength = static_cast<float>(r->Number("strength", 0.0, 1.0));
        double scale = r->Number("scale", 4.0, 4000.0);
        auto low = static_cast<float>(r->Number("low", 0.0, 1.0));
        auto high = static_cast<float>(r->Number("high", 0.0, 1.0));
        auto offset = static_cast<std::uint64_t>(r->IntegerOr("offset", 0, 0, 1000000));
        if (high <= low) r->Fail("high must be above low");
        r->Finish();
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x) {
                auto n = static_cast<float>(
                    FractalNoise(seed * 31 + 1000 + offset, x / scale, y / scale));
                float k = Smoothstep(low, high, n);
                img.Add(x, y, color, k * k * strength);
            }
    }
}

void PaintGlows(Image& img, const SourceFile& src) {
    for (const Record* r : src.All("glow")) {
        double cx = r->Number("x", -2000, 2000), cy = r->Number("y", -2000, 2000);
        double rx = r->Number("radius-x", 1, 4000), ry = r->Number("radius-y", 1, 4000);
        Rgb color = r->Color("color");
        auto strength = static_cast<float>(r->Number("strength", 0.0, 1.0));
        r->Finish();
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x) {
                double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
                auto k = static_cast<float>(std::exp(-2.5 * (dx * dx + dy * dy)));
                img.Add(x, y, color, k * strength);
            }
    }
}

// A round soft dot at a sub-pixel position.
void Splat(Image& img, double cx, double cy, double sigma, Rgb color, float amount) {
    int reach = static_cast<int>(std::ceil(sigma * 3.0));
    for (int y = static_cast<int>(cy) - reach; y <= static_cast<int>(cy) + reach; ++y)
        for (int x = static_cast<int>(cx) - reach; x <= static_cast<int>(cx) + reach; ++x) {
            double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            auto k = static_cast<float>(std::exp(-(dx * dx + dy * dy) / (2.0 * sigma * sigma)));
            img.Add(x, y, color, k * amount);
        }
}

void PaintStars(Image& img, const SourceFile& src, std::uint64_t seed) {
    for (const Record* r : src.All("stars")) {
        int count = r->Integer("count", 0, 10000);
        Rgb color = r->Color("color");
        Rgb color2 = r->ColorOr("color2", color);
        auto brightest = static_cast<float>(r->Number("brightest", 0.0, 1.0));
        int glints = r->Integer("glints", 0, 100);
        auto bottomFade = static_cast<float>(r->NumberOr("bottom-fade", 0.0, 0.0, 1.0));
        r->Finish();

        struct Star {
            double x, y;
            float bright;
            Rgb color;
        };
        Random rng(seed * 7919 + 3);
        std::vector<Star> stars;
        for (int i = 0; i < count; ++i) {
            Star s;
            s.x = rng.Range(0.0, img.w);
            s.y = rng.Range(0.0, img.h);
            // Cubed so that most stars are faint dust and only a few shine.
            double u = rng.Unit();
            s.bright = static_cast<float>(0.12 + 0.88 * u * u * u) * brightest;
            s.bright *= 1.0f - bottomFade * static_cast<float>(s.y / img.h);
            s.color = Mix(color, color2, static_cast<float>(rng.Unit()));
            stars.push_back(s);
        }
        for (const Star& s : stars) Splat(img, s.x, s.y, 0.45 + 0.35 * s.bright, s.color, s.bright);

        std::vector<const Star*> order;
        for (const Star& s : stars) order.push_back(&s);
        std::stable_sort(order.begin(), order.end(),
                         [](const Star* a, const Star* b) { return a->bright > b->bright; });
        for (int i = 0; i < glints && i < static_cast<int>(order.size()); ++i) {
            const Star& s = *order[static_cast<size_t>(i)];
            Splat(img, s.x, s.y, 2.2, s.color, 0.18f * s.bright);
            // Four soft spikes, like a lens catching a bright point.
            for (int arm = 0; arm < 4; ++arm) {
                double ax = (arm == 0) - (arm == 1), ay = (arm == 2) - (arm == 3);
                for (double d = 1.0; d <= 6.0; d += 0.5) {
                    auto fade = static_cast<float>(std::pow(1.0 - d / 6.5, 2.0));
                    Splat(img, s.x + ax * d, s.y + ay * d, 0.45, s.color, 0.22f * s.bright * fade);
                }
            }
        }
    }
}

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

void PaintVignette(Image& img, const SourceFile& src) {
    for (const Record* r : src.All("vignette")) {
        auto strength = static_cast<float>(r->Number("strength", 0.0, 1.0));
        auto inner = static_cast<float>(r->Number("inner", 0.0, 3.0));
        auto outer = static_cast<float>(r->Number("outer", 0.0, 3.0));
        if (outer <= inner) r->Fail("outer must be beyond inner");
        r->Finish();
        float hx = img.w * 0.5f, hy = img.h * 0.5f;
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x) {
                float dx = (x + 0.5f - hx) / hx, dy = (y + 0.5f - hy) / hy;
                float k = 1.0f - strength * Smoothstep(inner, outer, std::sqrt(dx * dx + dy * dy));
                img.At(x, y) = Scale(img.At(x, y), k);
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
    PaintSky(img, src);
    PaintNebulae(img, src, out.seed);
    PaintGlows(img, src);
    PaintStars(img, src, out.seed);
    Lanes lanes;
    PaintLanes(img, src, lanes);
    PaintRungs(img, src, lanes);
    PaintVignette(img, src);
    out.picture = std::move(img);
    return out;
}

}  // namespace korv::contentgen
