#include "gfx/builtin_pictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string_view>

#include "gfx/colors.h"
#include "gfx/surface.h"

namespace korv {

namespace {

// Everything is lit from the upper left. No shape holds pure white: the mask
// is white exactly where the chip is not, so a white highlight would punch a
// hole through which the field shows; highlights are off-white instead.
constexpr double kCentre = (kChipCell - 1) / 2.0;
constexpr double kLightX = -0.6, kLightY = -0.8;

// The note. Its disc is the edge the charts' own note pictures are painted
// to (white beyond it), so it must stay where it is.
constexpr double kNoteRadius = 15.6;
constexpr double kNoteBody = 13.1;  // the ball within, the olive rim beyond
constexpr Color kNoteHighlight{255, 255, 236};
constexpr Color kNoteGlow{255, 255, 184};
constexpr std::array<Color, 7> kNoteShades{{
    {255, 255, 128},  // facing the light
    {255, 255, 64},
    kYellow,
    {250, 238, 0},
    {242, 218, 0},
    {230, 196, 0},
    {212, 170, 0},  // turned away from it
}};
constexpr Color kRimShade{92, 92, 0};
constexpr Color kRimEdge{108, 108, 0};

// The key markers: a ring two pixels wide, and a bold letter with a shadow
// one pixel down and to the right, kept clear of the ring so that the held
// marker, all white, still reads as a letter in a ring.
constexpr double kRingOuter = 15.0, kRingInner = 13.0;
constexpr Color kGreenPale{176, 255, 176};
constexpr Color kGreenLight{96, 255, 96};
constexpr Color kGreenDeep{0, 200, 40};
constexpr Color kGreenShadow{0, 112, 32};

// Drawn by hand rather than taken from the font: at this size a scaled face
// blurs its strokes, and the threshold that turns them into a mask frays them.
constexpr int kGlyphW = 12, kGlyphH = 15;
constexpr std::array<std::string_view, 5> kMarkerGlyphs{
    "############"
    "############"
    "############"
    "........####"
    ".......####."
    "......####.."
    ".....####..."
    "....####...."
    "...####....."
    "..####......"
    ".####......."
    "####........"
    "############"
    "############"
    "############",

    "####....####"
    "####....####"
    ".####..####."
    ".####..####."
    "..########.."
    "...######..."
    "....####...."
    "....####...."
    "....####...."
    "...######..."
    "..########.."
    ".####..####."
    ".####..####."
    "####....####"
    "####....####",

    "..#########."
    ".###########"
    "####.....###"
    "###.......##"
    "###........."
    "###........."
    "###........."
    "###........."
    "###........."
    "###........."
    "###........."
    "###.......##"
    "####.....###"
    ".###########"
    "..#########.",

    "###......###"
    "###......###"
    "###......###"
    ".###....###."
    ".###....###."
    ".###....###."
    "..###..###.."
    "..###..###.."
    "..###..###.."
    "...######..."
    "...######..."
    "...######..."
    "....####...."
    "....####...."
    ".....##.....",

    "##########.."
    "###########."
    "###.....####"
    "###......###"
    "###.....####"
    "##########.."
    "##########.."
    "###########."
    "###......###"
    "###......###"
    "###......###"
    "###.....####"
    "############"
    "###########."
    "##########..",
};
static_assert(std::all_of(kMarkerGlyphs.begin(), kMarkerGlyphs.end(),
                          [](std::string_view g) { return g.size() == kGlyphW * kGlyphH; }));

double DistanceFromCentre(int x, int y) {
    return std::hypot(x - kCentre, y - kCentre);
}

// From 1 where the pixel lies toward the light to -1 where it lies away.
double TowardLight(int x, int y) {
    const double d = DistanceFromCentre(x, y);
    return d == 0 ? 0 : ((x - kCentre) * kLightX + (y - kCentre) * kLightY) / d;
}

// Writes one cell of both strips from a painter that gives the chip's colour
// inside the shape and nothing outside it, so the two cannot disagree.
template <typename Painter>
void PaintCell(Surface& chip, Surface& mask, int cell, bool held, Painter paint) {
    for (int y = 0; y < kChipCell; ++y)
        for (int x = 0; x < kChipCell; ++x) {
            const std::optional<Color> c = paint(x, y);
            chip.Set(cell * kChipCell + x, y, (c && !held ? *c : kWhite).Pixel());
            mask.Set(cell * kChipCell + x, y, (c ? kWhite : kBlack).Pixel());
        }
}

std::optional<Color> NotePixel(int x, int y) {
    const double d = DistanceFromCentre(x, y);
    if (d > kNoteRadius) return std::nullopt;
    if (d > kNoteBody) {
        // The rim's outer edge darkens away from the light, and so do the few
        // pixels that stand out of the round, which softens the stair steps.
        if (d > 14.6 && TowardLight(x, y) < -0.25) return kRimShade;
        return d > 15.2 ? kRimEdge : kOlive;
    }
    const double spot = std::hypot((x - (kCentre - 4.5)) / 1.3, y - (kCentre - 5.5));
    if (spot < 1.6) return kNoteHighlight;
    if (spot < 2.9) return kNoteGlow;
    // Shade the ball as a sphere: the nearer its surface turns to the light,
    // the lighter the yellow.
    const double nx = (x - kCentre) / kNoteBody, ny = (y - kCentre) / kNoteBody;
    const double nz = std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny));
    const double lit = -0.45 * nx - 0.55 * ny + 0.70 * nz;
    const int darkest = int(kNoteShades.size()) - 1;
    int shade = std::clamp(int((1.0 - lit) * 1.15 * kNoteShades.size()), 0, darkest);
    // Light thrown back from below lifts the far edge by one shade.
    if (d > kNoteBody - 1.5 && TowardLight(x, y) < -0.6) shade -= 1;
    return kNoteShades[shade];
}

std::optional<Color> MarkerPixel(std::string_view glyph, int x, int y) {
    const double d = DistanceFromCentre(x, y);
    if (d <= kRingOuter && d > kRingInner) {
        // A round tube: its outer edge catches the light at the upper left
        // and falls into shadow at the lower right.
        const double t = TowardLight(x, y);
        const bool outer = d > (kRingOuter + kRingInner) / 2;
        if (t > 0.75) return outer ? kGreenPale : kGreenLight;
        if (t > -0.25) return kGreen;
        if (t > -0.75 || !outer) return kGreenDeep;
        return kGreenShadow;
    }
    // The face is centred in the cell; its shadow hangs below and right.
    const int gx = x - (kChipCell - kGlyphW) / 2, gy = y - (kChipCell - kGlyphH - 1) / 2;
    auto inGlyph = [glyph](int col, int row) {
        return col >= 0 && col < kGlyphW && row >= 0 && row < kGlyphH &&
               glyph[row * kGlyphW + col] == '#';
    };
    if (inGlyph(gx, gy)) {
        // Glossy: pale along the top, deeper toward the foot.
        if (gy < 2) return kGreenPale;
        if (gy < 5) return kGreenLight;
        if (gy >= kGlyphH - 3) return kGreenDeep;
        return kGreen;
    }
    if (inGlyph(gx - 1, gy - 1)) return kGreenShadow;
    return std::nullopt;
}

}  // namespace

void DrawChipStrips(Surface& chip, Surface& mask) {
    PaintCell(chip, mask, 0, false, NotePixel);
    for (int i = 0; i < 5; ++i) {
        auto marker = [glyph = kMarkerGlyphs[i]](int x, int y) { return MarkerPixel(glyph, x, y); };
        PaintCell(chip, mask, 1 + i, false, marker);
        PaintCell(chip, mask, 6 + i, true, marker);
    }
}

void DrawHardBadge(Surface& badge) {
    FillRect(badge, 0, 0, 31, 31, kYellow);
    OutlineRect(badge, 2, 2, 29, 29, kBlack);
    FillRect(badge, 3, 3, 28, 28, kOlive);
    // The H: two bars and a crossbar, its shadow one pixel down and right.
    auto drawH = [&badge](int ox, int oy, Color c) {
        FillRect(badge, 9 + ox, 8 + oy, 12 + ox, 23 + oy, c);
        FillRect(badge, 19 + ox, 8 + oy, 22 + ox, 23 + oy, c);
        FillRect(badge, 13 + ox, 14 + oy, 18 + ox, 17 + oy, c);
    };
    drawH(1, 1, kBlack);
    drawH(0, 0, kYellow);
}

}  // namespace korv
