// Paints the menu backdrop from content/backdrop/backdrop.txt.
//
// Source format (shared by every content source): one item per line,
// `kind key=value key="quoted text" ...`; an indented line continues the
// item above it, and a quoted value may run on over several lines (each
// break reads as a blank); a word starting with '#' starts a comment, except a colour
// right after '=' (#rrggbb). A gradient is a quoted list of `at:#rrggbb`
// stops with `at` ascending in 0..1. Items of this file, painted in this
// order:
//
//   image   seed=N quality=1..100          fixed seed for stars, nebula and
//                                          dither; JPEG quality
//   sky, nebula, glow, stars            the shared layers of layers.h
//   lanes, rungs                        the lanes of lanes.h, once
//   vignette                             as in layers.h
#include "contentgen/backdrop.h"

#include "contentgen/lanes.h"
#include "contentgen/layers.h"

namespace korv::contentgen {

BackdropResult RenderBackdrop(const SourceFile& src) {
    src.AllowKinds({"image", "sky", "nebula", "glow", "stars", "lanes", "rungs", "vignette"});
    BackdropResult out;
    const Record& image = src.Only("image");
    out.seed = static_cast<std::uint64_t>(image.Integer("seed", 0, 2000000000));
    out.jpegQuality = image.Integer("quality", 1, 100);
    image.Finish();

    Image img(kBackdropWidth, kBackdropHeight);
    PaintSky(img, src.Only("sky"));
    for (const Record* r : src.All("nebula")) PaintNebula(img, *r, out.seed);
    for (const Record* r : src.All("glow")) PaintGlow(img, *r);
    for (const Record* r : src.All("stars")) PaintStars(img, *r, out.seed);
    const Lanes lanes = PaintLanes(img, src.Only("lanes"));
    for (const Record* r : src.All("rungs")) PaintRungs(img, *r, lanes);
    for (const Record* r : src.All("vignette")) PaintVignette(img, *r);
    out.picture = std::move(img);
    return out;
}

}  // namespace korv::contentgen
