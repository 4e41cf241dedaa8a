#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "contentgen/sdl_handles.h"
#include "contentgen/source_file.h"

namespace korv::contentgen {

inline Rgb Mix(Rgb a, Rgb b, float t) {
    return Rgb{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
inline Rgb Scale(Rgb a, float k) {
    return Rgb{a.r * k, a.g * k, a.b * k};
}

float Smoothstep(float edge0, float edge1, float x);

// Pictures are composed in floating point and quantised once at the end,
// so that faint layers (glow, lane lines) do not band or vanish in rounding.
struct Image {
    int w = 0, h = 0;
    std::vector<Rgb> px;

    Image() = default;
    Image(int width, int height) : w(width), h(height), px(static_cast<size_t>(width) * height) {}
    Rgb& At(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
    const Rgb& At(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }

    // Ordinary "over" compositing.
    void Blend(int x, int y, Rgb c, float alpha);
    // Light-like layers (stars, glow) that brighten what is below.
    void Add(int x, int y, Rgb c, float amount);
};

// Coverage values 0..1, e.g. rendered glyphs.
struct Mask {
    int w = 0, h = 0;
    std::vector<float> v;

    Mask() = default;
    Mask(int width, int height)
        : w(width), h(height), v(static_cast<size_t>(width) * height, 0.0f) {}
    float& At(int x, int y) { return v[static_cast<size_t>(y) * w + x]; }
    float Get(int x, int y) const {
        return (x < 0 || y < 0 || x >= w || y >= h) ? 0.0f : v[static_cast<size_t>(y) * w + x];
    }
};

// Approximately Gaussian blur (three box passes).
Mask Blur(const Mask& m, int radius);
// Grows shapes by a (fractional) radius with an anti-aliased edge.
Mask Dilate(const Mask& m, float radius);

// The picture at another size, each new pixel the average of the area of
// the old picture it covers: for making a picture smaller.
Image Resample(const Image& img, int w, int h);
// Coverage of a w by h rectangle whose corners are rounded with `radius`,
// anti-aliased.
Mask RoundedRect(int w, int h, double radius);

// Quantises to 8 bits with a tiny fixed-seed dither against banding.
SurfacePtr ToSurface(const Image& img, std::uint64_t ditherSeed);
Image FromSurface(SDL_Surface* s);

void SavePng(const Image& img, const std::filesystem::path& path, std::uint64_t ditherSeed);
// With an alpha channel: coverage 0 is fully transparent.
void SavePngWithAlpha(const Image& img, const Mask& alpha, const std::filesystem::path& path,
                      std::uint64_t ditherSeed);
void SaveJpg(const Image& img, const std::filesystem::path& path, int quality,
             std::uint64_t ditherSeed);

}  // namespace korv::contentgen
