// The drawing primitives of the picture generator, where a fault would
// hide in a picture that still looks plausible: path reading, placement,
// coverage by area and by winding, strokes, weaving, the white outside a
// note, and the lettering's clear area.
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "contentgen/lettering.h"
#include "contentgen/path.h"
#include "contentgen/picture.h"
#include "contentgen/plait.h"
#include "contentgen/raster.h"
#include "contentgen/source_file.h"
#include "error_of.h"

namespace korv::contentgen {
namespace {

float Sum(const Mask& m) {
    float s = 0.0f;
    for (float v : m.v) s += v;
    return s;
}

// The area that the chords of a flattened circle cut off, per unit of
// radius: its perimeter times the default tolerance.
constexpr double kChordLoss = 2.0 * std::numbers::pi * 0.02;

Point EndOf(const Path& p, size_t contour = 0) {
    return p.contours.at(contour).controls.back();
}

TEST(PathNotation, ReadsAbsoluteRelativeAndImplicitCommands) {
    const struct {
        const char* text;
        Point end;
        size_t segments;
    } cases[] = {
        {"M 1 2 L 5 2", {5, 2}, 1},
        {"m 1 2 l 4 0 l 0 3", {5, 5}, 2},
        {"M 0 0 10 0 10 10", {10, 10}, 2},  // pairs after M are lines
        {"M 0,0 H 7 V -3 h 1 v 1", {8, -2}, 4},
        {"M 0 0 C 1 1 2 1 3 0 S 5 -1 6 0", {6, 0}, 2},
        {"M 0 0 Q 2 4 4 0 T 8 0", {8, 0}, 2},
        {"M 0 0 c 1 1 2 1 3 0 s 2 -1 3 0", {6, 0}, 2},
        {"M -1.5e0 +2 L .5 -.5", {0.5, -0.5}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Path p = ParsePath(c.text);
        ASSERT_EQ(p.contours.size(), 1u);
        EXPECT_EQ(p.contours[0].controls.size(), 3 * c.segments);
        EXPECT_DOUBLE_EQ(EndOf(p).x, c.end.x);
        EXPECT_DOUBLE_EQ(EndOf(p).y, c.end.y);
    }
    // S mirrors the previous second control point about the current point.
    const Path s = ParsePath("M 0 0 C 1 1 2 1 3 0 S 5 -1 6 0");
    EXPECT_DOUBLE_EQ(s.contours[0].controls[3].x, 4.0);
    EXPECT_DOUBLE_EQ(s.contours[0].controls[3].y, -1.0);
    // Z closes back to the start and a new subpath begins there.
    const Path z = ParsePath("M 0 0 L 4 0 L 4 4 Z M 10 10 L 12 10 z");
    ASSERT_EQ(z.contours.size(), 2u);
    EXPECT_TRUE(z.contours[0].closed && z.contours[1].closed);
    EXPECT_DOUBLE_EQ(EndOf(z).x, 0.0);
    EXPECT_DOUBLE_EQ(EndOf(z, 1).x, 10.0);
}

TEST(PathNotation, RejectsWhatItCannotDraw) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {{"", "draws nothing"},
                 {"10 10", "must start with a command"},
                 {"L 1 1", "before the first M"},
                 {"M 0 0 L 1", "number is missing"},
                 {"M 0 0 X 1 1", "unknown command"},
                 {"M 0 0 L 1 1 Z 3", "Z takes no numbers"},
                 {"M 5 5", "draws nothing"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string error = ErrorOf([&] { ParsePath(c.text); });
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(Placement, TransformsComposeInOrder) {
    // Scale, then turn a quarter clockwise (y points down), then move.
    const Affine t = Affine::Scale(2, 2).Then(Affine::Rotate(90)).Then(Affine::Translate(10, 20));
    const Point p = t.Apply({1, 0});
    EXPECT_NEAR(p.x, 10.0, 1e-9);
    EXPECT_NEAR(p.y, 22.0, 1e-9);
}

TEST(Coverage, FillsByAreaWithExactEdges) {
    // A square on half pixels: its edge pixels are half covered.
    const Mask square =
        FillCoverage(Flatten(ParsePath("M 2.5 2.5 L 6.5 2.5 L 6.5 6.5 L 2.5 6.5 Z")), 10, 10);
    EXPECT_FLOAT_EQ(square.Get(4, 4), 1.0f);
    EXPECT_FLOAT_EQ(square.Get(2, 4), 0.5f);
    EXPECT_FLOAT_EQ(square.Get(2, 2), 0.25f);
    EXPECT_FLOAT_EQ(square.Get(7, 4), 0.0f);
    EXPECT_NEAR(Sum(square), 16.0f, 1e-3f);

    // A circle's coverage adds up to its area, short only by the chords
    // that stand in for its curve.
    const Mask disc = FillCoverage(Flatten(Ellipse({20, 20}, 12, 12)), 40, 40);
    EXPECT_NEAR(Sum(disc), std::numbers::pi * 144.0, kChordLoss * 12.0);

    // Parts outside the picture are cut off, not folded in.
    const Mask cut = FillCoverage(Flatten(ParsePath("M -5 -5 L 5 -5 L 5 5 L -5 5 Z")), 10, 10);
    EXPECT_NEAR(Sum(cut), 25.0f, 1e-3f);
}

TEST(Coverage, FollowsTheNonzeroRule) {
    // Two overlapping squares drawn the same way round: the overlap is
    // covered once, not twice.
    const Mask both = FillCoverage(
        Flatten(ParsePath("M 0 0 L 6 0 L 6 6 L 0 6 Z M 3 0 L 9 0 L 9 6 L 3 6 Z")), 10, 10);
    EXPECT_FLOAT_EQ(both.Get(4, 3), 1.0f);
    EXPECT_NEAR(Sum(both), 54.0f, 1e-3f);
    // A full ring: the hole runs the other way round and stays empty.
    const Mask ring = FillCoverage(Flatten(Sector({20, 20}, 6, 12, 0, 360)), 40, 40);
    EXPECT_FLOAT_EQ(ring.Get(20, 20), 0.0f);
    EXPECT_FLOAT_EQ(ring.Get(20, 11), 1.0f);
    EXPECT_NEAR(Sum(ring), std::numbers::pi * (144.0 - 36.0), kChordLoss * 18.0);
}

TEST(Coverage, SectorsTurnClockwiseFromUp) {
    // 0..90 degrees is the quarter up and to the right of the centre.
    const Mask q = FillCoverage(Flatten(Sector({20, 20}, 0, 10, 0, 90)), 40, 40);
    EXPECT_FLOAT_EQ(q.Get(24, 15), 1.0f);
    EXPECT_FLOAT_EQ(q.Get(15, 15), 0.0f);
    EXPECT_FLOAT_EQ(q.Get(24, 24), 0.0f);
    EXPECT_NEAR(Sum(q), std::numbers::pi * 100.0 / 4.0, kChordLoss * 10.0 / 4.0);
}

TEST(Coverage, FlattenedCurvesStayWithinTheTolerance) {
    for (const Polyline& l : Flatten(Ellipse({0, 0}, 50, 50), 0.1))
        for (const Point& p : l.points) EXPECT_NEAR(std::hypot(p.x, p.y), 50.0, 0.1);
}

TEST(Coverage, StrokesHaveTheirWidthAndTaper) {
    const Mask line = StrokeCoverage(Flatten(ParsePath("M 4 10 L 34 10")), 4.0, 40, 20);
    // Four pixels across at the middle, nothing beyond.
    for (int y = 8; y < 12; ++y) EXPECT_FLOAT_EQ(line.Get(20, y), 1.0f) << y;
    EXPECT_FLOAT_EQ(line.Get(20, 12), 0.0f);
    EXPECT_FLOAT_EQ(line.Get(20, 7), 0.0f);
    // Round ends reach half the width past the ends, and no farther.
    EXPECT_GT(line.Get(2, 10), 0.9f);
    EXPECT_FLOAT_EQ(line.Get(1, 10), 0.0f);
    EXPECT_FLOAT_EQ(line.Get(37, 10), 0.0f);

    const Mask brush = StrokeCoverage(Flatten(ParsePath("M 2 10 L 38 10")), 6.0, 40, 20, 0.0);
    auto across = [&](int x) {
        float s = 0.0f;
        for (int y = 0; y < 20; ++y) s += brush.Get(x, y);
        return s;
    };
    EXPECT_GT(across(5), across(20));
    EXPECT_GT(across(20), across(34));

    // A hairline fades rather than turning a pixel wide and solid.
    const Mask hair = StrokeCoverage(Flatten(ParsePath("M 2 10.5 L 38 10.5")), 0.4, 40, 20);
    EXPECT_NEAR(hair.Get(20, 10), 0.4f, 1e-6f);
}

TEST(Plait, BandsCrossOverAndUnderInTurn) {
    SourceFile f =
        ParseSourceText("p.txt",
                        "plait region=\"0 0 200 200\" spacing=16 band=6 color=#ff0000 edge=#000000 "
                        "edge-width=2\n");
    Image img(200, 200);
    PaintPlait(img, f.Only("plait"));
    // Follow one band along its middle through successive crossings, just
    // past the middle of the band it crosses: where the crossing band lies
    // on top, its dark edge cuts across; where it lies below, the followed
    // band shows unbroken. Over and under take turns.
    for (int j = 2; j <= 5; ++j) {
        SCOPED_TRACE(j);
        const double along = 16.0 * j + 4.0;  // 4 = half the band plus half its edge
        const int x = static_cast<int>(std::lround(along / std::sqrt(2.0) - 0.5));
        const bool crossingOnTop = j % 2 == 1;
        EXPECT_EQ(img.At(x, x).r < 0.5f, crossingOnTop) << img.At(x, x).r;
    }
}

TEST(Picture, PaintsWhiteOutsideTheNoteDiscExactly) {
    SourceFile f = ParseSourceText("n.txt",
                                   "image width=32 height=32 seed=1\n"
                                   "sky gradient=\"0:#102030 1:#304050\"\n"
                                   "surround circle=\"16 16 15.6\" color=#ffffff\n");
    const PictureResult r = RenderPicture(f, {});
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool outside = std::hypot(x - 15.5, y - 15.5) > 15.6;
            const Rgb p = r.picture.At(x, y);
            EXPECT_EQ(outside, p.r == 1.0f && p.g == 1.0f && p.b == 1.0f) << x << "," << y;
        }
}

TEST(Picture, SameSourceSamePixelsAndScatterFollowsTheSeed) {
    const std::string source =
        "image width=40 height=30 seed=7\n"
        "shape circle=\"0 0 2\" scatter=12 region=\"0 0 40 30\" color=#ffffff color2=#ff0000\n"
        "shape ridge=\"20 8 10\" sharpness=0.5 color=#203040\n"
        "shape circuit=\"0 0 40 30 5 4 6\" stroke=1 color=#00ffff glow-radius=2 "
        "glow-strength=0.5\n";
    const PictureResult a = RenderPicture(ParseSourceText("a.txt", source), {});
    const PictureResult b = RenderPicture(ParseSourceText("a.txt", source), {});
    ASSERT_EQ(a.picture.px.size(), b.picture.px.size());
    bool same = true;
    for (size_t i = 0; i < a.picture.px.size(); ++i)
        same = same && a.picture.px[i].r == b.picture.px[i].r &&
               a.picture.px[i].g == b.picture.px[i].g && a.picture.px[i].b == b.picture.px[i].b;
    EXPECT_TRUE(same);
    std::string reseeded = source;
    reseeded.replace(reseeded.find("seed=7"), 6, "seed=8");
    const PictureResult c = RenderPicture(ParseSourceText("a.txt", reseeded), {});
    int differ = 0;
    for (size_t i = 0; i < a.picture.px.size(); ++i)
        differ += a.picture.px[i].r != c.picture.px[i].r;
    EXPECT_GT(differ, 20) << "another seed scatters elsewhere";
}

TEST(Picture, RejectsBadShapeItems) {
    const struct {
        const char* item;
        const char* message;
    } cases[] = {
        {"shape color=#ffffff", "needs exactly one of"},
        {"shape circle=\"1 2\" color=#ffffff", "needs 3 numbers"},
        {"shape circle=\"1 2 3\" rect=\"0 0 1 1\" color=#ffffff", "needs exactly one of"},
        {"shape circle=\"1 2 3\"", "either color= or fill="},
        {"shape circle=\"1 2 3\" fill=\"0:#000000 1:#ffffff\"", "missing from="},
        {"shape path=\"M 0 0 L\" color=#ffffff", "path at character"},
        {"shape circle=\"1 2 3\" color=#ffffff taper=0.5", "taper goes with stroke"},
        {"shape circuit=\"0 0 10 10 2 1 1\" color=#ffffff", "drawn with stroke"},
        {"shape circle=\"1 2 3\" color=#ffffff stroke=1 edge=1", "edge goes with a fill"},
        {"shape circle=\"1 2 3\" color=#ffffff scatter=3 repeat=2 region=\"0 0 1 1\"",
         "either repeat= or scatter="},
        {"shape circle=\"1 2 3\" color=#ffffff colour2=#000000", "unknown field 'colour2'"},
        {"text font=nosuch text=\"A\" size=10 top=0 fill=\"0:#000000 1:#ffffff\"",
         "not one of the fonts given"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        const std::string error = ErrorOf([&] {
            RenderPicture(
                ParseSourceText("p.txt", std::string("image width=8 height=8 seed=1\n") + c.item),
                {});
        });
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_NE(error.find("p.txt:2"), std::string::npos) << "names the line: " << error;
    }
}

TEST(SourceFile, QuotedValuesRunOverSeveralLines) {
    SourceFile f = ParseSourceText("t.txt",
                                   "shape path=\"M 0 0 L 1 1\n"
                                   "            L 2 0 Z\" color=#ffffff\n"
                                   "glow x=1\n");
    // The line break reads as one blank before the next line's own indent.
    EXPECT_EQ(f.Only("shape").Text("path"), std::string("M 0 0 L 1 1 ") + "            L 2 0 Z");
    EXPECT_EQ(f.Only("glow").Number("x", 0, 5), 1.0) << "the next item is still read";
    const std::string error = ErrorOf([] { ParseSourceText("t.txt", "a\nb x=\"open\nmore\n"); });
    EXPECT_NE(error.find("t.txt:2: unterminated"), std::string::npos)
        << "an unclosed quote is reported where it opened: " << error;
}

TEST(Picture, FontTablesNameEachFontOnce) {
    const FontTable fonts = ParseFontTable("a=/f/a.ttf,b=/f/b c.otf");
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(fonts.at("b"), "/f/b c.otf");
    for (const char* bad : {"a", "=x", "a=", "a=x,a=y", "a=x,,b=y"}) {
        SCOPED_TRACE(bad);
        EXPECT_NE(ErrorOf([&] { ParseFontTable(bad); }), "");
    }
}

class Lettering : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(TTF_Init(), 0); }
    void TearDown() override { TTF_Quit(); }
};

TEST_F(Lettering, KeepsOutOfTheClearArea) {
    auto draw = [](const char* place) {
        Image img(200, 80);
        const SourceFile f = ParseSourceText(
            "j.txt", std::string("text text=\"Troyka\" size=30 top=4 fill=\"0:#ffffff 1:#ffd070\" "
                                 "outline=1.5 ") +
                         place + "\n");
        DrawLettering(img, f.Only("text"), KORVANTHE_TEST_FONT, ClearArea{168, 0, 32, 32});
    };
    EXPECT_EQ(ErrorOf([&] { draw("center-x=60"); }), "") << "clear of the corner";
    const std::string error = ErrorOf([&] { draw("center-x=150"); });
    EXPECT_NE(error.find("j.txt:1: text: the letters reach into the area at 168,0"),
              std::string::npos)
        << error;
}

}  // namespace
}  // namespace korv::contentgen
