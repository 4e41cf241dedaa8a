// The content generator's pieces that a picture review would not catch:
// source parsing, the WAV byte layout and the sound levels.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "contentgen/sounds.h"
#include "contentgen/source_file.h"
#include "contentgen/wav_writer.h"
#include "error_of.h"

namespace korv::contentgen {
namespace {

// Errors are matched by a fragment of their message, so the wording around that fragment can
// change without breaking these tests.
bool Contains(const std::string& haystack, const std::string& needle) {
    return haystack.find(needle) != std::string::npos;
}

// The comment line and the blank line make no record, and the indented "top=3" joins the "text"
// item, so exactly two records come out.
TEST(SourceFile, ParsesItemsWithCommentsColoursAndContinuations) {
    SourceFile f = ParseSourceText("t.txt",
                                   "# heading\n"
                                   "\n"
                                   "glow x=1.5 color=#ff8000   # trailing note\n"
                                   "text text=\"two words\" size=12\n"
                                   "     top=3\n");
    EXPECT_EQ(f.records.size(), 2u) << "two items";
    const Record& glow = f.Only("glow");
    EXPECT_EQ(glow.Number("x", 0, 10), 1.5) << "number value";
    EXPECT_EQ(glow.Text("color"), "#ff8000") << "a colour after '=' is a value, not a comment";
    // Finish passes only because both x and color were read above; leaving either unread would
    // make it throw.
    glow.Finish();
    const Record& text = f.Only("text");
    EXPECT_EQ(text.Text("text"), "two words") << "quoted value keeps its space";
    // Getters can be called in any order: top, from the continuation line, is read before size
    // from the first line.
    EXPECT_EQ(text.Integer("top", 0, 10), 3) << "indented line continues the item";
    EXPECT_EQ(text.Integer("size", 1, 100), 12) << "integer value";
    text.Finish();
}

TEST(SourceFile, RejectsBadSourcesWithLineNumbers) {
    EXPECT_TRUE(
        Contains(ErrorOf([] { ParseSourceText("t.txt", "glow x=1\n  y=2 x=3\n"); }), "t.txt:2"))
        << "repeated key reported on its line";
    EXPECT_FALSE(ErrorOf([] { ParseSourceText("t.txt", "  x=1\n"); }).empty())
        << "continuation without an item";
    EXPECT_FALSE(ErrorOf([] { ParseSourceText("t.txt", "glow x=\"open\n"); }).empty())
        << "unterminated quote";
    EXPECT_FALSE(ErrorOf([] { ParseSourceText("t.txt", "glow justaword\n"); }).empty())
        << "field without '='";

    SourceFile f = ParseSourceText("t.txt", "a\nglow x=1 strenght=2\n");
    const Record& glow = f.Only("glow");
    // Asking for a key that is absent while a near spelling is present fails, and the message must
    // contain this "did you mean" fragment.
    EXPECT_TRUE(Contains(ErrorOf([&] { glow.Number("strength", 0, 5); }), "did you mean strength"))
        << "misspelt key is named";
    // x=1 lies below the minimum of 2.
    EXPECT_TRUE(Contains(ErrorOf([&] { glow.Number("x", 2, 5); }), "outside"))
        << "range is enforced";
    // Finish names the field that no getter read: x was read above, but strenght never was.
    EXPECT_TRUE(Contains(ErrorOf([&] { glow.Finish(); }), "strenght")) << "unused key is rejected";
    EXPECT_TRUE(Contains(ErrorOf([&] { f.Only("nebula"); }), "needs a 'nebula'")) << "missing item";
    EXPECT_TRUE(Contains(ErrorOf([&] { f.AllowKinds({"glow"}); }), "t.txt:1")) << "unknown kind";

    // "12x" starts with a number, so this fails only if the whole value has to be numeric.
    SourceFile g = ParseSourceText("t.txt", "glow d=12x\n");
    EXPECT_FALSE(ErrorOf([&] { g.Only("glow").Number("d", 0, 100); }).empty())
        << "trailing junk in number";
}

// The top byte is widened to 32 bits before the shift by 24; as an int, a byte of 0x80 or more
// shifted that far would overflow.
std::uint32_t U32At(const std::vector<std::uint8_t>& b, size_t i) {
    return b[i] | (b[i + 1] << 8) | (b[i + 2] << 16) | (static_cast<std::uint32_t>(b[i + 3]) << 24);
}
std::uint16_t U16At(const std::vector<std::uint8_t>& b, size_t i) {
    return static_cast<std::uint16_t>(b[i] | (b[i + 1] << 8));
}

// Two channels of 16-bit samples: four samples make 8 data bytes after the 44-byte header.
TEST(Wav, EncodesACanonicalFile) {
    PcmSound s;
    s.sampleRate = 44100;
    s.channels = 2;
    // 1 and -2 check the sign handling, 0x1234 the byte order, and -32768 the most negative value,
    // which must come out as 0x8000.
    s.samples = {1, -2, 0x1234, -32768};
    std::vector<std::uint8_t> b = EncodeWav(s);
    ASSERT_EQ(b.size(), 44u + 8) << "file size";
    EXPECT_TRUE(std::string(b.begin(), b.begin() + 4) == "RIFF" &&
                std::string(b.begin() + 8, b.begin() + 16) == "WAVEfmt ")
        << "chunk tags";
    // The RIFF size counts everything after the tag and the size field: 52 - 8 = 44.
    EXPECT_EQ(U32At(b, 4), b.size() - 8) << "RIFF size";
    EXPECT_TRUE(U16At(b, 20) == 1 && U16At(b, 22) == 2) << "PCM, two channels";
    // Byte rate = 44100 frames per second × 2 channels × 2 bytes = 176400.
    EXPECT_TRUE(U32At(b, 24) == 44100 && U32At(b, 28) == 44100 * 4) << "rates";
    EXPECT_TRUE(U16At(b, 32) == 4 && U16At(b, 34) == 16) << "block align, bits";
    EXPECT_TRUE(std::string(b.begin() + 36, b.begin() + 40) == "data" && U32At(b, 40) == 8)
        << "data chunk";
    EXPECT_TRUE(U16At(b, 44) == 1 && U16At(b, 46) == 0xFFFE && U16At(b, 48) == 0x1234 &&
                U16At(b, 50) == 0x8000)
        << "little-endian two's complement samples";
}

// Three sounds named 01 to 03; the third uses a noise wave and pitch glides, the second two layers
// and an echo.
const char* const kSoundSource =
    "sound name=01 length=50 peak=-6\n"
    "layer wave=triangle start=0 length=50 freq=1000 to=800 glide=20 attack=1 decay=10 release=10\n"
    "sound name=02 length=100 peak=-12 echo-delay=30 echo-gain=0.5\n"
    "layer wave=square start=0 length=60 freq=1200 attack=1 decay=20 release=10 detune=8\n"
    "layer wave=sine start=40 length=60 freq=1800 attack=1 decay=0 release=20\n"
    "sound name=03 length=80 peak=-6\n"
    "layer wave=noise start=0 length=80 freq=800 to=4000 glide=60 attack=20 decay=20 release=20\n";

TEST(Sounds, RenderedAtTheirPeakWithoutClicks) {
    std::vector<NamedSound> sounds = RenderSounds(ParseSourceText("s.txt", kSoundSource));
    ASSERT_EQ(sounds.size(), 3u) << "three sounds";
    const double peaksDb[3] = {-6, -12, -6};
    // Each expected count is the length × 44.1, e.g. 80 × 44.1 = 3528.
    const size_t lengths[3] = {2205, 4410, 3528};
    for (size_t i = 0; i < sounds.size(); ++i) {
        SCOPED_TRACE(sounds[i].name);
        const std::vector<std::int16_t>& s = sounds[i].pcm.samples;
        EXPECT_EQ(s.size(), lengths[i]) << "length";
        int peak = 0;
        for (std::int16_t v : s) peak = std::max(peak, std::abs(static_cast<int>(v)));
        // dB to 16-bit amplitude: -6 dB gives 10^-0.3 × 32767 ≈ 16422.4, rounded to 16422; -12 dB
        // gives 8231.
        int wanted = static_cast<int>(std::lround(std::pow(10.0, peaksDb[i] / 20.0) * 32767.0));
        EXPECT_LE(std::abs(peak - wanted), 1) << "peak level";
        // The first sample only has to be small, while the last must be exactly zero.
        EXPECT_TRUE(!s.empty() && std::abs(s.front()) < 200 && s.back() == 0)
            << "starts and ends quietly";
    }
    // Sound 03 is noise, so this equality holds only if its randomness comes out the same on every
    // render.
    std::vector<NamedSound> again = RenderSounds(ParseSourceText("s.txt", kSoundSource));
    ASSERT_EQ(again.size(), sounds.size());
    for (size_t i = 0; i < sounds.size(); ++i)
        EXPECT_EQ(again[i].pcm.samples, sounds[i].pcm.samples) << "rendering is repeatable";
}

TEST(Sounds, BadSoundsAreRejected) {
    const std::string base = kSoundSource;
    std::string renamed = base;
    renamed.replace(renamed.find("name=03"), 7, "name=04");
    // Each case adds one fault to the valid base; the overrunning layer starts at 5 with length 10
    // and so ends at 15, past its sound's length of 10.
    const struct {
        const char* what;
        std::string source;
        const char* message;
    } cases[] = {
        {"a missing game sound", renamed, "needs a sound named 03"},
        {"a sound without layers", base + "sound name=05 length=10 peak=-6\n", "no layers"},
        {"a layer running past its sound",
         base + "sound name=05 length=10 peak=-6\nlayer wave=sine start=5 length=10 freq=500 "
                "attack=1 decay=1 release=1\n",
         "ends after"},
        {"a repeated name", base + "sound name=01 length=10 peak=-6\n", "already exists"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Whichever step throws, parsing or rendering, its message is what gets checked.
        const std::string error =
            ErrorOf([&] { RenderSounds(ParseSourceText("s.txt", c.source)); });
        EXPECT_TRUE(Contains(error, c.message)) << error;
    }
}

}  // namespace
}  // namespace korv::contentgen
