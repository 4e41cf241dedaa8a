/*
 * Implements the floating-point picture and coverage-mask operations and turns finished pictures
 * into 8-bit files. Pixel writes go through Blend, which mixes toward a colour, or Add, which
 * screen-brightens; both ignore coordinates outside the picture and non-positive weights, so
 * painters may draw past the edges. Masks are shaped by Blur (box passes along rows, then
 * columns), Dilate and RoundedRect, and Resample area-averages a picture one axis at a time.
 * ToSurface does the single quantisation to 8 bits, with a dither keyed on position, and the three
 * savers all build on it; FromSurface goes the other way, without dither.
 */
#include "contentgen/image.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>

#include "contentgen/random.h"

namespace korv::contentgen {

float Smoothstep(float edge0, float edge1, float x) {
    // t is clamped to 0..1 before the cubic, so the result stays flat at 0 and 1 outside the
    // edges; e.g. Smoothstep(0, 10, 2.5) gives t = 0.25 and returns 0.0625 * 2.5 = 0.15625.
    float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

void Image::Blend(int x, int y, Rgb c, float alpha) {
    if (!Inside(x, y) || alpha <= 0.0f) return;
    // An alpha above 1 is capped so the mix never goes past the colour itself.
    alpha = std::min(alpha, 1.0f);
    Rgb& p = At(x, y);
    p = Mix(p, c, alpha);
}

void Image::Add(int x, int y, Rgb c, float amount) {
    if (!Inside(x, y) || amount <= 0.0f) return;
    Rgb& p = At(x, y);
    // Screen blend: brightens like light but never overshoots white.
    p.r = 1.0f - (1.0f - p.r) * (1.0f - std::clamp(c.r * amount, 0.0f, 1.0f));
    p.g = 1.0f - (1.0f - p.g) * (1.0f - std::clamp(c.g * amount, 0.0f, 1.0f));
    p.b = 1.0f - (1.0f - p.b) * (1.0f - std::clamp(c.b * amount, 0.0f, 1.0f));
}

namespace {

void BoxPass(std::vector<float>& v, int w, int h, int radius, bool horizontal) {
    std::vector<float> out(v.size());
    const int n = horizontal ? w : h;
    const int lines = horizontal ? h : w;
    const float norm = 1.0f / static_cast<float>(2 * radius + 1);
    // Each line is a row when horizontal and a column otherwise; index maps position i along that
    // line to the flat vector.
    for (int l = 0; l < lines; ++l) {
        auto index = [&](int i) { return static_cast<size_t>(horizontal ? l * w + i : i * w + l); };
        // Outside the picture counts as empty, so glows fade at the edges.
        auto val = [&](int i) { return (i < 0 || i >= n) ? 0.0f : v[index(i)]; };
        float sum = 0.0f;
        // The window is primed with the 2*radius+1 samples centred on position 0, counting
        // positions before the start as 0.
        for (int i = -radius; i <= radius; ++i) sum += val(i);
        for (int i = 0; i < n; ++i) {
            out[index(i)] = sum * norm;
            // Sliding the window adds the sample entering on the right and drops the one leaving
            // on the left, so each pixel costs the same whatever the radius.
            sum += val(i + radius + 1) - val(i - radius);
        }
    }
    v.swap(out);
}

}  // namespace

Mask Blur(const Mask& m, int radius) {
    Mask out = m;
    if (radius <= 0) return out;
    // Three passes of a box a third as wide approximate a Gaussian.
    int r = std::max(1, radius / 2);
    for (int pass = 0; pass < 3; ++pass) {
        BoxPass(out.v, out.w, out.h, r, true);
        BoxPass(out.v, out.w, out.h, r, false);
    }
    return out;
}

Mask Dilate(const Mask& m, float radius) {
    Mask out(m.w, m.h);
    // The search square reaches one pixel past ceil(radius), so pixels up to radius + 0.5 away,
    // which still get some weight, are included.
    int r = static_cast<int>(std::ceil(radius)) + 1;
    for (int y = 0; y < m.h; ++y) {
        for (int x = 0; x < m.w; ++x) {
            float best = 0.0f;
            for (int dy = -r; dy <= r; ++dy) {
                for (int dx = -r; dx <= r; ++dx) {
                    float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
                    // Weight is 1 up to radius - 0.5 and falls linearly to 0 at radius + 0.5; e.g.
                    // with radius 2 a source 2 pixels away counts half.
                    float weight = std::clamp(radius + 0.5f - d, 0.0f, 1.0f);
                    // Taking the maximum rather than a sum keeps overlapping shapes from
                    // brightening; Get reads pixels outside the mask as 0.
                    if (weight > 0.0f) best = std::max(best, m.Get(x + dx, y + dy) * weight);
                }
            }
            out.At(x, y) = best;
        }
    }
    return out;
}

Image Resample(const Image& img, int w, int h) {
    if (w <= 0 || h <= 0 || img.w <= 0 || img.h <= 0)
        throw ContentError("cannot resample a picture to or from nothing");
    // One axis at a time: the weight of old column (row) i in new column (row)
    // j is how much of i lies inside j's span, measured in old pixels.
    auto weights = [](int from, int to) {
        // For each new index j, a list of (old index, weight) pairs; the weights of each list sum
        // to 1.
        std::vector<std::vector<std::pair<int, float>>> w(static_cast<size_t>(to));
        // E.g. shrinking 4 pixels to 3 gives step 4/3; new pixel 0 spans old 0..1.333 and gets old
        // pixel 0 at weight 0.75 and old pixel 1 at 0.25.
        const double step = static_cast<double>(from) / to;
        for (int j = 0; j < to; ++j) {
            const double lo = j * step, hi = (j + 1) * step;
            for (int i = static_cast<int>(lo); i < from && i < hi; ++i) {
                const double part = std::min(hi, i + 1.0) - std::max(lo, static_cast<double>(i));
                // Zero-width overlaps, where a span ends exactly on a pixel boundary, are dropped;
                // when enlarging, each new pixel takes one old pixel at weight 1, so pixels
                // repeat.
                if (part > 0.0) w[j].emplace_back(i, static_cast<float>(part / step));
            }
        }
        return w;
    };
    const auto across = weights(img.w, w), down = weights(img.h, h);
    // The intermediate picture already has the new width but keeps the old height; the vertical
    // pass then reads only from it.
    Image wide(w, img.h);
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgb sum;
            for (auto [i, k] : across[x]) {
                const Rgb& p = img.At(i, y);
                sum = Rgb{sum.r + p.r * k, sum.g + p.g * k, sum.b + p.b * k};
            }
            wide.At(x, y) = sum;
        }
    Image out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgb sum;
            for (auto [i, k] : down[y]) {
                const Rgb& p = wide.At(x, i);
                sum = Rgb{sum.r + p.r * k, sum.g + p.g * k, sum.b + p.b * k};
            }
            out.At(x, y) = sum;
        }
    return out;
}

Mask RoundedRect(int w, int h, double radius) {
    // Each pixel is sampled on an 8 by 8 grid, and its coverage is the share of the 64 samples
    // that fall inside.
    constexpr int kSub = 8;
    Mask m(w, h);
    // The radius is clamped to half the shorter side so opposite corners cannot overlap; a
    // negative radius becomes 0 and gives square corners with full coverage.
    const double r = std::clamp(radius, 0.0, std::min(w, h) * 0.5);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int inside = 0;
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx) {
                    const double px = x + (sx + 0.5) / kSub, py = y + (sy + 0.5) / kSub;
                    // Distance into the corner's square, 0 outside it.
                    const double dx = std::max({r - px, px - (w - r), 0.0});
                    const double dy = std::max({r - py, py - (h - r), 0.0});
                    // Samples outside the corner squares have dx and dy both 0, so they always
                    // count as inside.
                    if (dx * dx + dy * dy <= r * r) ++inside;
                }
            m.At(x, y) = static_cast<float>(inside) / (kSub * kSub);
        }
    return m;
}

SurfacePtr ToSurface(const Image& img, std::uint64_t ditherSeed) {
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, img.w, img.h, 24, SDL_PIXELFORMAT_RGB24));
    if (!s) throw ContentError(std::string("cannot create surface: ") + SDL_GetError());
    auto* base = static_cast<Uint8*>(s->pixels);
    for (int y = 0; y < img.h; ++y) {
        // Rows are addressed by the surface pitch, which can be larger than 3 bytes times the
        // width.
        Uint8* row = base + static_cast<ptrdiff_t>(y) * s->pitch;
        for (int x = 0; x < img.w; ++x) {
            const Rgb& p = img.At(x, y);
            float channel[3] = {p.r, p.g, p.b};
            for (int c = 0; c < 3; ++c) {
                // Triangular dither of +-1 LSB, keyed on position only.
                double d = HashUnit(ditherSeed + static_cast<std::uint64_t>(c), x, y) +
                           HashUnit(ditherSeed + 7 + static_cast<std::uint64_t>(c), x, y) - 1.0;
                // Channels are clamped to 0..1 before scaling, so values pushed out of range by
                // Add or Resample saturate instead of wrapping.
                double v = std::clamp(static_cast<double>(channel[c]), 0.0, 1.0) * 255.0 + d * 0.5;
                row[x * 3 + c] = static_cast<Uint8>(std::clamp(std::lround(v), 0L, 255L));
            }
        }
    }
    return s;
}

Image FromSurface(SDL_Surface* s) {
    // The caller's surface is left as it was; the RGB24 copy is owned by rgb and freed on return
    // or on a throw.
    SurfacePtr rgb(SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB24, 0));
    if (!rgb) throw ContentError(std::string("cannot convert surface: ") + SDL_GetError());
    Image img(rgb->w, rgb->h);
    const auto* base = static_cast<const Uint8*>(rgb->pixels);
    for (int y = 0; y < img.h; ++y) {
        const Uint8* row = base + static_cast<ptrdiff_t>(y) * rgb->pitch;
        for (int x = 0; x < img.w; ++x)
            img.At(x, y) =
                Rgb{row[x * 3] / 255.0f, row[x * 3 + 1] / 255.0f, row[x * 3 + 2] / 255.0f};
    }
    return img;
}

void SavePng(const Image& img, const std::filesystem::path& path, std::uint64_t ditherSeed) {
    SurfacePtr s = ToSurface(img, ditherSeed);
    if (IMG_SavePNG(s.get(), path.string().c_str()) != 0)
        throw ContentError(path.string() + ": cannot write: " + IMG_GetError());
}

void SavePngWithAlpha(const Image& img, const Mask& alpha, const std::filesystem::path& path,
                      std::uint64_t ditherSeed) {
    // The sizes must match, because alpha is read at every pixel of the picture.
    if (alpha.w != img.w || alpha.h != img.h)
        throw ContentError("the transparency does not fit the picture");
    SurfacePtr rgb = ToSurface(img, ditherSeed);
    // The dithered RGB surface is converted to RGBA32, whose bytes lie in R, G, B, A order, so
    // byte 3 of each pixel is then overwritten with the mask; e.g. coverage 0.5 rounds to 128.
    SurfacePtr s(SDL_ConvertSurfaceFormat(rgb.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!s) throw ContentError(std::string("cannot convert surface: ") + SDL_GetError());
    auto* base = static_cast<Uint8*>(s->pixels);
    for (int y = 0; y < img.h; ++y) {
        Uint8* row = base + static_cast<ptrdiff_t>(y) * s->pitch;
        for (int x = 0; x < img.w; ++x) {
            const float a = std::clamp(alpha.Get(x, y), 0.0f, 1.0f);
            row[x * 4 + 3] = static_cast<Uint8>(std::lround(a * 255.0f));
        }
    }
    if (IMG_SavePNG(s.get(), path.string().c_str()) != 0)
        throw ContentError(path.string() + ": cannot write: " + IMG_GetError());
}

void SaveJpg(const Image& img, const std::filesystem::path& path, int quality,
             std::uint64_t ditherSeed) {
    // The quality goes straight to IMG_SaveJPG, and no alpha is written.
    SurfacePtr s = ToSurface(img, ditherSeed);
    if (IMG_SaveJPG(s.get(), path.string().c_str(), quality) != 0)
        throw ContentError(path.string() + ": cannot write: " + IMG_GetError());
}

}  // namespace korv::contentgen
