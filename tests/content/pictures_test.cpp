// The built pictures as the game reads them: every jacket, stage
// background and note picture that the manifest names is in the data
// folder at its size, and every song has its own notes; a note is white
// wherever the note mask leaves the background, and nowhere on its edge; a
// stage stays dark behind the play field; librsvg makes the same bytes from
// the same sources; and two golden pictures, the "Are You Ready?" screen of
// a hard chart and a play field over a stage with its own notes, drawn by
// the game itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "chartgen/manifest.h"
#include "gfx/builtin_pictures.h"
#include "gfx/picture_decoder.h"
#include "support/app_folder.h"
#include "support/build_paths.h"
#include "support/child_process.h"
#include "support/golden.h"
#include "support/sim_run.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

namespace korv::test {
namespace {

namespace fs = std::filesystem;

constexpr int kJacketW = 200, kJacketH = 80;
constexpr int kStageSize = 320;

using chartgen::ManifestRow;

std::vector<ManifestRow> Manifest() {
    return chartgen::ReadManifest((fs::path(KORVANTHE_CONTENT_DIR) / "songs.csv").string());
}

DecodedPicture Decode(const fs::path& file) {
    DecodedPicture p;
    int number = 0;
    std::string why;
    const PictureKind kind = file.extension() == ".png" ? PictureKind::Png : PictureKind::Platform;
    EXPECT_TRUE(DecodePicture(file.string(), kind, kBlack, p, number, why)) << file << ": " << why;
    return p;
}

double Luma(uint32_t p) {
    const Color c = Color::FromPixel(p);
    return (0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b) / 255.0;
}

TEST(ContentPictures, EveryPictureTheManifestNamesIsThereAtItsSize) {
    const std::vector<ManifestRow> rows = Manifest();
    ASSERT_EQ(rows.size(), 20u);
    std::map<std::string, std::set<std::string>> backgroundsOf, objectsOf;
    std::set<std::string> backgrounds, objects;
    for (const ManifestRow& r : rows) {
        SCOPED_TRACE(r.code);
        const DecodedPicture jacket = Decode(BinDir() / "data" / r.jacket);
        EXPECT_EQ(jacket.width, kJacketW);
        EXPECT_EQ(jacket.height, kJacketH);
        backgroundsOf[r.code].insert(r.background);
        objectsOf[r.code].insert(r.object);
        EXPECT_FALSE(r.object.empty()) << "every song plays with notes of its own";
        if (!r.background.empty()) {
            backgrounds.insert(r.background);
            const DecodedPicture bg = Decode(BinDir() / "data" / r.background);
            EXPECT_EQ(bg.width, kStageSize);
            EXPECT_EQ(bg.height, kStageSize);
        }
        if (!r.object.empty()) {
            objects.insert(r.object);
            EXPECT_TRUE(r.object.ends_with(".png")) << r.object;
            const DecodedPicture note = Decode(BinDir() / "data" / r.object);
            EXPECT_EQ(note.width, kChipCell);
            EXPECT_EQ(note.height, kChipCell);
        }
    }
    for (const auto& [code, names] : backgroundsOf)
        EXPECT_EQ(names.size(), 1u) << code << ": every chart of a tune plays on its stage";
    for (const auto& [code, names] : objectsOf)
        EXPECT_EQ(names.size(), 1u) << code << ": every chart of a tune has the same notes";
    EXPECT_GE(backgrounds.size(), 4u);
    EXPECT_EQ(objects.size(), backgroundsOf.size()) << "no two tunes share their notes";
    const auto count = [&](const char* ending) {
        return std::count_if(backgrounds.begin(), backgrounds.end(),
                             [&](const std::string& b) { return b.ends_with(ending); });
    };
    EXPECT_GE(count(".jpg"), 1) << "a JPEG stage goes through the platform's loader";
    EXPECT_GE(count(".png"), 1) << "a PNG stage goes through the game's own";
}

// The game draws a note through its mask: where the mask is black, the
// field is ANDed with the picture, so any colour but white would darken it;
// where it is white the picture shows as it is, so a white pixel on the
// disc's edge would show as a fleck of white around the note.
TEST(ContentPictures, NotePicturesAreWhiteWhereTheNoteMaskLeavesTheField) {
    std::ostringstream log;
    HeadlessPlatform platform(TestOptions(), log);
    const Surface& mask = platform.surface(SurfaceId::PicChipMask);
    std::set<std::string> objects;
    for (const ManifestRow& r : Manifest())
        if (!r.object.empty()) objects.insert(r.object);
    ASSERT_FALSE(objects.empty());
    const auto maskBlack = [&](int x, int y) {
        return x < 0 || y < 0 || x >= kChipCell || y >= kChipCell ||
               mask.At(x, y) == kBlack.Pixel();
    };
    for (const std::string& name : objects) {
        SCOPED_TRACE(name);
        const DecodedPicture note = Decode(BinDir() / "data" / name);
        ASSERT_EQ(note.width, kChipCell);
        int outside = 0, inside = 0, insideWhite = 0;
        for (int y = 0; y < kChipCell; ++y)
            for (int x = 0; x < kChipCell; ++x) {
                const uint32_t p = note.pixels[static_cast<size_t>(y * kChipCell + x)];
                if (mask.At(x, y) == kBlack.Pixel()) {
                    ++outside;
                    EXPECT_EQ(p, kWhite.Pixel()) << "at " << x << "," << y;
                } else {
                    ++inside;
                    insideWhite += p == kWhite.Pixel();
                    const bool edge = maskBlack(x - 1, y) || maskBlack(x + 1, y) ||
                                      maskBlack(x, y - 1) || maskBlack(x, y + 1);
                    if (edge) {
                        EXPECT_NE(p, kWhite.Pixel()) << "white on the edge at " << x << "," << y;
                    }
                }
            }
        EXPECT_GT(outside, 0) << "the mask leaves the corners to the field";
        EXPECT_LT(insideWhite, inside / 20) << "the note is visible inside its disc";
    }
}

// The score, combo and gauge are white on rows 0..31, the key markers green
// on rows 64..96 and the notes yellow everywhere: the stage behind them is
// dark, darkest under the top strip, and has no bright patches.
TEST(ContentPictures, StagesStayDarkBehindThePlayField) {
    std::set<std::string> backgrounds;
    for (const ManifestRow& r : Manifest())
        if (!r.background.empty()) backgrounds.insert(r.background);
    for (const std::string& name : backgrounds) {
        SCOPED_TRACE(name);
        const DecodedPicture bg = Decode(BinDir() / "data" / name);
        ASSERT_EQ(bg.width, kStageSize);
        double top = 0.0, all = 0.0;
        std::vector<double> lumas;
        for (int y = 0; y < kStageSize; ++y)
            for (int x = 0; x < kStageSize; ++x) {
                const double l = Luma(bg.pixels[static_cast<size_t>(y * kStageSize + x)]);
                lumas.push_back(l);
                all += l;
                if (y < 32) top += l;
            }
        top /= 32.0 * kStageSize;
        all /= static_cast<double>(lumas.size());
        std::sort(lumas.begin(), lumas.end());
        const double brightest = lumas[lumas.size() * 999 / 1000];
        EXPECT_LT(top, 0.06) << "under the score and the gauge";
        EXPECT_LT(all, 0.15) << "over the whole field";
        EXPECT_LT(brightest, 0.45) << "its brightest spots";
    }
}

// Runs a program; "" when it succeeded, else its words.
std::string Run(const std::vector<std::string>& argv) {
    const ChildRun run = RunChild(argv);
    if (run.exitCode == 0) return "";
    return "exit " + std::to_string(run.exitCode) + " signal " + std::to_string(run.signal) + ": " +
           run.err;
}

// Renders an SVG source into `out` as the build does: librsvg, then for a
// JPEG the content generator's encoder.
std::string Render(const fs::path& svg, const fs::path& out, const fs::path& work) {
    const fs::path png = out.extension() == ".jpg" ? work / (out.stem().string() + ".png") : out;
    if (std::string error = Run({KORVANTHE_RSVG, svg.string(), "-o", png.string()});
        !error.empty() || png == out)
        return error;
    return Run({KORVANTHE_CONTENTGEN, "jpeg", "--in", png.string(), "--quality",
                std::to_string(KORVANTHE_JPEG_QUALITY), "--out", out.string()});
}

TEST(ContentPictures, SameSourcesGiveTheSameBytes) {
    const TempFolder folder("pictures");
    std::map<std::string, fs::path> sources;  // data file -> its SVG
    for (const ManifestRow& r : Manifest()) {
        const auto add = [&](const std::string& file, const char* kind) {
            if (!file.empty())
                sources[file] = fs::path(KORVANTHE_CONTENT_DIR) / kind /
                                (fs::path(file).stem().string() + ".svg");
        };
        add(r.jacket, "jackets");
        add(r.background, "stages");
        add(r.object, "notes");
    }
    sources["bg08.jpg"] = fs::path(KORVANTHE_CONTENT_DIR) / "backdrop" / "backdrop.svg";
    for (const auto& [file, svg] : sources) {
        SCOPED_TRACE(file);
        const fs::path built = BinDir() / "data" / file;
        ASSERT_TRUE(fs::exists(built)) << "the build makes every picture the manifest names";
        const fs::path first = folder.path() / ("1-" + file);
        const fs::path second = folder.path() / ("2-" + file);
        ASSERT_EQ(Render(svg, first, folder.path()), "");
        ASSERT_EQ(Render(svg, second, folder.path()), "");
        const std::string bytes = ReadBytes(first);
        EXPECT_EQ(bytes, ReadBytes(second)) << "two runs";
        EXPECT_EQ(bytes, ReadBytes(built)) << "this run and the build's";
    }
}

// A plain chart: the header, then the tempo and the note rows.
void WriteChart(const fs::path& data, const std::string& name, const std::string& back,
                const std::string& object, const std::string& body) {
    std::ofstream(data / name, std::ios::binary) << "Picture Test\r\n\r\n"
                                                 << back << "\r\n"
                                                 << object << "\r\nextra\r\n"
                                                 << body;
}

// Row 1 is Troyka's hard chart: its jacket with the hard badge over the
// corner that the lettering leaves free, once "Are You Ready?" is typed.
TEST(ContentPictures, GoldenJacketOfAHardChartAtStageStart) {
    const AppFolder app;
    WriteChart(app.data(), "g.txt", "tro_bg.jpg", "", "0,120\r\n....ZX\r\n");
    const SimRun run = RunSim(app.path(), "",
                              {"--play", "g.txt", "--row", "1", "--until", "2001", "--shot",
                               "2000:" + (app.path() / "ready.png").string()});
    EXPECT_TRUE(run.Lines("msgbox").empty()) << run.Text();
    ExpectSameAsGolden(app.path() / "ready.png", Golden("ready-hard-jacket.png"));
}

// Longfeng's stage and notes under play: notes in all five lanes, a passed
// note, a held key and a judgement word.
TEST(ContentPictures, GoldenPlayFieldOverAStageWithItsOwnNotes) {
    const AppFolder app;
    // 120 BPM; the loop starts at 3480 ms, so step k begins at 3480 + 125 k.
    WriteChart(app.data(), "g.txt", "lng_bg.png", "lng_note.png",
               "0,120\r\n" + std::string(18, '.') + "XB.ZXCVBVCX.Z.B..C.V....\r\n");
    const int64_t step18 = 3480 + 125 * 18;
    const std::string script = std::to_string(step18 + 10) + " tap x\n" +
                               std::to_string(step18 + 125) + " down c\n" +
                               std::to_string(step18 + 400) + " up c\n";
    const int64_t at = 3480 + 125 * 20 + 5;
    const SimRun run = RunSim(app.path(), script,
                              {"--play", "g.txt", "--until", std::to_string(at + 1), "--shot",
                               std::to_string(at) + ":" + (app.path() / "field.png").string()});
    EXPECT_TRUE(run.Lines("msgbox").empty()) << run.Text();
    EXPECT_TRUE(run.Has(std::to_string(step18 + 10) + " judge GREAT 18 2")) << run.Text();
    ExpectSameAsGolden(app.path() / "field.png", Golden("play-field-longfeng.png"));
}

}  // namespace
}  // namespace korv::test
