// What the icon is made with: a picture made smaller by area, its corners
// rounded off to transparency, and the backdrop's lanes in a picture.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "contentgen/image.h"
#include "contentgen/picture.h"
#include "contentgen/source_file.h"

namespace korv::contentgen {
namespace {

double MeanRed(const Image& img) {
    double sum = 0.0;
    for (const Rgb& p : img.px) sum += p.r;
    return sum / static_cast<double>(img.px.size());
}

TEST(Resample, EachPixelIsTheAverageOfTheAreaItCovers) {
    // Whole blocks: a 4x4 of 2x2 blocks becomes their colours exactly.
    Image blocks(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) blocks.At(x, y) = Rgb{(x / 2 + 2 * (y / 2)) / 3.0f, 0, 0};
    const Image half = Resample(blocks, 2, 2);
    ASSERT_EQ(half.w, 2);
    ASSERT_EQ(half.h, 2);
    EXPECT_FLOAT_EQ(half.At(0, 0).r, 0.0f);
    EXPECT_FLOAT_EQ(half.At(1, 0).r, 1.0f / 3);
    EXPECT_FLOAT_EQ(half.At(0, 1).r, 2.0f / 3);
    EXPECT_FLOAT_EQ(half.At(1, 1).r, 1.0f);

    // Split pixels: 3 to 2 gives each new pixel one and a half old ones.
    Image line(3, 1);
    line.At(1, 0) = Rgb{1, 1, 1};
    const Image two = Resample(line, 2, 1);
    EXPECT_NEAR(two.At(0, 0).r, 1.0 / 3, 1e-6);
    EXPECT_NEAR(two.At(1, 0).g, 1.0 / 3, 1e-6);

    // Any ratio keeps the picture's mean brightness: nothing is lost or doubled.
    Image stripes(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) stripes.At(x, y).r = ((x * 7 + y * 3) % 11) / 10.0f;
    for (int size : {128, 64, 48, 32, 24, 16}) {
        SCOPED_TRACE(size);
        const Image small = Resample(stripes, size, size);
        EXPECT_NEAR(MeanRed(small), MeanRed(stripes), 1e-4);
    }
}

TEST(RoundedRect, ClearsTheCornersByArea) {
    const Mask square = RoundedRect(10, 6, 0.0);
    for (float v : square.v) {
        EXPECT_EQ(v, 1.0f);
    }

    const double r = 8.0;
    const Mask m = RoundedRect(32, 32, r);
    EXPECT_EQ(m.Get(0, 0), 0.0f);
    EXPECT_EQ(m.Get(31, 31), 0.0f);
    EXPECT_EQ(m.Get(16, 16), 1.0f);
    EXPECT_EQ(m.Get(0, 16), 1.0f) << "straight edges stay whole";
    double area = 0.0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            area += m.Get(x, y);
            EXPECT_EQ(m.Get(x, y), m.Get(31 - x, y));
            EXPECT_EQ(m.Get(x, y), m.Get(x, 31 - y));
        }
    EXPECT_NEAR(area, 32 * 32 - (4 - std::numbers::pi) * r * r, 1.0);
    // A radius beyond half the side makes a circle, not a broken shape.
    const Mask disc = RoundedRect(16, 16, 100.0);
    EXPECT_EQ(disc.Get(8, 8), 1.0f);
    EXPECT_EQ(disc.Get(0, 0), 0.0f);
}

TEST(Picture, CarriesItsCornerAndPaintsLanesUnderRungs) {
    const PictureResult r = RenderPicture(
        ParseSourceText("i.txt",
                        "image width=64 height=64 seed=3 corner=12\n"
                        "sky gradient=\"0:#000000 1:#000000\"\n"
                        "lanes count=4 vanish-x=32 vanish-y=70 top-width=64 color=#ffffff "
                        "strength=1 width=2 glow=0 glow-width=1 fill=0 fade-top=0 fade-vanish=0\n"
                        "rungs count=2 first=40 ratio=0.5 color=#ffffff strength=1 width=1\n"),
        {});
    EXPECT_EQ(r.corner, 12.0);
    // The middle lane line runs up the centre; the lanes' edges meet the top
    // corners; between lines the sky stays dark (away from the rungs).
    EXPECT_GT(r.picture.At(31, 10).r + r.picture.At(32, 10).r, 0.9f);
    EXPECT_LT(r.picture.At(24, 10).r, 0.05f);
    EXPECT_GT(r.picture.At(32, 30).r, 0.5f) << "a rung 40 pixels above the vanishing point";

    const std::function<void(const std::string&)> render = [](const std::string& text) {
        RenderPicture(ParseSourceText("i.txt", text), {});
    };
    const struct {
        const char* source;
        const char* message;
    } bad[] = {
        {"image width=8 height=8 seed=1\n"
         "rungs count=2 first=4 ratio=0.5 color=#ffffff strength=1 width=1\n",
         "rungs need the lanes they cross"},
        {"image width=8 height=8 seed=1 corner=5\n", "corner"},
    };
    for (const auto& c : bad) {
        std::string error;
        try {
            render(c.source);
        } catch (const ContentError& e) {
            error = e.what();
        }
        EXPECT_NE(error.find(c.message), std::string::npos) << c.source << error;
    }
}

}  // namespace
}  // namespace korv::contentgen
