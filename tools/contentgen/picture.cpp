/*
 * Turns a list of records into one picture. RenderPicture first checks the record kinds and reads
 * the single `image` record for the size, seed, JPEG quality, corner radius and keep-clear area.
 * It then walks every other record in file order and hands each one to its painter, so later items
 * paint over earlier ones on the same Image. The image seed goes to the painters that draw random
 * patterns, and the last `lanes` result is kept for any later `rungs`. ParseFontTable builds the
 * name-to-path map that `text` items look their font up in.
 */
#include "contentgen/picture.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>

#include "contentgen/lanes.h"
#include "contentgen/layers.h"
#include "contentgen/lettering.h"
#include "contentgen/noise.h"
#include "contentgen/plait.h"
#include "contentgen/shape_layer.h"

namespace korv::contentgen {

namespace {

void PaintGrain(Image& img, const Record& r, std::uint64_t seed) {
    // Grain scales each pixel by 1 + strength·(2n − 1): a noise value of 0.5 leaves the pixel
    // unchanged, and with strength 0.2 a value of 0.75 gives a factor of 1.1.
    const double strength = r.Number("strength", 0.0, 1.0);
    const double scale = r.Number("scale", 0.5, 4000.0);
    const auto offset = static_cast<std::uint64_t>(r.IntegerOr("offset", 0, 0, 1000000));
    // Every key is read before Finish, and Finish comes before any pixel is touched.
    r.Finish();
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            // The image seed is multiplied and shifted before `offset` is added, so two grain
            // items differ only when their offsets differ. A larger `scale` stretches the noise
            // and gives coarser grain.
            const double n = FractalNoise(seed * 131 + 77 + offset, x / scale, y / scale);
            img.At(x, y) =
                Scale(img.At(x, y), static_cast<float>(1.0 + strength * (2.0 * n - 1.0)));
        }
}

void PaintSurround(Image& img, const Record& r) {
    auto v = NumberList(r, "circle", 3, -10000, 10000);
    const Rgb color = r.Color("color");
    r.Finish();
    // The test is on pixel centres and is strict, so a pixel whose centre lies exactly at distance
    // r keeps its colour.
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x)
            if (std::hypot(x + 0.5 - v[0], y + 0.5 - v[1]) > v[2]) img.At(x, y) = color;
}

void PaintText(Image& img, const Record& r, const FontTable& fonts, const ClearArea& keepClear) {
    const std::string name = r.Text("font");
    auto found = fonts.find(name);
    if (found == fonts.end()) {
        std::string known;
        // std::map iterates in name order, so the message lists the known fonts sorted,
        // comma-separated.
        for (const auto& [n, path] : fonts) known += (known.empty() ? "" : ", ") + n;
        r.Fail("font=" + name +
               " is not one of the fonts given: " + (known.empty() ? "none" : known));
    }
    DrawLettering(img, r, found->second, keepClear);
    r.Finish();
}

}  // namespace

// Items are split on commas and then at their first '=', so a path may itself contain '='. An
// empty name, an empty path, an empty item such as the one in "a=b,,c", and a repeated name all
// throw. An empty text gives an empty table, and a single trailing comma adds no item.
FontTable ParseFontTable(const std::string& text) {
    FontTable fonts;
    std::istringstream items(text);
    for (std::string item; std::getline(items, item, ',');) {
        const size_t eq = item.find('=');
        if (eq == 0 || eq == std::string::npos || eq + 1 == item.size())
            throw ContentError("fonts: '" + item + "' is not name=path");
        if (!fonts.emplace(item.substr(0, eq), item.substr(eq + 1)).second)
            throw ContentError("fonts: " + item.substr(0, eq) + " given twice");
    }
    return fonts;
}

PictureResult RenderPicture(const SourceFile& src, const FontTable& fonts) {
    src.AllowKinds({"image", "sky", "nebula", "glow", "stars", "lanes", "rungs", "vignette",
                    "shape", "plait", "grain", "text", "surround"});
    PictureResult out;
    const Record& image = src.Only("image");
    const int w = image.Integer("width", 1, 4096), h = image.Integer("height", 1, 4096);
    out.seed = static_cast<std::uint64_t>(image.Integer("seed", 0, 2000000000));
    out.jpegQuality = image.IntegerOr("quality", 0, 1, 100);
    // The corner radius is capped at half the shorter side: a 300×200 image allows at most 100.
    out.corner = image.NumberOr("corner", 0.0, 0.0, std::min(w, h) * 0.5);
    ClearArea keepClear;
    if (image.Has("keep-clear")) {
        // The four numbers are truncated to int, so "10.7 0 5 5" starts the area at x = 10.
        auto v = NumberList(image, "keep-clear", 4, 0, 4096);
        keepClear = {static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                     static_cast<int>(v[3])};
    }
    image.Finish();

    Image img(w, h);
    std::optional<Lanes> lanes;
    // Records are painted strictly in file order, and each layer works on whatever the ones before
    // it left.
    for (const Record& r : src.records) {
        const std::string& kind = r.kind();
        // The `image` record was already fully read above.
        if (kind == "image") continue;
        if (kind == "sky")
            PaintSky(img, r);
        else if (kind == "nebula")
            PaintNebula(img, r, out.seed);
        else if (kind == "glow")
            PaintGlow(img, r);
        else if (kind == "stars")
            PaintStars(img, r, out.seed);
        else if (kind == "lanes")
            lanes = PaintLanes(img, r);
        else if (kind == "rungs") {
            // Only a `lanes` item earlier in the file counts. A later `lanes` replaces the kept
            // result, so each `rungs` uses the nearest `lanes` above it.
            if (!lanes) r.Fail("rungs need the lanes they cross, painted before them");
            PaintRungs(img, r, *lanes);
        } else if (kind == "vignette")
            PaintVignette(img, r);
        else if (kind == "shape")
            PaintShape(img, r, out.seed);
        else if (kind == "plait")
            PaintPlait(img, r);
        else if (kind == "grain")
            PaintGrain(img, r, out.seed);
        else if (kind == "text")
            PaintText(img, r, fonts, keepClear);
        else if (kind == "surround")
            PaintSurround(img, r);
    }
    out.picture = std::move(img);
    return out;
}

}  // namespace korv::contentgen
