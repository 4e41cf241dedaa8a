// Draws the title strip from content/title/title.txt.
//
// The strip's background is the part of the backdrop it will cover, so the
// logo seems printed on the backdrop itself. Each `text` item is one line
// of lettering (lettering.cpp), drawn in file order; the syntax is described
// in backdrop.cpp. One `image` item gives the seed of the dither:
// `image seed=N`.
#include "contentgen/title.h"

#include "contentgen/lettering.h"

namespace korv::contentgen {

TitleResult RenderTitle(const SourceFile& src, const std::filesystem::path& fontFile,
                        const Image& backdrop) {
    src.AllowKinds({"image", "text"});
    TitleResult out;
    const Record& image = src.Only("image");
    out.seed = static_cast<std::uint64_t>(image.Integer("seed", 0, 2000000000));
    image.Finish();
    if (backdrop.w < kTitleWidth || backdrop.h < kTitleBackdropY + kTitleHeight)
        throw ContentError("backdrop is too small to lie under the title strip");
    Image img(kTitleWidth, kTitleHeight);
    for (int y = 0; y < kTitleHeight; ++y)
        for (int x = 0; x < kTitleWidth; ++x) img.At(x, y) = backdrop.At(x, y + kTitleBackdropY);

    auto texts = src.All("text");
    if (texts.empty()) throw ContentError(src.origin + ": needs at least one 'text' item");
    for (const Record* r : texts) {
        DrawLettering(img, *r, fontFile);
        r->Finish();
    }
    out.picture = std::move(img);
    return out;
}

}  // namespace korv::contentgen
