/*
 * Paints one `shape` record. Outline builds a Path from exactly one geometry key, ReadPaint
 * chooses a solid colour or a gradient, ReadLook reads the blending and effects, and Placements
 * lists one transform per copy. Copies are flattened and turned into coverage by filling or
 * stroking. Composite then paints the shadow, the glow and the body, in that order. The outline
 * and the placements draw on differently derived seeds. NumberList, the parser for space-separated
 * number keys, is shared with other items.
 */
#include "contentgen/shape_layer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

#include "contentgen/noise.h"
#include "contentgen/path.h"
#include "contentgen/random.h"
#include "contentgen/raster.h"

namespace korv::contentgen {

// Words are split on whitespace only, so "1,2" fails as not a number. Each word must parse
// completely with from_chars, be finite and lie within [min, max]. The count is checked last, so
// "1 2" for three numbers fails with "has 2".
std::vector<double> NumberList(const Record& r, const std::string& key, size_t count, double min,
                               double max) {
    std::istringstream words(r.Text(key));
    std::vector<double> out;
    std::string word;
    while (words >> word) {
        double v = 0.0;
        auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
        if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(v))
            r.Fail(key + ": '" + word + "' is not a number");
        if (v < min || v > max) {
            std::ostringstream range;
            range << min << ".." << max;
            r.Fail(key + ": " + word + " is outside " + range.str());
        }
        out.push_back(v);
    }
    if (out.size() != count)
        r.Fail(key + " needs " + std::to_string(count) + " numbers, has " +
               std::to_string(out.size()));
    return out;
}

namespace {

// kFar bounds every coordinate, size and radius this file reads.
constexpr double kFar = 10000.0;

struct Paint {
    enum class Kind { Solid, Linear, Radial } kind = Kind::Solid;
    Rgb color;
    Gradient gradient;
    Point from, to;
    double radius = 1.0;

    Rgb At(int x, int y) const {
        if (kind == Kind::Solid) return color;
        // Gradients are sampled at pixel centres, and t is clamped so colours beyond either end
        // hold the end colour.
        const double px = x + 0.5, py = y + 0.5;
        double t = 0.0;
        if (kind == Kind::Linear) {
            const double dx = to.x - from.x, dy = to.y - from.y;
            // t is the projection onto from→to, scaled so that `from` is 0 and `to` is 1: from
            // (0,0) to (100,0) puts pixel 49, centre 49.5, at t = 0.495. The floor guards against
            // from == to.
            t = ((px - from.x) * dx + (py - from.y) * dy) / std::max(dx * dx + dy * dy, 1e-9);
        } else {
            t = std::hypot(px - from.x, py - from.y) / radius;
        }
        return Sample(gradient, static_cast<float>(std::clamp(t, 0.0, 1.0)));
    }
};

Paint ReadPaint(const Record& r) {
    Paint p;
    // Exactly one of color= and fill= is accepted: neither or both fails.
    if (r.Has("color") == r.Has("fill")) r.Fail("needs either color= or fill=");
    if (r.Has("color")) {
        p.color = r.Color("color");
        return p;
    }
    p.gradient = r.GradientOf("fill");
    if (r.Has("radial")) {
        auto v = NumberList(r, "radial", 3, -kFar, kFar);
        p.kind = Paint::Kind::Radial;
        p.from = {v[0], v[1]};
        // A zero or negative radius is raised to 1e-3 so that the division in At stays finite.
        p.radius = std::max(v[2], 1e-3);
    } else {
        // A linear fill needs both from= and to=.
        auto a = NumberList(r, "from", 2, -kFar, kFar), b = NumberList(r, "to", 2, -kFar, kFar);
        p.kind = Paint::Kind::Linear;
        p.from = {a[0], a[1]};
        p.to = {b[0], b[1]};
    }
    return p;
}

enum class Mode { Over, Add, Multiply };

struct Look {
    float opacity = 1.0f;
    Mode mode = Mode::Over;
    int blur = 0;
    int glowRadius = 0;
    Rgb glowColor{1, 1, 1};
    float glowStrength = 0.0f;
    int shadowX = 0, shadowY = 0, shadowBlur = 0;
    Rgb shadowColor{0, 0, 0};
    float shadowStrength = 0.0f;
};

Look ReadLook(const Record& r) {
    Look l;
    l.opacity = static_cast<float>(r.NumberOr("opacity", 1.0, 0.0, 1.0));
    // Any other value maps to Over.
    const std::string mode = r.ChoiceOr("mode", "over", {"over", "add", "multiply"});
    l.mode = mode == "add" ? Mode::Add : mode == "multiply" ? Mode::Multiply : Mode::Over;
    l.blur = r.IntegerOr("blur", 0, 0, 40);
    l.glowRadius = r.IntegerOr("glow-radius", 0, 0, 40);
    l.glowColor = r.ColorOr("glow-color", l.glowColor);
    l.glowStrength = static_cast<float>(r.NumberOr("glow-strength", 0.0, 0.0, 1.0));
    l.shadowX = r.IntegerOr("shadow-x", 0, -40, 40);
    l.shadowY = r.IntegerOr("shadow-y", 0, -40, 40);
    l.shadowBlur = r.IntegerOr("shadow-blur", 0, 0, 40);
    l.shadowColor = r.ColorOr("shadow-color", l.shadowColor);
    l.shadowStrength = static_cast<float>(r.NumberOr("shadow-strength", 0.0, 0.0, 1.0));
    return l;
}

void Composite(Image& img, const Mask& coverage, const Paint& paint, const Look& look) {
    if (look.shadowStrength > 0.0f) {
        Mask s(img.w, img.h);
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x)
                s.At(x, y) = coverage.Get(x - look.shadowX, y - look.shadowY);
        s = Blur(s, look.shadowBlur);
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x)
                img.Blend(x, y, look.shadowColor, s.At(x, y) * look.shadowStrength * look.opacity);
    }
    if (look.glowStrength > 0.0f && look.glowRadius > 0) {
        Mask g = Blur(coverage, look.glowRadius);
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x)
                img.Add(x, y, look.glowColor,
                        std::min(1.0f, g.At(x, y) * 1.6f) * look.glowStrength * look.opacity);
    }
    const Mask m = look.blur > 0 ? Blur(coverage, look.blur) : coverage;
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            // Pixels with no coverage are skipped, so the paint is never sampled there.
            const float a = m.Get(x, y) * look.opacity;
            if (a <= 0.0f) continue;
            const Rgb c = paint.At(x, y);
            switch (look.mode) {
                case Mode::Over:
                    img.Blend(x, y, c, a);
                    break;
                case Mode::Add:
                    img.Add(x, y, c, a);
                    break;
                case Mode::Multiply: {
                    Rgb& p = img.At(x, y);
                    // Each channel is multiplied by 1 − a + a·c: a = 1 gives p·c, and a = 0 leaves
                    // p unchanged.
                    p = Rgb{p.r * (1 - a + a * c.r), p.g * (1 - a + a * c.g),
                            p.b * (1 - a + a * c.b)};
                    break;
                }
            }
        }
}

// The skyline height per column is base − amplitude·h. Here h blends a smooth ramp of the noise
// with a peaked fold of it, weighted by sharpness. For n = 0.5 the ramp gives 0.5 and the fold 1,
// so sharpness 0 puts the ridge at base − amplitude/2 and sharpness 1 at base − amplitude.
Path RidgePath(const Record& r, const Image& img, std::uint64_t seed) {
    auto v = NumberList(r, "ridge", 3, -kFar, kFar);
    const double base = v[0], amplitude = v[1], scale = std::max(v[2], 1.0);
    const double sharpness = r.NumberOr("sharpness", 0.0, 0.0, 1.0);
    std::vector<Point> skyline;
    // Columns run two pixels past each side, and the polygon closes two pixels below the image, so
    // no edge of it shows.
    for (int x = -2; x <= img.w + 2; ++x) {
        const double n = FractalNoise(seed, x / scale, 0.37);
        const double smooth = std::clamp((n - 0.2) / 0.6, 0.0, 1.0);
        const double peaked = 1.0 - std::abs(2.0 * n - 1.0);
        skyline.push_back(
            {static_cast<double>(x), base - amplitude * (smooth + (peaked - smooth) * sharpness)});
    }
    skyline.push_back({img.w + 2.0, img.h + 2.0});
    skyline.push_back({-2.0, img.h + 2.0});
    return Polygon(skyline);
}

// Traces of a printed circuit: walks on a grid in steps of 0, 45 or 90
// degrees from the last, each ending in a round pad.
Path CircuitPath(const Record& r, std::uint64_t seed) {
    // The seven numbers are x, y, w, h, grid, traces and length. The counts are truncated to int.
    auto v = NumberList(r, "circuit", 7, -kFar, kFar);
    const double x0 = v[0], y0 = v[1], w = v[2], h = v[3], grid = std::max(v[4], 1.0);
    const int traces = static_cast<int>(v[5]), length = static_cast<int>(v[6]);
    if (traces < 1 || length < 1) r.Fail("circuit needs at least one trace of one step");
    // Pad radius is 30% of the grid, but never under 1 pixel.
    const double pad = std::max(1.0, grid * 0.3);
    const int dirs[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    Random rng(seed);
    Path out;
    const int cols = std::max(1, static_cast<int>(w / grid)),
              rows = std::max(1, static_cast<int>(h / grid));
    for (int t = 0; t < traces; ++t) {
        int cx = static_cast<int>(rng.Unit() * cols), cy = static_cast<int>(rng.Unit() * rows);
        // Mostly straight runs along the axes, as boards are routed.
        int dir = static_cast<int>(rng.Unit() * 4) * 2;
        std::vector<Point> points{{x0 + cx * grid, y0 + cy * grid}};
        for (int s = 0; s < length; ++s) {
            const double turn = rng.Unit();
            // About 18% of steps turn 45° one way, 18% the other way, and the rest go straight.
            if (turn < 0.18)
                dir = (dir + 1) % 8;
            else if (turn < 0.36)
                dir = (dir + 7) % 8;
            const int nx = cx + dirs[dir][0], ny = cy + dirs[dir][1];
            // A walk stops at the first step that would leave grid points 0..cols by 0..rows.
            // Later steps of that trace are not taken.
            if (nx < 0 || ny < 0 || nx > cols || ny > rows) break;
            cx = nx, cy = ny;
            points.push_back({x0 + cx * grid, y0 + cy * grid});
        }
        Contour line{points.front(), {}, false};
        for (size_t i = 1; i < points.size(); ++i) {
            const Point a = points[i - 1], b = points[i];
            // Each straight step is a cubic whose controls are a, b, b, so it flattens to a line.
            line.controls.insert(line.controls.end(), {a, b, b});
        }
        // A trace that could not take a single step gets no line. It still gets its pads, both at
        // its start point.
        if (!line.controls.empty()) out.contours.push_back(line);
        for (const Point& end : {points.front(), points.back()}) out.Append(Ellipse(end, pad, pad));
    }
    return out;
}

Path Outline(const Record& r, const Image& img, std::uint64_t seed) {
    const char* kinds[] = {"path", "circle", "ellipse", "rect",
                           "star", "sector", "ridge",   "circuit"};
    int given = 0;
    // Has returns a bool, so this counts how many geometry keys are present.
    for (const char* k : kinds) given += r.Has(k);
    if (given != 1)
        r.Fail(
            "needs exactly one of path=, circle=, ellipse=, rect=, star=, sector=, ridge=, "
            "circuit=");
    if (r.Has("circuit")) {
        if (!r.Has("stroke")) r.Fail("a circuit is drawn with stroke=");
        return CircuitPath(r, seed);
    }
    if (r.Has("path")) {
        try {
            // A parse error is passed on through Fail so that it is reported against this record.
            return ParsePath(r.Text("path"));
        } catch (const ContentError& e) {
            r.Fail(e.what());
        }
    }
    if (r.Has("circle")) {
        auto v = NumberList(r, "circle", 3, -kFar, kFar);
        return Ellipse({v[0], v[1]}, v[2], v[2]);
    }
    if (r.Has("ellipse")) {
        auto v = NumberList(r, "ellipse", 4, -kFar, kFar);
        return Ellipse({v[0], v[1]}, v[2], v[3]);
    }
    if (r.Has("rect")) {
        auto v = NumberList(r, "rect", 4, -kFar, kFar);
        return RoundedRect(v[0], v[1], v[2], v[3], r.NumberOr("radius", 0.0, 0.0, kFar));
    }
    if (r.Has("star")) {
        auto v = NumberList(r, "star", 5, -kFar, kFar);
        // The tip count must be a whole number of at least 2: 5 is accepted, 4.5 fails.
        if (v[2] < 2 || v[2] != std::floor(v[2])) r.Fail("star needs 2 or more whole points");
        return Star({v[0], v[1]}, static_cast<int>(v[2]), v[3], v[4]);
    }
    if (r.Has("sector")) {
        auto v = NumberList(r, "sector", 6, -kFar, kFar);
        return Sector({v[0], v[1]}, v[2], v[3], v[4], v[5]);
    }
    // Exactly one key is present, so reaching here means ridge=.
    return RidgePath(r, img, seed);
}

struct Placement {
    Affine transform;
    float mix = 0.0f;  // toward color2
};

std::vector<Placement> Placements(const Record& r, std::uint64_t seed) {
    Point at{};
    if (r.Has("at")) {
        auto v = NumberList(r, "at", 2, -kFar, kFar);
        at = {v[0], v[1]};
    }
    const double rotate = r.NumberOr("rotate", 0.0, -3600.0, 3600.0);
    const double scale = r.NumberOr("scale", 1.0, 0.001, 1000.0);
    const double scaleY = r.NumberOr("scale-y", scale, 0.001, 1000.0);
    // Each copy is scaled about the outline's own origin, then rotated, then moved to p. A point
    // at the outline's origin therefore lands exactly on p.
    auto place = [&](Point p, double turn, double k) {
        return Affine::Scale(scale * k, scaleY * k)
            .Then(Affine::Rotate(rotate + turn))
            .Then(Affine::Translate(p.x, p.y));
    };
    Random rng(seed);
    std::vector<Placement> out;
    if (r.Has("scatter")) {
        if (r.Has("repeat")) r.Fail("give either repeat= or scatter=, not both");
        // scatter= gives the copy count, and region= the box they are placed in.
        const int n = r.Integer("scatter", 1, 5000);
        auto region = NumberList(r, "region", 4, -kFar, kFar);
        const double spin = r.NumberOr("spin", 0.0, 0.0, 360.0);
        const double jitter = r.NumberOr("size-jitter", 0.0, 0.0, 1.0);
        for (int i = 0; i < n; ++i) {
            Point p{region[0] + rng.Unit() * region[2], region[1] + rng.Unit() * region[3]};
            const double turn = (rng.Unit() * 2.0 - 1.0) * spin;
            // The size factor k lies in (1 − jitter, 1], so jitter only ever shrinks copies.
            const double k = 1.0 - jitter * rng.Unit();
            // Random draws happen in a fixed order per copy: x, y, turn, size, mix. Changing that
            // order changes every copy for the same seed.
            out.push_back({place(p, turn, k), static_cast<float>(rng.Unit())});
        }
        return out;
    }
    const int n = r.IntegerOr("repeat", 1, 1, 5000);
    Point step{};
    if (r.Has("step")) {
        auto v = NumberList(r, "step", 2, -kFar, kFar);
        step = {v[0], v[1]};
    }
    const double stepRotate = r.NumberOr("step-rotate", 0.0, -3600.0, 3600.0);
    const double stepScale = r.NumberOr("step-scale", 1.0, 0.01, 100.0);
    for (int i = 0; i < n; ++i)
        out.push_back(
            {place({at.x + step.x * i, at.y + step.y * i}, stepRotate * i, std::pow(stepScale, i)),
             static_cast<float>(rng.Unit())});
    return out;
}

}  // namespace

void PaintShape(Image& img, const Record& r, std::uint64_t seed) {
    // The item's offset is folded into the derived seed, so identical shapes can still differ. The
    // outline uses this seed and the placements use seed + 1.
    seed = seed * 6151 + 11 + static_cast<std::uint64_t>(r.IntegerOr("offset", 0, 0, 1000000));
    const Path outline = Outline(r, img, seed);
    const Paint paint = ReadPaint(r);
    const bool mixed = r.Has("color2");
    const Rgb color2 = r.ColorOr("color2", paint.color);
    // color2 mixes between two solid colours per copy, which is meaningless for a gradient fill.
    if (mixed && paint.kind != Paint::Kind::Solid) r.Fail("color2 goes with color=, not fill=");
    const bool stroke = r.Has("stroke");
    const double width = stroke ? r.Number("stroke", 0.05, 200.0) : 0.0;
    const double taper = r.NumberOr("taper", 1.0, 0.0, 10.0);
    if (r.Has("taper") && !stroke) r.Fail("taper goes with stroke=");
    // An edge of 0 means none. When given, it must be at least 0.05.
    const double edge = r.NumberOr("edge", 0.0, 0.05, 20.0);
    const Rgb edgeColor = r.ColorOr("edge-color", Rgb{0, 0, 0});
    if (r.Has("edge") && stroke) r.Fail("edge goes with a fill, not with stroke=");
    const Look look = ReadLook(r);
    const std::vector<Placement> places = Placements(r, seed + 1);
    r.Finish();

    auto coverage = [&](const Path& p) {
        const auto lines = Flatten(p);
        return stroke ? StrokeCoverage(lines, width, img.w, img.h, taper)
                      : FillCoverage(lines, img.w, img.h);
    };
    // The edge line keeps its width whatever the copy's scale.
    auto edgeLine = [&](const Path& p) {
        Look plain;
        plain.opacity = look.opacity;
        Paint line;
        line.color = edgeColor;
        Composite(img, StrokeCoverage(Flatten(p), edge, img.w, img.h), line, plain);
    };
    if (!mixed && edge == 0.0) {
        // One coverage for all copies, so that overlaps do not double up.
        Path all;
        // Appending all contours into one path lets FillCoverage's nonzero winding, or
        // StrokeCoverage's maximum, cover an overlap only once.
        for (const Placement& pl : places) all.Append(outline.Transformed(pl.transform));
        Composite(img, coverage(all), paint, look);
        return;
    }
    // Copies of their own colour or with an edge are drawn one by one, each
    // over the ones before it.
    for (const Placement& pl : places) {
        Paint own = paint;
        // Each copy's colour lies between color and color2 at that copy's random mix value.
        if (mixed) own.color = Mix(paint.color, color2, pl.mix);
        const Path placed = outline.Transformed(pl.transform);
        Composite(img, coverage(placed), own, look);
        // The edge is drawn right after its own copy, so later copies cover earlier edges.
        if (edge > 0.0) edgeLine(placed);
    }
}

}  // namespace korv::contentgen
