// Lettering in the house style of the title strip, one `text` item of a
// source at a time. Keys (sizes in pixels, strengths 0..1):
//
//   text="..."  size=  bold=0|1     the words, the font size (pixels per
//   [weight=]                       em), the font's own emboldening and/or
//                                   a thickening of every stroke
//   top=  center-x=                 where the top of the ink and the
//                                   middle of the line go in the picture
//   tracking=  space=               extra room between letters; width of
//                                   a blank. Letters are spaced by their
//                                   ink, so a monospaced font still reads
//                                   like a logo
//   fill="0:#.. 1:#.."              gradient from the top of the ink to its
//                                   bottom
//   bevel=                          light from the upper left on the edges
//   outline=  outline-color=        rim around the letters
//   shadow-x= shadow-y= shadow-blur= shadow-color= shadow-strength=
//   glow-radius= glow-color= glow-strength=
//   rules=  rule-gap= rule-color=   optional lines of that length either
//                                   side of the line, fading outward
//
// Every key but text, size, top and fill may be left out.
#include "contentgen/lettering.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "contentgen/sdl_handles.h"

namespace korv::contentgen {

namespace {

std::vector<Uint32> DecodeUtf8(const Record& r, const std::string& s) {
    std::vector<Uint32> out;
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || s.size() - i <= static_cast<size_t>(extra))
            r.Fail("text is not valid UTF-8");
        Uint32 cp = extra == 0 ? c : (c & (0x3Fu >> extra));
        for (int k = 1; k <= extra; ++k) {
            auto d = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((d >> 6) != 2) r.Fail("text is not valid UTF-8");
            cp = (cp << 6) | (d & 0x3Fu);
        }
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

struct Ink {
    int left = 0, right = -1, top = 0, bottom = -1;  // inclusive
    bool empty() const { return right < left; }
};

Ink InkOf(const Mask& m) {
    Ink ink{m.w, -1, m.h, -1};
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x)
            if (m.Get(x, y) > 0.0f) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

Mask GlyphMask(TTF_Font* font, Uint32 cp, const Record& r) {
    if (!TTF_GlyphIsProvided32(font, cp))
        r.Fail("the font has no glyph for U+" + std::to_string(cp));
    SurfacePtr raw(TTF_RenderGlyph32_Blended(font, cp, SDL_Color{255, 255, 255, 255}));
    if (!raw) r.Fail(std::string("cannot render glyph: ") + TTF_GetError());
    SurfacePtr s(SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    if (!s) r.Fail(std::string("cannot convert glyph: ") + SDL_GetError());
    Mask m(s->w, s->h);
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) +
                                                          static_cast<ptrdiff_t>(y) * s->pitch);
        for (int x = 0; x < s->w; ++x) m.At(x, y) = static_cast<float>(row[x] >> 24) / 255.0f;
    }
    return m;
}

// Sets the line's letters into one mask, spacing each by its own ink.
Mask SetLine(TTF_Font* font, const std::vector<Uint32>& text, double tracking, double space,
             const Record& r) {
    struct Placed {
        Mask mask;
        int x;
    };
    std::vector<Placed> placed;
    double pen = 0.0;
    int height = TTF_FontHeight(font);
    for (Uint32 cp : text) {
        if (cp == ' ') {
            pen += space;
            continue;
        }
        Mask g = GlyphMask(font, cp, r);
        Ink ink = InkOf(g);
        if (ink.empty()) {
            pen += space;
            continue;
        }
        placed.push_back({g, static_cast<int>(std::lround(pen)) - ink.left});
        pen += (ink.right - ink.left + 1) + tracking;
        height = std::max(height, g.h);
    }
    // Room around the letters for thickening by `weight`.
    const int margin = 32;
    Mask line(static_cast<int>(std::ceil(pen)) + 2 * margin, height + 2 * margin);
    for (const Placed& p : placed)
        for (int y = 0; y < p.mask.h; ++y)
            for (int x = 0; x < p.mask.w; ++x) {
                int lx = p.x + x + margin;
                if (lx < 0 || lx >= line.w) continue;
                float& dst = line.At(lx, y + margin);
                dst = std::min(1.0f, dst + p.mask.Get(x, y));
            }
    return line;
}

Mask Shifted(const Mask& m, int dx, int dy) {
    Mask out(m.w, m.h);
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) out.At(x, y) = m.Get(x - dx, y - dy);
    return out;
}

// Edge glow and shadow fade out before the strip's border, where the
// backdrop continues without them.
float EdgeWindow(const Image& img, int x, int y) {
    int d = std::min({x, y, img.w - 1 - x, img.h - 1 - y});
    return Smoothstep(0.0f, 8.0f, static_cast<float>(d));
}

struct Rules {
    double length = 0.0, gap = 6.0;
    Rgb color{1, 1, 1};
};

void DrawRules(Image& img, const Rules& rules, const Ink& ink) {
    const double length = rules.length, gap = rules.gap;
    const Rgb color = rules.color;
    double cy = (ink.top + ink.bottom + 1) * 0.5;
    struct Side {
        double inner, dir;
    };
    const Side sides[2] = {{ink.left - gap, -1.0}, {ink.right + 1 + gap, 1.0}};
    Mask line(img.w, img.h), glow(img.w, img.h);
    for (const Side& side : sides) {
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x) {
                double px = x + 0.5, py = y + 0.5;
                double along = (px - side.inner) * side.dir;  // 0 at the inner end
                double across = std::abs(py - cy);
                float a = 0.0f;
                if (along >= 4.0 && along <= length) {
                    auto fade = static_cast<float>(1.0 - along / length);
                    a = std::clamp(1.0f - static_cast<float>(across), 0.0f, 1.0f) * fade * fade;
                }
                // A small diamond caps the inner end.
                double diamond = std::abs(along - 1.5) + across;
                a = std::max(a, std::clamp(static_cast<float>(3.0 - diamond), 0.0f, 1.0f));
                line.At(x, y) = std::max(line.At(x, y), a);
            }
    }
    glow = Blur(line, 4);
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            img.Add(x, y, color, glow.At(x, y) * 0.6f * EdgeWindow(img, x, y));
            img.Blend(x, y, color, line.At(x, y));
        }
}

// Letters are set this many times larger and scaled down: smoother edges
// than hinted small glyphs, and true shapes under emboldening.
constexpr int kOversample = 4;

Mask Downsample(const Mask& big, int factor) {
    Mask out(big.w / factor, big.h / factor);
    const float norm = 1.0f / static_cast<float>(factor * factor);
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) {
            float sum = 0.0f;
            for (int dy = 0; dy < factor; ++dy)
                for (int dx = 0; dx < factor; ++dx)
                    sum += big.Get(x * factor + dx, y * factor + dy);
            out.At(x, y) = sum * norm;
        }
    return out;
}

}  // namespace

void DrawLettering(Image& img, const Record& r, const std::filesystem::path& fontFile,
                   const ClearArea& keepClear) {
    std::vector<Uint32> text = DecodeUtf8(r, r.Text("text"));
    double size = r.Number("size", 4, 200);
    FontPtr font(
        TTF_OpenFont(fontFile.string().c_str(), static_cast<int>(std::lround(size * kOversample))));
    if (!font) r.Fail(fontFile.string() + ": cannot open font: " + TTF_GetError());
    TTF_SetFontStyle(font.get(), r.IntegerOr("bold", 0, 0, 1) ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL);
    TTF_SetFontHinting(font.get(), TTF_HINTING_NONE);

    double tracking = r.NumberOr("tracking", 0.0, -50.0, 100.0);
    double space = r.NumberOr("space", size * 0.3, 0.0, 200.0);
    auto weight = static_cast<float>(r.NumberOr("weight", 0.0, 0.0, 5.0));
    Mask line = SetLine(font.get(), text, tracking * kOversample, space * kOversample, r);
    if (weight > 0.0f) line = Dilate(line, weight * kOversample);
    Ink lineInk = InkOf(line);
    if (lineInk.empty()) r.Fail("text draws nothing");

    int top = r.Integer("top", -200, 200);
    double centerX = r.NumberOr("center-x", img.w * 0.5, -1000.0, 1000.0);
    int ox = static_cast<int>(
        std::lround(centerX * kOversample - (lineInk.left + lineInk.right + 1) * 0.5));
    int oy = top * kOversample - lineInk.top;

    Mask big(img.w * kOversample, img.h * kOversample);
    for (int y = 0; y < line.h; ++y)
        for (int x = 0; x < line.w; ++x)
            if (line.At(x, y) > 0.0f) {
                int sx = x + ox, sy = y + oy;
                if (sx < 0 || sy < 0 || sx >= big.w || sy >= big.h)
                    r.Fail("text does not fit in the " + std::to_string(img.w) + "x" +
                           std::to_string(img.h) + " picture; change size, top or center-x");
                big.At(sx, sy) = line.At(x, y);
            }
    Mask m = Downsample(big, kOversample);
    Ink ink = InkOf(m);

    Gradient fill = r.GradientOf("fill");
    auto bevel = static_cast<float>(r.NumberOr("bevel", 0.0, 0.0, 1.0));
    auto outline = static_cast<float>(r.NumberOr("outline", 0.0, 0.0, 10.0));
    Rgb outlineColor = r.ColorOr("outline-color", Rgb{0, 0, 0});
    int shadowX = r.IntegerOr("shadow-x", 0, -20, 20);
    int shadowY = r.IntegerOr("shadow-y", 0, -20, 20);
    int shadowBlur = r.IntegerOr("shadow-blur", 0, 0, 20);
    Rgb shadowColor = r.ColorOr("shadow-color", Rgb{0, 0, 0});
    auto shadowStrength = static_cast<float>(r.NumberOr("shadow-strength", 0.0, 0.0, 1.0));
    int glowRadius = r.IntegerOr("glow-radius", 0, 0, 30);
    Rgb glowColor = r.ColorOr("glow-color", Rgb{1, 1, 1});
    auto glowStrength = static_cast<float>(r.NumberOr("glow-strength", 0.0, 0.0, 1.0));
    Rules rules;
    rules.length = r.NumberOr("rules", 0.0, 0.0, 320.0);
    rules.gap = r.NumberOr("rule-gap", rules.gap, 0.0, 320.0);
    rules.color = r.ColorOr("rule-color", rules.color);

    Mask rim = outline > 0.0f ? Dilate(m, outline) : m;
    if (!keepClear.empty())
        for (int y = keepClear.y; y < keepClear.y + keepClear.h; ++y)
            for (int x = keepClear.x; x < keepClear.x + keepClear.w; ++x)
                // A faint fringe of the anti-aliased rim may touch it.
                if (rim.Get(x, y) > 0.1f)
                    r.Fail("the letters reach into the area at " + std::to_string(keepClear.x) +
                           "," + std::to_string(keepClear.y) + " (" + std::to_string(keepClear.w) +
                           "x" + std::to_string(keepClear.h) + ") that must stay clear, at " +
                           std::to_string(x) + "," + std::to_string(y));

    if (glowStrength > 0.0f && glowRadius > 0) {
        Mask g = Blur(Dilate(m, 1.0f), glowRadius);
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x)
                img.Add(x, y, glowColor,
                        std::min(1.0f, g.At(x, y) * 1.6f) * glowStrength * EdgeWindow(img, x, y));
    }
    if (shadowStrength > 0.0f) {
        Mask s = Blur(Shifted(rim, shadowX, shadowY), shadowBlur);
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x)
                img.Blend(x, y, shadowColor, s.At(x, y) * shadowStrength * EdgeWindow(img, x, y));
    }
    if (rules.length > 0.0) DrawRules(img, rules, ink);
    if (outline > 0.0f)
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x) img.Blend(x, y, outlineColor, rim.At(x, y));

    Mask soft = Blur(m, 2);
    float span = static_cast<float>(std::max(1, ink.bottom - ink.top));
    for (int y = 0; y < img.h; ++y) {
        Rgb c = Sample(fill, (static_cast<float>(y - ink.top) + 0.5f) / span);
        for (int x = 0; x < img.w; ++x) {
            float a = m.At(x, y);
            if (a <= 0.0f) continue;
            Rgb p = c;
            if (bevel > 0.0f) {
                float slope = soft.Get(x + 1, y + 1) - soft.Get(x - 1, y - 1);
                if (slope > 0.0f)
                    p = Mix(p, Rgb{1, 1, 1}, std::min(1.0f, slope * bevel * 1.5f));
                else
                    p = Scale(p, 1.0f + std::max(-0.6f, slope * bevel));
            }
            img.Blend(x, y, p, a);
        }
    }
}

}  // namespace korv::contentgen
