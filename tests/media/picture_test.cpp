// Pictures: the PNG suite against libpng's own decoding, damaged PNG files,
// JPEG files against libjpeg, and the other kinds the platform's loader
// reads, each as the surfaces of the window receive them.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>  // before jpeglib.h, which needs FILE
#include <fstream>

#include "files/file_io.h"
#include "gfx/picture_decoder.h"
#include "gfx/picture_writer.h"
#include "platform/headless/headless_platform.h"
#include "support/build_paths.h"
#include "support/crafted_pictures.h"
#include "support/temp_folder.h"
#include "support/transcript.h"

namespace korv::test {
namespace {

namespace fs = std::filesystem;

// One decoded picture as 8-bit RGBA rows, width × height × 4 bytes, top row first.
struct Rgba {
    int width = 0, height = 0;
    std::vector<uint8_t> px;  // 4 bytes a pixel
};

// libpng must not get control back from its error handler. The error jumps to the setjmp in
// ReferencePng instead, which then reports failure.
void PngError(png_structp png, png_const_charp) {
    longjmp(png_jmpbuf(png), 1);
}
// Warnings are dropped; only errors stop a reference decode.
void PngWarning(png_structp, png_const_charp) {}

// libpng's reading of the file as 8-bit RGBA: palettes and grey levels
// expanded, transparency entries made alpha, 16-bit samples cut to their high
// byte, and no gamma correction, as a picture shown on a screen of the day
// would have been.
bool ReferencePng(const fs::path& path, Rgba& out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    bool ok = false;
    // setjmp returns 0 on the way in and nonzero when PngError jumps back, which leaves ok false.
    // The destroy and fclose below run on both paths.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_read_info(png, info);
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        // After expansion and grey-to-RGB, rows have three or four channels. The filler adds
        // opaque alpha where there is none, so every pixel is 4 bytes.
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        // Without this, png_read_image would not merge an interlaced file's passes into whole
        // rows.
        png_set_interlace_handling(png);
        // The size is read only after the transforms are applied, so the row buffers match what
        // libpng will write.
        png_read_update_info(png, info);
        out.width = static_cast<int>(png_get_image_width(png, info));
        out.height = static_cast<int>(png_get_image_height(png, info));
        out.px.assign(static_cast<size_t>(out.width) * out.height * 4, 0);
        // Each row pointer aims into out.px, so libpng writes the picture straight into it.
        for (int y = 0; y < out.height; ++y)
            rows.push_back(out.px.data() + static_cast<size_t>(y) * out.width * 4);
        png_read_image(png, rows.data());
        ok = true;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return ok;
}

// Lays an RGBA pixel over bg, rounding to nearest, and packs the result as 0xRRGGBB. Blue 255 at
// alpha 247 over black gives (255 × 247 + 127) / 255 = 247, the 0x0000F7 expected for
// basi6a16.png. Alpha 0 gives bg exactly, and alpha 255 the pixel itself.
uint32_t Over(const uint8_t* rgba, Color bg) {
    const unsigned a = rgba[3];
    auto mix = [a](unsigned f, unsigned b) { return (f * a + b * (255 - a) + 127) / 255; };
    return (mix(rgba[0], bg.r) << 16) | (mix(rgba[1], bg.g) << 8) | mix(rgba[2], bg.b);
}

// Splits the PNG folder by first letter: names starting with 'x' when corrupt is true, every other
// name otherwise.
std::vector<fs::path> PngSuite(bool corrupt) {
    std::vector<fs::path> out;
    for (const fs::path& f : TestFiles("png", ".png"))
        if ((f.filename().string()[0] == 'x') == corrupt) out.push_back(f);
    return out;
}

TEST(PngSuite, EveryValidPictureDecodesAtItsNaturalSizeAsLibpngReadsIt) {
    const std::vector<fs::path> files = PngSuite(false);
    // A floor that catches an empty or partial copy of the suite.
    ASSERT_GE(files.size(), 90u) << "the suite is missing from " << TestData("png");
    // Transparent pixels show the target surface's background: black for
    // PicBG, the window colour for PicObj.
    for (const Color bg : {kBlack, kWindowColor}) {
        for (const fs::path& file : files) {
            SCOPED_TRACE(file.filename().string());
            Rgba ref;
            ASSERT_TRUE(ReferencePng(file, ref));
            DecodedPicture picture;
            int number = 0;
            std::string why;
            ASSERT_TRUE(DecodePicture(file.string(), PictureKind::Png, bg, picture, number, why))
                << why;
            ASSERT_EQ(picture.width, ref.width);
            ASSERT_EQ(picture.height, ref.height);
            // picture.pixels holds one 0xRRGGBB value per pixel while ref.px holds four bytes,
            // hence the index 4 × i. Each mismatching pixel adds one.
            int differ = 0;
            for (size_t i = 0; i < picture.pixels.size(); ++i)
                differ += picture.pixels[i] != Over(&ref.px[4 * i], bg);
            EXPECT_EQ(differ, 0);
        }
    }
}

TEST(PngSuite, TheHandfulOfColourTypesTheGameMostLikelyMeets) {
    // Spot checks that do not lean on libpng: pixels as ImageMagick reads
    // them, laid over black where they are not opaque.
    const struct {
        const char* file;
        int x, y;
        uint32_t pixel;
    } cases[] = {
        {"basn0g01.png", 0, 0, 0xFFFFFF},                                        // 1-bit grey
        {"basn0g01.png", 31, 31, 0x000000}, {"basn3p08.png", 0, 0, 0x010000},    // 8-bit palette
        {"basn3p08.png", 16, 16, 0x01FF01}, {"basn2c16.png", 0, 0, 0xFFFF00},    // 16-bit RGB
        {"basn2c16.png", 31, 31, 0x0000FF}, {"basn6a08.png", 31, 31, 0x0020FF},  // RGBA, opaque
        {"basn6a08.png", 0, 0, 0x000000},    // RGBA, fully transparent
        {"basi6a16.png", 16, 16, 0x0000F7},  // interlaced 16-bit RGBA, alpha 247
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        DecodedPicture picture;
        int number = 0;
        std::string why;
        ASSERT_TRUE(DecodePicture(TestData(std::string("png/") + c.file).string(), PictureKind::Png,
                                  kBlack, picture, number, why));
        // Pixels are stored row by row, width values to a row.
        EXPECT_EQ(picture.pixels[c.y * picture.width + c.x], c.pixel)
            << std::hex << picture.pixels[c.y * picture.width + c.x];
    }
}

// A platform with nothing scripted and no sound, whose transcript is kept.
struct Screen {
    // log is declared before p, so it already exists when p is built with a reference to it.
    Screen() : p(Options(), log) {}
    static HeadlessOptions Options() {
        HeadlessOptions o;
        o.appDir = "/game";
        o.audio = false;
        return o;
    }
    std::ostringstream log;
    HeadlessPlatform p;
};

TEST(PngSuite, DamagedFilesReturnNothingAndLeaveTheSurfaceBlank) {
    const std::vector<fs::path> files = PngSuite(true);
    ASSERT_GE(files.size(), 5u);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        Screen s;
        // A valid picture is drawn first, so a black surface afterwards shows the failed load
        // cleared it rather than never having drawn.
        ASSERT_TRUE(s.p.LoadPng(SurfaceId::PicBG, TestData("png/basn2c08.png").string()));
        EXPECT_FALSE(s.p.LoadPng(SurfaceId::PicBG, file.string()));
        const Surface& bg = s.p.surface(SurfaceId::PicBG);
        EXPECT_EQ(bg.width(), 320);
        EXPECT_EQ(bg.height(), 320);
        EXPECT_EQ(bg.At(0, 0), kBlack.Pixel()) << "a failed load shows black";
        EXPECT_EQ(Transcript(s.log.str()).Events("msgbox").size(), 0u) << "and says nothing";
    }
}

TEST(LoadPng, RefusesWhatIsNotAPngFile) {
    // A missing file, a JPEG, an empty file, a folder and an MP3: none of them is a PNG file.
    for (const char* file : {"png/no-such-file.png", "jpeg/testorig.jpg", "jpeg/empty.jpg", "png",
                             "mp3/l3-compl-cut.mp3"}) {
        SCOPED_TRACE(file);
        Screen s;
        EXPECT_FALSE(s.p.LoadPng(SurfaceId::PicObj, TestData(file).string()));
        // After a refused load, PicObj still shows the window colour.
        EXPECT_EQ(s.p.surface(SurfaceId::PicObj).At(5, 5), kWindowColor.Pixel());
    }
}

TEST(LoadPng, PicturesKeepTheirNaturalSize) {
    const TempFolder folder("pictures");
    const fs::path& dir = folder.path();
    // Writes a plain yellow w × h PNG into the folder. Every case reuses size.png, overwriting the
    // one before.
    auto picture = [&](int w, int h, const char* name) {
        Surface s(w, h, kYellow);
        const fs::path path = dir / name;
        EXPECT_TRUE(SaveSurfacePng(s, path.string()));
        return path.string();
    };
    const struct {
        SurfaceId target;
        int w, h;    // of the picture
        int sw, sh;  // of the surface afterwards
    } cases[] = {
        {SurfaceId::PicBG, 200, 80, 320, 320},   // a jacket: the rest stays background
        {SurfaceId::PicBG, 400, 100, 400, 320},  // wider than the surface: kept whole
        {SurfaceId::PicObj, 48, 48, 32, 32},     // the object surface never changes size
        {SurfaceId::PicObj, 16, 16, 32, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(SurfaceName(c.target)) + " " + std::to_string(c.w) + "x" +
                     std::to_string(c.h));
        Screen s;
        ASSERT_TRUE(s.p.LoadPng(c.target, picture(c.w, c.h, "size.png")));
        const Surface& got = s.p.surface(c.target);
        EXPECT_EQ(got.width(), c.sw);
        EXPECT_EQ(got.height(), c.sh);
        // Checks the last pixel lying inside both picture and surface: a 200 × 80 picture on PicBG
        // checks (199, 79), and a 48 × 48 one on PicObj checks (31, 31).
        EXPECT_EQ(got.At(std::min(c.w, c.sw) - 1, std::min(c.h, c.sh) - 1), kYellow.Pixel());
        // Only a picture narrower than its surface leaves a column to its right to compare against
        // the background.
        if (c.w < c.sw) {
            EXPECT_EQ(got.At(c.w, 0), got.background().Pixel());
        }
    }
}

// libjpeg's reading of a file, asking for RGB output and adding alpha 255 to each pixel. It uses
// libjpeg's standard error manager and is given only the readable files of JpegFilesMatchLibjpeg.
Rgba ReferenceJpeg(const fs::path& path) {
    Rgba out;
    FILE* f = std::fopen(path.c_str(), "rb");
    // A file that cannot be opened gives a 0 × 0 picture, which the width check in the test
    // catches.
    if (!f) return out;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    out.width = static_cast<int>(cinfo.output_width);
    out.height = static_cast<int>(cinfo.output_height);
    std::vector<uint8_t> row(static_cast<size_t>(out.width) * 3);
    // Reads one scanline at a time into row, then appends each pixel's three bytes and an opaque
    // alpha.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW r = row.data();
        jpeg_read_scanlines(&cinfo, &r, 1);
        for (int x = 0; x < out.width; ++x)
            out.px.insert(out.px.end(), {row[3 * x], row[3 * x + 1], row[3 * x + 2], 255});
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    return out;
}

// A folder for the files the tests write, gone when the tests end.
const fs::path& Scratch() {
    // Function-static, so the folder is made on first use and removed when the program's statics
    // are destroyed.
    static const TempFolder folder("pictures");
    return folder.path();
}

// Writes the bytes under name in the scratch folder, replacing any earlier file of that name, and
// returns the path.
std::string Written(const std::string& name, const std::vector<uint8_t>& bytes) {
    const fs::path path = Scratch() / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path.string();
}

TEST(PlatformLoader, JpegFilesMatchLibjpeg) {
    for (const char* file :
         {"testorig.jpg", "jpg-gray.jpg", "jpg-progressive.jpg", "jpg-size-1x1.jpg"}) {
        SCOPED_TRACE(file);
        const fs::path path = TestData(std::string("jpeg/") + file);
        const Rgba ref = ReferenceJpeg(path);
        Screen s;
        ASSERT_TRUE(s.p.LoadPicture(SurfaceId::PicBG, path.string()).ok);
        const Surface& bg = s.p.surface(SurfaceId::PicBG);
        // Checked because a 0 × 0 reference would let the comparison below pass without comparing
        // anything.
        ASSERT_GT(ref.width, 0);
        int worst = 0;
        for (int y = 0; y < ref.height; ++y)
            for (int x = 0; x < ref.width; ++x) {
                // got holds 0xRRGGBB, so channel k (red, green, blue) sits at bits 16 − 8k.
                const uint32_t got = bg.At(x, y);
                const uint8_t* want = &ref.px[(static_cast<size_t>(y) * ref.width + x) * 4];
                for (int k = 0; k < 3; ++k)
                    worst =
                        std::max(worst, std::abs(int((got >> (16 - 8 * k)) & 0xFF) - int(want[k])));
            }
        // Decoders may round an inverse transform differently, never more.
        EXPECT_LE(worst, 2);
    }
}

TEST(PlatformLoader, CmykJpegShowsItsInksAsColours) {
    // A gradient of inks, stored inverted as Adobe's programs write them.
    // Colours as ImageMagick converts the file to sRGB; one step of rounding
    // either way is allowed.
    const struct {
        int x, y;
        uint32_t rgb;
    } cases[] = {
        {0, 0, 0xFFFF00},   {8, 0, 0xBDFF00},  {31, 0, 0x00FF00},  {0, 31, 0xFF0000},
        {31, 31, 0x0000FF}, {8, 31, 0xBD0041}, {16, 16, 0x7B7B08}, {24, 24, 0x39398C},
    };
    Screen s;
    const PictureLoadResult r =
        s.p.LoadPicture(SurfaceId::PicMain, TestData("jpeg/jpg-cmyk-1.jpg").string());
    ASSERT_TRUE(r.ok) << r.description;
    const Surface& got = s.p.surface(SurfaceId::PicMain);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        const uint32_t p = got.At(c.x, c.y);
        // Each channel is compared on its own, shifting out red, green and blue in turn.
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(int((p >> shift) & 0xFF), int((c.rgb >> shift) & 0xFF), 1) << std::hex << p;
    }
}

TEST(PlatformLoader, DamagedJpegFilesLoadOrFailCleanly) {
    Screen s;
    // An empty file fails with the invalid-picture number and a description naming the file.
    const PictureLoadResult empty =
        s.p.LoadPicture(SurfaceId::PicMain, TestData("jpeg/empty.jpg").string());
    EXPECT_FALSE(empty.ok);
    EXPECT_EQ(empty.errorNumber, kErrInvalidPicture);
    EXPECT_NE(empty.description.find("empty.jpg"), std::string::npos);
    // Cut off in the middle of its scans: a decoder may show what arrived or
    // give up; either way the game gets an answer it can handle.
    const PictureLoadResult cut =
        s.p.LoadPicture(SurfaceId::PicMain, TestData("jpeg/truncated_jpeg.jpg").string());
    if (cut.ok) {
        // When the decoder shows what arrived, PicMain keeps its 320-pixel width.
        EXPECT_EQ(s.p.surface(SurfaceId::PicMain).width(), 320);
    } else {
        EXPECT_EQ(cut.errorNumber, kErrInvalidPicture);
    }
    // The CMYK file cut short, and cut into its header.
    const std::vector<uint8_t> cmyk = TestDataBytes("jpeg/jpg-cmyk-1.jpg");
    ASSERT_GT(cmyk.size(), 40u);
    // Half the file, then only its first 40 bytes, both written under one name in turn. A load
    // that succeeds is accepted too; only a failure's number is checked.
    for (size_t keep : {cmyk.size() / 2, size_t{40}}) {
        SCOPED_TRACE(keep);
        const std::vector<uint8_t> part(cmyk.begin(), cmyk.begin() + keep);
        const PictureLoadResult r =
            s.p.LoadPicture(SurfaceId::PicObj, Written("cut-cmyk.jpg", part));
        if (!r.ok) {
            EXPECT_EQ(r.errorNumber, kErrInvalidPicture);
        }
    }
}

// 2x2 pictures made with ImageMagick: red, green on top; blue, white below.
const std::vector<uint8_t> kFourGif = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x02, 0x00, 0x02, 0x00, 0xf1, 0x03, 0x00, 0xff, 0x00, 0x00,
    0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0x21, 0xf9, 0x04, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x21, 0xff, 0x0b, 0x49, 0x6d, 0x61, 0x67, 0x65, 0x4d, 0x61, 0x67, 0x69, 0x63, 0x6b, 0x0d,
    0x67, 0x61, 0x6d, 0x6d, 0x61, 0x3d, 0x30, 0x2e, 0x34, 0x35, 0x34, 0x35, 0x35, 0x00, 0x2c, 0x00,
    0x00, 0x00, 0x00, 0x02, 0x00, 0x02, 0x00, 0x00, 0x02, 0x03, 0x44, 0x34, 0x05, 0x00, 0x3b};
// The same four pixels stored as a BMP; GifBmpAndIconFiles expects identical colours from all
// three tables.
const std::vector<uint8_t> kFourBmp = {
    0x42, 0x4d, 0x46, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x36, 0x00, 0x00, 0x00,
    0x28, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00,
    0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00,
    0x00, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0xff, 0x00, 0x00, 0x00};
const std::vector<uint8_t> kFourIco = {
    0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x02, 0x02, 0x00, 0x00, 0x01, 0x00, 0x20, 0x00, 0x40,
    0x00, 0x00, 0x00, 0x16, 0x00, 0x00, 0x00, 0x28, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
    0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0xff, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0xff, 0xff, 0x00,
    0xff, 0x00, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

TEST(PlatformLoader, GifBmpAndIconFiles) {
    const struct {
        const char* name;
        // Held by reference, so the tables are not copied for each case.
        const std::vector<uint8_t>& bytes;
    } cases[] = {{"four.gif", kFourGif}, {"four.bmp", kFourBmp}, {"four.ico", kFourIco}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s;
        const PictureLoadResult r = s.p.LoadPicture(SurfaceId::PicMain, Written(c.name, c.bytes));
        ASSERT_TRUE(r.ok) << r.description;
        const Surface& got = s.p.surface(SurfaceId::PicMain);
        EXPECT_EQ(got.At(0, 0), 0xFF0000u);
        EXPECT_EQ(got.At(1, 0), 0x00FF00u);
        EXPECT_EQ(got.At(0, 1), 0x0000FFu);
        EXPECT_EQ(got.At(1, 1), 0xFFFFFFu);
        EXPECT_EQ(got.At(2, 2), kBlack.Pixel()) << "beyond the picture: PicMain's background";
    }
}

TEST(PlatformLoader, LeavesPngFilesToLoadPngAndKeepsTheSurfaceOnFailure) {
    for (const char* file :
         {"png/basn2c08.png", "jpeg/no-such-file.jpg", "midi/music21-test06.mid"}) {
        SCOPED_TRACE(file);
        Screen s;
        // A JPEG is shown first so that the pixel at (10, 10) has something a failed load could
        // wipe.
        ASSERT_TRUE(s.p.LoadPicture(SurfaceId::PicBG, TestData("jpeg/testorig.jpg").string()).ok);
        const uint32_t before = s.p.surface(SurfaceId::PicBG).At(10, 10);
        // LoadPicture turns away PNG files, missing files and non-pictures alike, each with a
        // nonzero number and a description. Unlike LoadPng, it leaves the surface as it was.
        const PictureLoadResult r = s.p.LoadPicture(SurfaceId::PicBG, TestData(file).string());
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.errorNumber, 0);
        EXPECT_FALSE(r.description.empty());
        EXPECT_EQ(s.p.surface(SurfaceId::PicBG).At(10, 10), before);
    }
}

// Overwrites n bytes at offset at with v, lowest byte first: 5000 with n = 2 writes 0x88, then
// 0x13. A negative value passes through uint32_t as its two's complement, so −5000 fills four
// bytes from 0xFFFFEC78.
std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) bytes[at + i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
    return bytes;
}

// Turns the strings returned by the crafted-picture helpers into bytes that Written can store.
std::vector<uint8_t> Bytes(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

// A header may claim any size; a decoder that believes it asks for memory by
// the gigabyte. Above 4096 pixels on a side a picture is refused unread.
TEST(PictureCaps, AHeaderClaimingMoreThan4096OnASideIsAnUnreadablePicture) {
    // claim is the size, width x height, that the refusal's description must quote.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* claim;
    } cases[] = {
        {"cmyk-30000.jpg", Bytes(JpegClaiming(30000, 30000, true)), "30000x30000"},
        {"rgb-8000.jpg", Bytes(JpegClaiming(8000, 8000, false)), "8000x8000"},
        {"wide-4097.jpg", Bytes(JpegClaiming(4097, 8, false)), "4097x8"},
        {"tall-4097.jpg", Bytes(JpegClaiming(8, 4097, true)), "8x4097"},
        // The image inside the GIF, not only its screen, decides what is allocated.
        {"image-5000.gif", Patched(Patched(kFourGif, 0x43, 5000, 2), 0x45, 5000, 2), "5000x5000"},
        {"screen-5000.gif", Patched(kFourGif, 6, 5000, 2), "5000x2"},
        {"wide-100000.bmp", Patched(kFourBmp, 18, 100000, 4), "100000x2"},
        {"top-down-5000.bmp", Patched(kFourBmp, 22, static_cast<uint32_t>(-5000), 4), "2x5000"},
        {"wide-5000.ico", Patched(kFourIco, 0x1A, 5000, 4), "5000x2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s;
        ASSERT_TRUE(s.p.LoadPicture(SurfaceId::PicBG, TestData("jpeg/testorig.jpg").string()).ok);
        const uint32_t before = s.p.surface(SurfaceId::PicBG).At(10, 10);
        // Each refused claim must leave the JPEG loaded before untouched.
        const PictureLoadResult r = s.p.LoadPicture(SurfaceId::PicBG, Written(c.name, c.bytes));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.errorNumber, kErrInvalidPicture);
        // For example, "100000x2 pixels, more than 4096 on a side".
        EXPECT_NE(r.description.find(std::string(c.claim) + " pixels, more than 4096 on a side"),
                  std::string::npos)
            << r.description;
        EXPECT_EQ(s.p.surface(SurfaceId::PicBG).At(10, 10), before) << "the surface is kept";
    }
}

TEST(PictureCaps, APngClaimingMoreThan4096OnASideLoadsAsNothing) {
    // Claims at each edge: one side far over, one side just over at 4097, and both sides over.
    for (const auto& [w, h] : {std::pair<uint32_t, uint32_t>{100000, 1}, {1, 4097}, {5000, 5000}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        Screen s;
        const std::string path = Written("claims.png", Bytes(PngClaiming(w, h)));
        DecodedPicture picture;
        int number = 0;
        std::string why;
        EXPECT_FALSE(DecodePicture(path, PictureKind::Png, kBlack, picture, number, why));
        EXPECT_EQ(number, kErrInvalidPicture);
        EXPECT_NE(why.find("more than 4096 on a side"), std::string::npos)
            << "refused from its header, not after a decoder tried: " << why;
        // Nothing was decoded, so no pixels are returned.
        EXPECT_TRUE(picture.pixels.empty());
        ASSERT_TRUE(s.p.LoadPng(SurfaceId::PicBG, TestData("png/basn2c08.png").string()));
        EXPECT_FALSE(s.p.LoadPng(SurfaceId::PicBG, path));
        EXPECT_EQ(s.p.surface(SurfaceId::PicBG).At(0, 0), kBlack.Pixel()) << "cleared, as ever";
    }
}

TEST(PictureCaps, ExactlyFourThousandAndNinetySixOnASideStillLoads) {
    Screen s;
    // 4096 is the largest size allowed; only more than that is refused. The JPEG checks the width
    // and the PNG below the height.
    const PictureLoadResult jpeg =
        s.p.LoadPicture(SurfaceId::PicMain, Written("4096.jpg", Bytes(Jpeg(4096, 2))));
    ASSERT_TRUE(jpeg.ok) << jpeg.description;
    EXPECT_EQ(s.p.surface(SurfaceId::PicMain).width(), 4096);
    const std::string png = (Scratch() / "4096.png").string();
    ASSERT_TRUE(SaveSurfacePng(Surface(2, 4096, kYellow), png));
    ASSERT_TRUE(s.p.LoadPng(SurfaceId::PicBG, png));
    EXPECT_EQ(s.p.surface(SurfaceId::PicBG).height(), 4096);
    // The bottom pixel at (1, 4095) shows the whole height was decoded, not only the header.
    EXPECT_EQ(s.p.surface(SurfaceId::PicBG).At(1, 4095), kYellow.Pixel());
}

TEST(PictureCaps, AFileAboveTheSizeCapIsRefusedUnread) {
    const std::string path = (Scratch() / "huge.bmp").string();
    // A small valid BMP is written first, so only its size on disk can make the load fail.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(kFourBmp.data()), kFourBmp.size());
    // Sparse: the file claims its size without taking the disk.
    fs::resize_file(path, file_caps::kPicture + 1);
    Screen s;
    // The refusal comes from the file's size, with "larger than" in the description, rather than
    // from decoding.
    const PictureLoadResult r = s.p.LoadPicture(SurfaceId::PicBG, path);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errorNumber, kErrInvalidPicture);
    EXPECT_NE(r.description.find("larger than"), std::string::npos) << r.description;
}

}  // namespace
}  // namespace korv::test
