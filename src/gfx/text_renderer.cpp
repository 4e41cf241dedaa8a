/*
 * Lays text on a fixed cell grid and draws it by blending cached glyph coverage into a Surface.
 * Sizes go from points to pixels at 96 dpi. A half-width cell is half the pixel size rounded up,
 * and every other character takes two cells. Impl keeps one SDL_ttf font per pixel size and
 * weight, opened on first use, which also starts SDL_ttf. It also keeps one coverage map per size,
 * weight and code point, so a glyph is rendered only once. Draw centres each glyph in its cell and
 * moves the pen by the cell, not by the font's metrics.
 */
#include "gfx/text_renderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>

#include "gfx/surface.h"

namespace korv {

// Example: 12 points gives 12 * 96 / 72 = 16 pixels, and 10 points gives 13.33, rounded to 13.
int PointsToPixels(int points) {
    return static_cast<int>(std::lround(points * 96.0 / 72.0));
}

int CellWidth(int points) {
    // This rounds up, so a 13-pixel size has 7-pixel cells and a 16-pixel size has 8-pixel cells.
    return (PointsToPixels(points) + 1) / 2;
}

int LineHeight(int points) {
    return PointsToPixels(points);
}

bool IsHalfWidth(char32_t cp) {
    return cp < 0x80 || (cp >= 0xFF61 && cp <= 0xFF9F);
}

std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length: 110xxxxx means two bytes, 1110xxxx three and 11110xxx
        // four. A stray continuation byte, or 0xF8 and above, gives 0, which counts as malformed.
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = len > 0 && i + len <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            ok = (c & 0xC0) == 0x80;
            cp = (cp << 6) | (c & 0x3F);
        }
        // On a bad sequence only the lead byte is skipped, and the next byte is tried as a fresh
        // start; E2 41 gives U+FFFD and then 'A'.
        if (!ok) {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

int TextWidth(std::u32string_view text, int points) {
    int cells = 0;
    for (char32_t cp : text) cells += IsHalfWidth(cp) ? 1 : 2;
    // At 12 points, "A" followed by one full-width character is 1 + 2 = 3 cells of 8, so 24
    // pixels.
    return cells * CellWidth(points);
}

const std::string& DefaultFontFile() {
    // The path comes from a macro the build supplies and is turned into a string once, on the
    // first call.
    static const std::string file = KORVANTHE_FONT_FILE;
    return file;
}

namespace {

struct Glyph {
    int width = 0, height = 0;
    std::vector<uint8_t> alpha;  // coverage, row by row
};

uint32_t Blend(uint32_t dst, Color c, unsigned a) {
    // Each channel is (s*a + d*(255-a) + 127) / 255, so a=255 gives the colour and a=0 keeps dst.
    // For example, d=0, s=200, a=128 gives 25727/255 = 100.
    auto mix = [a](unsigned d, unsigned s) { return (s * a + d * (255 - a) + 127) / 255; };
    return (mix((dst >> 16) & 0xFF, c.r) << 16) | (mix((dst >> 8) & 0xFF, c.g) << 8) |
           mix(dst & 0xFF, c.b);
}

}  // namespace

struct TextRenderer::Impl {
    std::string fontFile;
    std::map<std::pair<int, bool>, TTF_Font*> fonts;
    std::map<std::tuple<int, bool, char32_t>, Glyph> glyphs;
    bool warned = false;
    bool ttfStarted = false;

    ~Impl() {
        for (auto& [key, font] : fonts)
            if (font) TTF_CloseFont(font);
        if (ttfStarted) TTF_Quit();
    }

    TTF_Font* Font(int px, bool bold) {
        // A failed open stays cached as null, so each size and weight is tried once, and the
        // warning is printed at most once per renderer.
        auto [it, inserted] = fonts.try_emplace({px, bold}, nullptr);
        if (inserted) {
            if (!ttfStarted) {
                if (TTF_Init() != 0) return nullptr;
                ttfStarted = true;
            }
            it->second = TTF_OpenFont(fontFile.c_str(), px);
            if (!it->second && !warned) {
                std::fprintf(stderr, "korvanthe: cannot open font %s: %s\n", fontFile.c_str(),
                             TTF_GetError());
                warned = true;
            }
            if (it->second && bold) TTF_SetFontStyle(it->second, TTF_STYLE_BOLD);
        }
        return it->second;
    }

    const Glyph& GlyphFor(int px, bool bold, char32_t cp) {
        // A glyph that cannot be rendered stays an empty 0x0 entry: no font, a space, a code point
        // past U+10FFFF, or an SDL failure. Draw skips such a glyph but still advances over its
        // cell.
        auto [it, inserted] = glyphs.try_emplace({px, bold, cp});
        if (!inserted) return it->second;
        TTF_Font* font = Font(px, bold);
        if (!font || cp == U' ' || cp > 0x10FFFF) return it->second;
        SDL_Surface* rendered = TTF_RenderGlyph32_Blended(font, cp, SDL_Color{255, 255, 255, 255});
        if (!rendered) return it->second;
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(rendered);
        if (!argb) return it->second;
        Glyph& g = it->second;
        g.width = argb->w;
        g.height = argb->h;
        g.alpha.resize(static_cast<size_t>(g.width) * g.height);
        for (int y = 0; y < g.height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(
                static_cast<const uint8_t*>(argb->pixels) + static_cast<size_t>(y) * argb->pitch);
            // Glyphs are rendered white, so only the alpha byte of each ARGB pixel is kept as
            // coverage. Rows are stepped by pitch, which may be more than width * 4.
            for (int x = 0; x < g.width; ++x) g.alpha[y * g.width + x] = row[x] >> 24;
        }
        SDL_FreeSurface(argb);
        return g;
    }
};

TextRenderer::TextRenderer(std::string fontFile) : impl_(std::make_unique<Impl>()) {
    impl_->fontFile = std::move(fontFile);
}

TextRenderer::~TextRenderer() = default;

int TextRenderer::Draw(Surface& target, int x, int y, int points, bool bold, Color c,
                       std::u32string_view text) {
    const int px = PointsToPixels(points);
    const int cell = CellWidth(points);
    int penX = x;
    for (char32_t cp : text) {
        const int cellW = IsHalfWidth(cp) ? cell : 2 * cell;
        const Glyph& g = impl_->GlyphFor(px, bold, cp);
        // The glyph sits centred in its cell; its own advance does not move the pen.
        const int gx = penX + (cellW - g.width) / 2;
        for (int row = 0; row < g.height; ++row) {
            const int ty = y + row;
            // Rows and columns outside the surface are skipped one by one, so text may start
            // partly off the surface.
            if (ty < 0 || ty >= target.height()) continue;
            uint32_t* dst = target.row(ty);
            const uint8_t* cov = g.alpha.data() + static_cast<size_t>(row) * g.width;
            for (int col = 0; col < g.width; ++col) {
                const int tx = gx + col;
                if (cov[col] == 0 || tx < 0 || tx >= target.width()) continue;
                dst[tx] = Blend(dst[tx], c, cov[col]);
            }
        }
        penX += cellW;
    }
    // This equals TextWidth for the same text and size, since both add up the same cell widths.
    return penX - x;
}

}  // namespace korv
