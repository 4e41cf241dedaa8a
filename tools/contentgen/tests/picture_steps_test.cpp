// The two picture steps that librsvg does not do: the JPEG encoding of a
// render, and the title lettering laid over the backdrop; each through the
// tool as the build runs it, so that its refusals keep the previous output.
#include "contentgen/picture_steps.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "contentgen/sdl_handles.h"
#include "support/child_process.h"
#include "support/temp_folder.h"

namespace korv::contentgen {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempFolder;

// The bytes are in SDL_PIXELFORMAT_RGBA32 memory order, which WritePng and At both rely on when
// they index bytes 0 to 3 of a pixel directly.
struct Rgba8 {
    Uint8 r, g, b, a;
};

// Writes a w x h PNG whose pixel (x, y) is paint(x, y).
void WritePng(const fs::path& file, int w, int h, const std::function<Rgba8(int, int)>& paint) {
    // RGBA32 fixes four bytes per pixel, so pixel (x, y) lies at row y times pitch plus x times 4.
    // Pitch is used rather than w times 4 because it is SDL's true row length in bytes.
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
    // A fatal assertion inside a void helper returns only from the helper. The calling test
    // carries on and fails later, on the missing file.
    ASSERT_TRUE(s);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgba8 p = paint(x, y);
            Uint8* at = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4;
            at[0] = p.r, at[1] = p.g, at[2] = p.b, at[3] = p.a;
        }
    // IMG_SavePNG returns 0 on success; IMG_GetError's text is streamed only when the assertion
    // fails.
    ASSERT_EQ(IMG_SavePNG(s.get(), file.string().c_str()), 0) << IMG_GetError();
}

// Whatever format the decoder gives, PNG or JPEG, is converted to RGBA32 so At reads every loaded
// file with the same offsets. On a failed load the error is reported and null returned, which the
// callers' ASSERT_TRUE turns into a stop.
SurfacePtr Load(const fs::path& file) {
    SurfacePtr loaded(IMG_Load(file.string().c_str()));
    EXPECT_TRUE(loaded) << file << ": " << IMG_GetError();
    if (!loaded) return nullptr;
    return SurfacePtr(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
}

// x and y must lie inside the surface; each caller asserts the size before reading.
Rgba8 At(const SDL_Surface* s, int x, int y) {
    const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Runs the tool; "" when it succeeded, else its exit and its words.
std::string RunTool(std::vector<std::string> arguments) {
    // The built tool's path goes first as the program, so tests pass only the subcommand and its
    // options.
    arguments.insert(arguments.begin(), KORVANTHE_CONTENTGEN);
    const test::ChildRun run = test::RunChild(arguments);
    if (run.exitCode == 0) return "";
    // A failed run becomes one string holding the exit code, signal and stderr. A test can then
    // search it for an expected message, and a mismatch prints all of it.
    return "exit " + std::to_string(run.exitCode) + " signal " + std::to_string(run.signal) + ": " +
           run.err;
}

// A smooth two-way ramp, as a rendered sky would be.
Rgba8 Ramp(int x, int y) {
    // Over a 24x16 picture, red runs 20 to 158, green 40 to 85 and blue 200 to 108. These stay
    // within 0 to 255, so the casts never wrap.
    return {static_cast<Uint8>(20 + 6 * x), static_cast<Uint8>(40 + 3 * y),
            static_cast<Uint8>(200 - 4 * x), 255};
}

TEST(JpegStep, KeepsTheRenderCloseAndGivesTheSameBytesEveryTime) {
    const TempFolder folder("jpeg");
    const fs::path png = folder.path() / "render.png";
    WritePng(png, 24, 16, Ramp);
    const fs::path first = folder.path() / "1.jpg", second = folder.path() / "2.jpg";
    ASSERT_NO_THROW(EncodeJpeg(png, 92, first));
    ASSERT_NO_THROW(EncodeJpeg(png, 92, second));
    // Two encodings of the same PNG at the same quality must be identical byte for byte.
    EXPECT_EQ(ReadBytes(first), ReadBytes(second));

    const SurfacePtr decoded = Load(first);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->w, 24);
    ASSERT_EQ(decoded->h, 16);
    // This holds the largest channel error over all pixels. Alpha is left out because a JPEG
    // carries none.
    int worst = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
            const Rgba8 want = Ramp(x, y), got = At(decoded.get(), x, y);
            worst = std::max({worst, std::abs(want.r - got.r), std::abs(want.g - got.g),
                              std::abs(want.b - got.b)});
        }
    EXPECT_LE(worst, 6) << "a smooth picture survives quality 92 nearly unchanged";
}

// Thin lines of one colour beside another keep their colour: the chroma is
// not halved, as a JPEG's default would.
TEST(JpegStep, KeepsTheColourOfSinglePixelColumns) {
    const TempFolder folder("jpeg");
    const fs::path png = folder.path() / "stripes.png";
    WritePng(png, 16, 16, [](int x, int) {
        // Odd columns are red, even ones blue, so the chroma alternates every pixel. If
        // neighbouring columns shared one chroma sample, both would decode toward the same purple
        // and miss the margin of 100.
        return x % 2 ? Rgba8{200, 30, 30, 255} : Rgba8{30, 30, 200, 255};
    });
    const fs::path jpg = folder.path() / "stripes.jpg";
    ASSERT_NO_THROW(EncodeJpeg(png, 92, jpg));
    const SurfacePtr decoded = Load(jpg);
    ASSERT_TRUE(decoded);
    for (int x = 4; x < 12; ++x) {
        const Rgba8 p = At(decoded.get(), x, 8);
        if (x % 2)
            EXPECT_GT(p.r, p.b + 100) << "red column " << x;
        else
            EXPECT_GT(p.b, p.r + 100) << "blue column " << x;
    }
}

TEST(TitleStep, LaysTheLetteringOverTheBackdropFromItsRow) {
    const TempFolder folder("title");
    const fs::path backdrop = folder.path() / "backdrop.png";
    // Each backdrop row has a colour of its own, so a wrong row shows.
    WritePng(backdrop, 4, kTitleBackdropRow + 4, [](int x, int y) {
        // Red is ten times the row and green is the column, so a strip taken from the wrong row or
        // shifted sideways shows different values.
        return Rgba8{static_cast<Uint8>(10 * y), static_cast<Uint8>(x), 50, 255};
    });
    const fs::path lettering = folder.path() / "lettering.png";
    WritePng(lettering, 4, 2, [](int x, int) {
        // Column 0 is transparent, column 1 opaque and column 2 about half covered; column 3 is
        // not checked.
        const Uint8 alpha[] = {0, 255, 128, 0};
        return Rgba8{250, 200, 100, alpha[x]};
    });
    const fs::path out = folder.path() / "title.png";
    ASSERT_NO_THROW(LayTitle(lettering, backdrop, out));
    const SurfacePtr strip = Load(out);
    ASSERT_TRUE(strip);
    ASSERT_EQ(strip->w, 4);
    // The strip takes the lettering's size, 4x2, not the backdrop's.
    ASSERT_EQ(strip->h, 2);
    for (int y = 0; y < 2; ++y) {
        SCOPED_TRACE(y);
        const Uint8 row = static_cast<Uint8>(10 * (y + kTitleBackdropRow));
        const Rgba8 clear = At(strip.get(), 0, y), solid = At(strip.get(), 1, y),
                    half = At(strip.get(), 2, y);
        EXPECT_EQ(clear.r, row) << "transparent lettering shows the backdrop's own row";
        EXPECT_EQ(clear.g, 0);
        EXPECT_EQ(solid.r, 250) << "opaque lettering covers it";
        EXPECT_EQ(solid.b, 100);
        // The lettering's red is weighted by 128 and the backdrop's by 127, and adding 127 before
        // dividing rounds to nearest. For a row red of 160: (32000 + 20320 + 127) / 255 = 205.
        EXPECT_EQ(half.r, (250 * 128 + row * 127 + 127) / 255) << "half covered: a blend";
        EXPECT_EQ(half.a, 255) << "the strip is opaque";
    }
}

// The tool itself is run, so its exit status and its handling of existing outputs are checked as
// the build meets them.
TEST(PictureSteps, RefuseBadRequestsAndKeepThePreviousOutput) {
    const TempFolder folder("steps");
    const fs::path render = folder.path() / "render.png";
    WritePng(render, 8, 8, Ramp);
    const fs::path holed = folder.path() / "holed.png";
    WritePng(holed, 8, 8, [](int x, int y) {
        Rgba8 p = Ramp(x, y);
        // The single pixel with alpha 0 is the one the expected message names.
        if (x == 5 && y == 2) p.a = 0;
        return p;
    });
    const fs::path small = folder.path() / "small.png";
    WritePng(small, 8, 8, Ramp);
    const fs::path words = folder.path() / "words.png";
    // The file exists but holds no image, so this case reaches the decoder's failure rather than
    // the missing-file one.
    test::WriteBytes(words, "not a picture at all");
    const fs::path wide = folder.path() / "wide.png";
    WritePng(wide, 8, 4, [](int, int) { return Rgba8{255, 255, 255, 255}; });
    const fs::path jpg = folder.path() / "out.jpg";
    // A first good run creates out.jpg, and the title strip is written directly. Each refusal
    // below can then be checked against these bytes.
    ASSERT_EQ(RunTool({"jpeg", "--in", render.string(), "--quality", "90", "--out", jpg.string()}),
              "");
    const fs::path title = folder.path() / "title.png";
    WritePng(title, 2, 2, Ramp);
    const std::string jpgBefore = ReadBytes(jpg), titleBefore = ReadBytes(title);

    const struct {
        const char* what;
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {"a render with a hole",
         {"jpeg", "--in", holed.string(), "--quality", "90", "--out", jpg.string()},
         "pixel 5,2 is not covered"},
        {"a quality out of range",
         {"jpeg", "--in", render.string(), "--quality", "0", "--out", jpg.string()},
         "--quality 0: want 1 to 100"},
        {"a missing render",
         {"jpeg", "--in", (folder.path() / "none.png").string(), "--quality", "90", "--out",
          jpg.string()},
         "none.png: no such file"},
        {"a render that is no picture",
         {"jpeg", "--in", words.string(), "--quality", "90", "--out", jpg.string()},
         "cannot read"},
        {"a backdrop too small for the strip",
         {"title", "--lettering", wide.string(), "--backdrop", small.string(), "--out",
          title.string()},
         "too small to lie under the 8x4 title strip from row 16"},
        {"an unknown option",
         {"jpeg", "--in", render.string(), "--size", "3", "--out", jpg.string()},
         "unknown option --size"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string error = RunTool(c.arguments);
        // When the tool accepts a case, the error is "" and the message cannot be found, so the
        // case fails here.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(ReadBytes(jpg), jpgBefore) << "the previous JPEG stays";
        EXPECT_EQ(ReadBytes(title), titleBefore) << "the previous strip stays";
        // The output path with ".part" appended must not be left behind after a refusal.
        EXPECT_FALSE(fs::exists(jpg.string() + ".part")) << "no half-written file is left";
        EXPECT_FALSE(fs::exists(title.string() + ".part"));
    }
}

}  // namespace
}  // namespace korv::contentgen
