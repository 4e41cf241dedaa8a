// Checks of the content generator's pieces that a picture review would not
// catch: source parsing, the WAV byte layout and the sound levels.
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>

#include "../sounds.hpp"
#include "../source_file.hpp"
#include "../wav_writer.hpp"

using namespace contentgen;

namespace {

// Counted by check and read by main to choose the exit status.
int failures = 0;

// A failed check is counted and printed, and the run goes on, so every failing check is listed,
// not just the first.
void check(bool ok, const std::string& what) {
    if (!ok) {
        ++failures;
        std::cerr << "FAILED: " << what << "\n";
    }
}

// The message of the ContentError that `f` throws, or "" when it throws none.
std::string error_of(const std::function<void()>& f) {
    // Only ContentError is caught; any other exception leaves error_of, and since main has no
    // handler the program ends.
    try {
        f();
    } catch (const ContentError& e) {
        return e.what();
    }
    // The empty string means "no error", which the checks test with !empty().
    return "";
}

bool contains(const std::string& haystack, const std::string& needle) {
    return haystack.find(needle) != std::string::npos;
}

// The comment line and the blank line make no record, and the indented "top=3" joins the "text"
// item, so two records come out.
void parses_items_with_comments_colours_and_continuations() {
    SourceFile f = parse_source_text("t.txt",
                                     "# heading\n"
                                     "\n"
                                     "glow x=1.5 color=#ff8000   # trailing note\n"
                                     "text text=\"two words\" size=12\n"
                                     "     top=3\n");
    check(f.records.size() == 2, "two items");
    const Record& glow = f.only("glow");
    check(glow.number("x", 0, 10) == 1.5, "number value");
    Rgb c = glow.color("color");
    // ff and 00 map exactly to 1 and 0, but 0x80 gives 128/255, which is not exact in float, so it
    // is compared within 1e-6.
    check(c.r == 1.0f && std::abs(c.g - 128.0f / 255.0f) < 1e-6f && c.b == 0.0f, "colour value");
    // Passes only because x and color were both read; leaving either unread would make it throw.
    glow.finish();
    const Record& text = f.only("text");
    check(text.text("text") == "two words", "quoted value keeps its space");
    check(text.integer("top", 0, 10) == 3, "indented line continues the item");
    check(text.integer("size", 1, 100) == 12, "integer value");
    text.finish();
}

void rejects_bad_sources_with_line_numbers() {
    check(
        contains(error_of([] { parse_source_text("t.txt", "glow x=1\n  y=2 x=3\n"); }), "t.txt:2"),
        "repeated key reported on its line");
    check(!error_of([] { parse_source_text("t.txt", "  x=1\n"); }).empty(),
          "continuation without an item");
    check(!error_of([] { parse_source_text("t.txt", "glow x=\"open\n"); }).empty(),
          "unterminated quote");
    check(!error_of([] { parse_source_text("t.txt", "glow justaword\n"); }).empty(),
          "field without '='");

    SourceFile f = parse_source_text("t.txt", "a\nglow x=1 strenght=2\n");
    const Record& glow = f.only("glow");
    // Asking for an absent key while a near spelling is present must produce this "did you mean"
    // fragment.
    check(contains(error_of([&] { glow.number("strength", 0, 5); }), "did you mean strength"),
          "misspelt key is named");
    check(contains(error_of([&] { glow.number("x", 2, 5); }), "outside"), "range is enforced");
    // x was read above but strenght never was, so finish names strenght.
    check(contains(error_of([&] { glow.finish(); }), "strenght"), "unused key is rejected");
    check(contains(error_of([&] { f.only("nebula"); }), "needs a 'nebula'"), "missing item");
    check(contains(error_of([&] { f.allow_kinds({"glow"}); }), "t.txt:1"), "unknown kind");

    // Three bad fields on one item, each read in its own call: a five-digit colour, a number with
    // a trailing letter, and a gradient with one stop where at least two are needed.
    SourceFile g = parse_source_text("t.txt", "glow c=#12345 d=12x e=\"0:#000000\"\n");
    check(!error_of([&] { g.only("glow").color("c"); }).empty(), "short colour");
    check(!error_of([&] { g.only("glow").number("d", 0, 100); }).empty(),
          "trailing junk in number");
    check(!error_of([&] { g.only("glow").gradient("e"); }).empty(), "one-stop gradient");
}

// Black at 0, red at 0.5, blue at 1.
void samples_gradients_at_their_stops() {
    SourceFile f = parse_source_text("t.txt", "sky g=\"0:#000000 0.5:#ff0000 1:#0000ff\"\n");
    Gradient g = f.only("sky").gradient("g");
    check(sample(g, 0.0f).r == 0.0f, "gradient start");
    // At a stop the sample is that stop's colour exactly, with no blend from its neighbours.
    check(sample(g, 0.5f).r == 1.0f && sample(g, 0.5f).b == 0.0f, "gradient middle stop");
    check(sample(g, 1.0f).b == 1.0f && sample(g, 1.0f).r == 0.0f, "gradient end");
    float quarter = sample(g, 0.25f).r;
    check(quarter > 0.4f && quarter < 0.6f, "gradient halfway between stops");
}

// The top byte is widened to 32 bits before the shift by 24; as an int, a byte of 0x80 or more
// shifted that far would overflow.
std::uint32_t u32_at(const std::vector<std::uint8_t>& b, size_t i) {
    return b[i] | (b[i + 1] << 8) | (b[i + 2] << 16) | (static_cast<std::uint32_t>(b[i + 3]) << 24);
}
std::uint16_t u16_at(const std::vector<std::uint8_t>& b, size_t i) {
    return static_cast<std::uint16_t>(b[i] | (b[i + 1] << 8));
}

// Four 16-bit samples in two channels make 8 data bytes after the 44-byte header, so the RIFF size
// is 52 - 8 = 44.
void encodes_canonical_wav() {
    PcmSound s;
    s.sample_rate = 44100;
    s.channels = 2;
    // -2 must come out as 0xFFFE and -32768 as 0x8000, which checks two's complement; 0x1234
    // checks the byte order.
    s.samples = {1, -2, 0x1234, -32768};
    std::vector<std::uint8_t> b = encode_wav(s);
    check(b.size() == 44 + 8, "file size");
    check(std::string(b.begin(), b.begin() + 4) == "RIFF" &&
              std::string(b.begin() + 8, b.begin() + 16) == "WAVEfmt ",
          "chunk tags");
    check(u32_at(b, 4) == b.size() - 8, "RIFF size");
    check(u16_at(b, 20) == 1 && u16_at(b, 22) == 2, "PCM, two channels");
    // Byte rate = 44100 × 2 channels × 2 bytes.
    check(u32_at(b, 24) == 44100 && u32_at(b, 28) == 44100 * 4, "rates");
    check(u16_at(b, 32) == 4 && u16_at(b, 34) == 16, "block align, bits");
    check(std::string(b.begin() + 36, b.begin() + 40) == "data" && u32_at(b, 40) == 8,
          "data chunk");
    check(u16_at(b, 44) == 1 && u16_at(b, 46) == 0xFFFE && u16_at(b, 48) == 0x1234 &&
              u16_at(b, 50) == 0x8000,
          "little-endian two's complement samples");
}

// Three sounds named 01 to 03; the third is noise, so the repeat check below also covers the
// random source.
const char* const sound_source =
    "sound name=01 length=50 peak=-6\n"
    "layer wave=triangle start=0 length=50 freq=1000 to=800 glide=20 attack=1 decay=10 release=10\n"
    "sound name=02 length=100 peak=-12 echo-delay=30 echo-gain=0.5\n"
    "layer wave=square start=0 length=60 freq=1200 attack=1 decay=20 release=10 detune=8\n"
    "layer wave=sine start=40 length=60 freq=1800 attack=1 decay=0 release=20\n"
    "sound name=03 length=80 peak=-6\n"
    "layer wave=noise start=0 length=80 freq=800 to=4000 glide=60 attack=20 decay=20 release=20\n";

void renders_sounds_at_their_peak_without_clicks() {
    std::vector<NamedSound> sounds = render_sounds(parse_source_text("s.txt", sound_source));
    check(sounds.size() == 3, "three sounds");
    const double peaks_db[3] = {-6, -12, -6};
    // Each expected count is the length × 44.1, e.g. 50 × 44.1 = 2205.
    const size_t lengths[3] = {2205, 4410, 3528};
    // check does not stop the run, so i < 3 keeps the fixed arrays from being indexed past their
    // end when more than three sounds come back.
    for (size_t i = 0; i < sounds.size() && i < 3; ++i) {
        const std::vector<std::int16_t>& s = sounds[i].pcm.samples;
        check(s.size() == lengths[i], sounds[i].name + " length");
        int peak = 0;
        for (std::int16_t v : s) peak = std::max(peak, std::abs(static_cast<int>(v)));
        // -6 dB gives 10^-0.3 × 32767 ≈ 16422.4, so 16422; -12 dB gives 8231; a difference of 1 is
        // allowed for rounding.
        int wanted = static_cast<int>(std::lround(std::pow(10.0, peaks_db[i] / 20.0) * 32767.0));
        check(std::abs(peak - wanted) <= 1, sounds[i].name + " peak level");
        check(!s.empty() && std::abs(s.front()) < 200 && s.back() == 0,
              sounds[i].name + " starts and ends quietly");
    }
    std::vector<NamedSound> again = render_sounds(parse_source_text("s.txt", sound_source));
    // Comparing the sizes first keeps the loop from indexing past the end of again.
    bool same = again.size() == sounds.size();
    for (size_t i = 0; same && i < sounds.size(); ++i)
        same = again[i].pcm.samples == sounds[i].pcm.samples;
    check(same, "rendering is repeatable");
}

void rejects_bad_sounds() {
    std::string base = sound_source;
    check(contains(error_of([&] {
                       std::string s = base;
                       // Renaming 03 to 04 leaves a set with no sound named 03, which the
                       // rendering must report.
                       s.replace(s.find("name=03"), 7, "name=04");
                       render_sounds(parse_source_text("s.txt", s));
                   }),
                   "needs a sound named 03"),
          "a missing game sound");
    check(contains(error_of([&] {
                       render_sounds(
                           parse_source_text("s.txt", base + "sound name=05 length=10 peak=-6\n"));
                   }),
                   "no layers"),
          "a sound without layers");
    // The layer starts at 5 with length 10 and so ends at 15, past its sound's length of 10.
    check(contains(error_of([&] {
                       render_sounds(parse_source_text(
                           "s.txt", base + "sound name=05 length=10 peak=-6\nlayer wave=sine "
                                           "start=5 length=10 freq=500 "
                                           "attack=1 decay=1 release=1\n"));
                   }),
                   "ends after"),
          "a layer running past its sound");
    // A second sound named 01 is appended after the valid ones.
    check(contains(error_of([&] {
                       render_sounds(
                           parse_source_text("s.txt", base + "sound name=01 length=10 peak=-6\n"));
                   }),
                   "already exists"),
          "a repeated name");
}

}  // namespace

// The groups run in turn, and each one runs to its end whatever fails; only the shared failure
// count decides the result.
int main() {
    parses_items_with_comments_colours_and_continuations();
    rejects_bad_sources_with_line_numbers();
    samples_gradients_at_their_stops();
    encodes_canonical_wav();
    renders_sounds_at_their_peak_without_clicks();
    rejects_bad_sounds();
    // Any failed check makes the exit status nonzero.
    if (failures) {
        std::cerr << failures << " check(s) failed\n";
        return EXIT_FAILURE;
    }
    std::cout << "contentgen tests passed\n";
    return EXIT_SUCCESS;
}
