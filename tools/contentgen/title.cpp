// Draws the title strip from content/title/title.txt.
//
// The strip's background is the part of the backdrop it will cover, so the
// logo seems printed on the backdrop itself. Each `text` item is one line
// of lettering, drawn in file order; the syntax is described in
// backdrop.cpp. Keys (sizes in pixels, strengths 0..1):
//
//   text="..."  size=  bold=0|1     the words, the font size (pixels per
//   [weight=]                       em), the font's own emboldening and/or
//                                   a thickening of every stroke
//   top=  center-x=                 where the top of the ink and the
//                                   middle of the line go in the strip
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
#include "title.hpp"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "sdl_handles.hpp"

namespace contentgen {

namespace {

std::vector<Uint32> decode_utf8(const Record& r, const std::string& s) {
    std::vector<Uint32> out;
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || s.size() - i <= static_cast<size_t>(extra))
            r.fail("text is not valid UTF-8");
        Uint32 cp = extra == 0 ? c : (c & (0x3Fu >> extra));
        for (int k = 1; k <= extra; ++k) {
            auto d = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((d >> 6) != 2) r.fail("text is not valid UTF-8");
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

Ink ink_of(const Mask& m) {
    Ink ink{m.w, -1, m.h, -1};
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x)
            if (m.get(x, y) > 0.0f) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

Mask glyph_mask(TTF_Font* font, Uint32 cp, const Record& r) {
    if (!TTF_GlyphIsProvided32(font, cp))
        r.fail("the font has no glyph for U+" + std::to_string(cp));
    SurfacePtr raw(TTF_RenderGlyph32_Blended(font, cp, SDL_Color{255, 255, 255, 255}));
    if (!raw) r.fail(std::string("cannot render glyph: ") + TTF_GetError());
    SurfacePtr s(SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    if (!s) r.fail(std::string("cannot convert glyph: ") + SDL_GetError());
    Mask m(s->w, s->h);
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) +
                                                          static_cast<ptrdiff_t>(y) * s->pitch);
        for (int x = 0; x < s->w; ++x) m.at(x, y) = static_cast<float>(row[x] >> 24) / 255.0f;
    }
    return m;
}

// Sets the line's letters into one mask, spacing each by its own ink.
Mask set_line(TTF_Font* font, const std::vector<Uint32>& text, double tracking, double space,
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
        Mask g = glyph_mask(font, cp, r);
        Ink ink = ink_of(g);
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
                float& dst = line.at(lx, y + margin);
                dst = std::min(1.0f, dst + p.mask.get(x, y));
            }
    return line;
}

Mask shifted(const Mask& m, int dx, int dy) {
    Mask out(m.w, m.h);
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) out.at(x, y) = m.get(x - dx, y - dy);
    return out;
}

// Edge glow and shadow fade out before the strip's border, where the
// backdrop continues without them.
float edge_window(const Image& img, int x, int y) {
    int d = std::min({x, y, img.w - 1 - x, img.h - 1 - y});
    return smoothstep(0.0f, 8.0f, static_cast<float>(d));
}

struct Rules {
    double length = 0.0, gap = 6.0;
    Rgb color{1, 1, 1};
};

void draw_rules(Image& img, const Rules& rules, const Ink& ink) {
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
                line.at(x, y) = std::max(line.at(x, y), a);
            }
    }
    glow = blur(line, 4);
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            img.add(x, y, color, glow.at(x, y) * 0.6f * edge_window(img, x, y));
            img.blend(x, y, color, line.at(x, y));
        }
}

// Letters are set this many times larger and scaled down: smoother edges
// than hinted small glyphs, and true shapes under emboldening.
constexpr int oversample = 4;

Mask downsample(const Mask& big, int factor) {
    Mask out(big.w / factor, big.h / factor);
    const float norm = 1.0f / static_cast<float>(factor * factor);
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) {
            float sum = 0.0f;
            for (int dy = 0; dy < factor; ++dy)
                for (int dx = 0; dx < factor; ++dx)
                    sum += big.get(x * factor + dx, y * factor + dy);
            out.at(x, y) = sum * norm;
        }
    return out;
}

void draw_text(Image& img, const Record& r, const std::filesystem::path& font_file) {
    std::vector<Uint32> text = decode_utf8(r, r.text("text"));
    double size = r.number("size", 4, 200);
    FontPtr font(
        TTF_OpenFont(font_file.string().c_str(), static_cast<int>(std::lround(size * oversample))));
    if (!font) r.fail(font_file.string() + ": cannot open font: " + TTF_GetError());
    TTF_SetFontStyle(font.get(), r.integer_or("bold", 0, 0, 1) ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL);
    TTF_SetFontHinting(font.get(), TTF_HINTING_NONE);

    double tracking = r.number_or("tracking", 0.0, -50.0, 100.0);
    double space = r.number_or("space", size * 0.3, 0.0, 200.0);
    auto weight = static_cast<float>(r.number_or("weight", 0.0, 0.0, 5.0));
    Mask line = set_line(font.get(), text, tracking * oversample, space * oversample, r);
    if (weight > 0.0f) line = dilate(line, weight * oversample);
    Ink line_ink = ink_of(line);
    if (line_ink.empty()) r.fail("text draws nothing");

    int top = r.integer("top", -200, 200);
    double center_x = r.number_or("center-x", img.w * 0.5, -1000.0, 1000.0);
    int ox = static_cast<int>(
        std::lround(center_x * oversample - (line_ink.left + line_ink.right + 1) * 0.5));
    int oy = top * oversample - line_ink.top;

    Mask big(img.w * oversample, img.h * oversample);
    for (int y = 0; y < line.h; ++y)
        for (int x = 0; x < line.w; ++x)
            if (line.at(x, y) > 0.0f) {
                int sx = x + ox, sy = y + oy;
                if (sx < 0 || sy < 0 || sx >= big.w || sy >= big.h)
                    r.fail("text does not fit in the " + std::to_string(img.w) + "x" +
                           std::to_string(img.h) + " strip; change size, top or center-x");
                big.at(sx, sy) = line.at(x, y);
            }
    Mask m = downsample(big, oversample);
    Ink ink = ink_of(m);

    Gradient fill = r.gradient("fill");
    auto bevel = static_cast<float>(r.number_or("bevel", 0.0, 0.0, 1.0));
    auto outline = static_cast<float>(r.number_or("outline", 0.0, 0.0, 10.0));
    Rgb outline_color = r.color_or("outline-color", Rgb{0, 0, 0});
    int shadow_x = r.integer_or("shadow-x", 0, -20, 20);
    int shadow_y = r.integer_or("shadow-y", 0, -20, 20);
    int shadow_blur = r.integer_or("shadow-blur", 0, 0, 20);
    Rgb shadow_color = r.color_or("shadow-color", Rgb{0, 0, 0});
    auto shadow_strength = static_cast<float>(r.number_or("shadow-strength", 0.0, 0.0, 1.0));
    int glow_radius = r.integer_or("glow-radius", 0, 0, 30);
    Rgb glow_color = r.color_or("glow-color", Rgb{1, 1, 1});
    auto glow_strength = static_cast<float>(r.number_or("glow-strength", 0.0, 0.0, 1.0));
    Rules rules;
    rules.length = r.number_or("rules", 0.0, 0.0, 320.0);
    rules.gap = r.number_or("rule-gap", rules.gap, 0.0, 320.0);
    rules.color = r.color_or("rule-color", rules.color);

    Mask rim = outline > 0.0f ? dilate(m, outline) : m;

    if (glow_strength > 0.0f && glow_radius > 0) {
        Mask g = blur(dilate(m, 1.0f), glow_radius);
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x)
                img.add(x, y, glow_color,
                        std::min(1.0f, g.at(x, y) * 1.6f) * glow_strength * edge_window(img, x, y));
    }
    if (shadow_strength > 0.0f) {
        Mask s = blur(shifted(rim, shadow_x, shadow_y), shadow_blur);
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x)
                img.blend(x, y, shadow_color,
                          s.at(x, y) * shadow_strength * edge_window(img, x, y));
    }
    if (rules.length > 0.0) draw_rules(img, rules, ink);
    if (outline > 0.0f)
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x) img.blend(x, y, outline_color, rim.at(x, y));

    Mask soft = blur(m, 2);
    float span = static_cast<float>(std::max(1, ink.bottom - ink.top));
    for (int y = 0; y < img.h; ++y) {
        Rgb c = sample(fill, (static_cast<float>(y - ink.top) + 0.5f) / span);
        for (int x = 0; x < img.w; ++x) {
            float a = m.at(x, y);
            if (a <= 0.0f) continue;
            Rgb p = c;
            if (bevel > 0.0f) {
                float slope = soft.get(x + 1, y + 1) - soft.get(x - 1, y - 1);
                if (slope > 0.0f)
                    p = mix(p, Rgb{1, 1, 1}, std::min(1.0f, slope * bevel * 1.5f));
                else
                    p = scale(p, 1.0f + std::max(-0.6f, slope * bevel));
            }
            img.blend(x, y, p, a);
        }
    }
}

}  // namespace

Image render_title(const SourceFile& src, const std::filesystem::path& font_file,
                   const Image& backdrop) {
    src.allow_kinds({"text"});
    if (backdrop.w < title_width || backdrop.h < title_backdrop_y + title_height)
        throw ContentError("backdrop is too small to lie under the title strip");
    Image img(title_width, title_height);
    for (int y = 0; y < title_height; ++y)
        for (int x = 0; x < title_width; ++x) img.at(x, y) = backdrop.at(x, y + title_backdrop_y);

    auto texts = src.all("text");
    if (texts.empty()) throw ContentError(src.origin + ": needs at least one 'text' item");
    for (const Record* r : texts) {
        draw_text(img, *r, font_file);
        r->finish();
    }
    return img;
}

}  // namespace contentgen
