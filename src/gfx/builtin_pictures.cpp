#include "gfx/builtin_pictures.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gfx/colors.h"
#include "gfx/surface.h"
#include "gfx/text_renderer.h"

namespace korv {

namespace {

constexpr const char32_t* kMarkerLetters = U"ZXCVB";
constexpr int kLetterPoints = 14;

using Shape = std::vector<bool>;  // kChipCell * kChipCell, row by row

double DistanceFromCentre(int x, int y) {
    const double c = (kChipCell - 1) / 2.0;
    return std::hypot(x - c, y - c);
}

// A ring two pixels wide touching the cell's edge, with the letter centred in it.
Shape MarkerShape(char32_t letter, TextRenderer& text) {
    Shape shape(kChipCell * kChipCell, false);
    for (int y = 0; y < kChipCell; ++y)
        for (int x = 0; x < kChipCell; ++x) {
            const double d = DistanceFromCentre(x, y);
            shape[y * kChipCell + x] = d <= 15.0 && d > 13.0;
        }
    // Render the letter white on black, keep the pixels more than half covered,
    // and centre their bounding box in the cell.
    Surface scratch(2 * kChipCell, 2 * kChipCell, kBlack);
    text.Draw(scratch, kChipCell / 2, kChipCell / 2, kLetterPoints, true, kWhite,
              std::u32string(1, letter));
    int minX = scratch.width(), minY = scratch.height(), maxX = -1, maxY = -1;
    for (int y = 0; y < scratch.height(); ++y)
        for (int x = 0; x < scratch.width(); ++x)
            if ((scratch.At(x, y) & 0xFF) >= 128) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    if (maxX < 0) return shape;  // no font: the ring alone still marks the lane
    const int offX = (kChipCell - (maxX - minX + 1)) / 2 - minX;
    const int offY = (kChipCell - (maxY - minY + 1)) / 2 - minY;
    for (int y = minY; y <= maxY; ++y)
        for (int x = minX; x <= maxX; ++x)
            if ((scratch.At(x, y) & 0xFF) >= 128) shape[(y + offY) * kChipCell + x + offX] = true;
    return shape;
}

void PaintCell(Surface& s, int cell, const Shape& shape, Color inside, Color outside) {
    for (int y = 0; y < kChipCell; ++y)
        for (int x = 0; x < kChipCell; ++x)
            s.Set(cell * kChipCell + x, y, (shape[y * kChipCell + x] ? inside : outside).Pixel());
}

}  // namespace

void DrawChipStrips(Surface& chip, Surface& mask, TextRenderer& text) {
    // Cell 0: the note, a yellow ball with an olive rim filling the cell.
    Shape disc(kChipCell * kChipCell);
    for (int y = 0; y < kChipCell; ++y)
        for (int x = 0; x < kChipCell; ++x)
            disc[y * kChipCell + x] = DistanceFromCentre(x, y) <= 15.6;
    PaintCell(mask, 0, disc, kWhite, kBlack);
    for (int y = 0; y < kChipCell; ++y)
        for (int x = 0; x < kChipCell; ++x) {
            const double d = DistanceFromCentre(x, y);
            const Color c = d > 15.6 ? kWhite : d > 13.1 ? kOlive : kYellow;
            chip.Set(x, y, c.Pixel());
        }
    for (int i = 0; i < 5; ++i) {
        const Shape marker = MarkerShape(kMarkerLetters[i], text);
        PaintCell(chip, 1 + i, marker, kGreen, kWhite);
        PaintCell(mask, 1 + i, marker, kWhite, kBlack);
        PaintCell(chip, 6 + i, marker, kWhite, kWhite);
        PaintCell(mask, 6 + i, marker, kWhite, kBlack);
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
