// The chart format without files: the field syntax, numbers and their
// rounding, characters and their conversion, and the scrambled form.
#include "chart_format/chart_format.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace korv {
namespace {

// Collects every field the reader yields until AtEnd. An expected list therefore also fixes how
// many fields trailing text makes.
std::vector<std::string> Fields(std::string_view text) {
    std::vector<std::string> out;
    ChartFieldReader reader(text);
    while (!reader.AtEnd()) out.emplace_back(reader.Next());
    return out;
}

struct FieldCase {
    const char* label;
    std::string text;
    std::vector<std::string> fields;
};

TEST(ChartFieldReader, SplitsFieldsAsTheSequentialFileSyntaxDoes) {
    // The lead-byte cases use 0x81 and 0x82, which IsChartLeadByte accepts. The byte after such a
    // lead is taken with it even when it is a comma or a quote, and a lead with nothing valid
    // after it stands alone.
    const FieldCase cases[] = {
        {"commas and line ends mix", "a,b\r\nc", {"a", "b", "c"}},
        {"blanks around a field are dropped, inside kept", " a , b c\t", {"a", "b c"}},
        {"quotes hold commas", "\"x,y\" , z", {"x,y", "z"}},
        {"quoted blanks are kept", "\" a \",b", {" a ", "b"}},
        {"two commas give an empty field", "a,,b", {"a", "", "b"}},
        {"an empty line is an empty field", "a\r\n\r\nb", {"a", "", "b"}},
        {"LF alone and CR alone end lines", "a\nb\rc", {"a", "b", "c"}},
        {"a comma before a line end leaves an empty field", "a,\r\nb", {"a", "", "b"}},
        {"an unclosed quote ends at the line end", "\"open,x\r\nb", {"open,x", "b"}},
        {"text after a closing quote is dropped", "\"q\"junk,b", {"q", "b"}},
        {"a double-byte character is one character", "\x82\x60,b", {"\x82\x60", "b"}},
        {"a comma as second byte is not a delimiter", "\x81,b,c", {"\x81,b", "c"}},
        {"a quote as second byte does not end a quoted field", "\"\x81\"x\",y", {"\x81\"x", "y"}},
        {"a lead byte before a line end stands alone", "\x81\r\nb", {"\x81", "b"}},
        {"a lead byte at the end stands alone", "a,\x81", {"a", "\x81"}},
        {"blanks and line ends at the end make no field", "a\r\n\r\n  \r\n", {"a"}},
        {"a trailing comma at the end makes no field", "a,", {"a"}},
        {"nothing but blanks is no field", " \t\r\n", {}},
        {"the empty text has no field", "", {}},
    };
    for (const FieldCase& c : cases) EXPECT_EQ(Fields(c.text), c.fields) << c.label;
}

TEST(ChartFieldReader, NumbersFieldsAndTheirLines) {
    ChartFieldReader reader("a,b\r\n\r\nc,\"d\r\ne");
    std::vector<std::pair<int, int>> places;
    while (!reader.AtEnd()) {
        reader.Next();
        places.emplace_back(reader.FieldNumber(), reader.LineNumber());
    }
    const std::vector<std::pair<int, int>> expected = {{1, 1}, {2, 1}, {3, 2},
                                                       {4, 3}, {5, 3}, {6, 4}};
    EXPECT_EQ(places, expected);
}

// A field is a number only if all of it parses: an optional sign, digits with at most one point
// and at least one digit, then an exponent that needs its own digits. So "1." and ".5" pass, while
// "." and "1e" fail.
TEST(ChartNumbers, AFieldReadsAsANumberOnlyAsAWhole) {
    const struct {
        const char* field;
        bool number;
    } cases[] = {
        {"0", true},    {"0000", true},  {"-12", true},   {"+3.5", true},   {"1.", true},
        {".5", true},   {"1e3", true},   {"1E-2", true},  {"-.5e+1", true}, {".", false},
        {"-", false},   {"+", false},    {"1e", false},   {"12a", false},   {"Z", false},
        {"", false},    {"1 2", false},  {"0x10", false}, {"e5", false},    {"1.2.3", false},
        {"--1", false}, {"....", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadsAsNumber(c.field), c.number) << '"' << c.field << '"';
}

// The value comes from the longest number at the start of the field, rounded half to even. It is
// nullopt when the rounded value leaves int16, and 0 when no number leads.
TEST(ChartNumbers, LeadingValueRoundsHalvesToEvenWithinSixteenBits) {
    const struct {
        const char* field;
        std::optional<int16_t> value;
    } cases[] = {
        {"0.5", 0},
        {"1.5", 2},
        {"2.5", 2},
        {"-2.5", -2},
        {"-3.5", -4},
        {"2.51", 3},
        {"2.49", 2},
        {"2.5000", 2},
        {"120bpm", 120},
        {"abc", 0},
        {"", 0},
        {"-0.4", 0},
        {"32767", 32767},
        {"32767.49", 32767},
        {"-32768", -32768},
        {"-32768.5", -32768},
        {"32767.5", std::nullopt},
        {"-32768.51", std::nullopt},
        {"32768", std::nullopt},
        {"-32769", std::nullopt},
        {"1e4", 10000},
        {"1e5", std::nullopt},
        {"25e-1", 2},
        {"35e-1", 4},
        {"5e-1", 0},
        {"15e-1", 2},
        {"0.05", 0},
        {"0.0500001", 0},
        {"0.5000001", 1},
        {"1e-999999999", 0},
        {"1e999999999", std::nullopt},
        {"000000000000123", 123},
        {"99999999999999999999", std::nullopt},
        {"12e", 12},
        {"12e+", 12},
        {".5", 0},
        {"+7", 7},
        {"7.,8", 7},
        {"0.00e99999999", 0},
    };
    // For example, "35e-1" is 3.5 and rounds up to 4, while "25e-1" is 2.5 and rounds down to 2.
    // "32767.5" rounds to 32768, which does not fit, but "-32768.5" rounds to even -32768. "12e"
    // reads as 12 because its exponent has no digits.
    for (const auto& c : cases)
        EXPECT_EQ(LeadingValue16(c.field), c.value) << '"' << c.field << '"';
}

TEST(ChartCharacters, LanesAndLeadBytes) {
    const std::string lanes = "ZXCVBzxcvb.-0 ";
    // Z, X, C, V and B map to lanes 1 to 5 in either letter case. Any other character gives 0.
    const int expected[] = {1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 0, 0, 0, 0};
    for (size_t i = 0; i < lanes.size(); ++i)
        EXPECT_EQ(LaneOfChar(static_cast<unsigned char>(lanes[i])), expected[i]) << lanes[i];
    // All 256 byte values are checked: lead bytes are exactly 0x81 to 0xA0 and 0xE0 to 0xFF.
    for (int b = 0; b < 256; ++b) {
        const bool lead = (b >= 0x81 && b <= 0xA0) || b >= 0xE0;
        EXPECT_EQ(IsChartLeadByte(static_cast<unsigned char>(b)), lead) << b;
    }
}

TEST(ChartCharacters, ConvertsCodePage932AndReplacesWhatDoesNotConvert) {
    const struct {
        const char* label;
        std::string in;
        std::string out;
        bool invalid;
    } cases[] = {
        {"ASCII", "Song 1", "Song 1", false},
        {"katakana", "\x83\x65\x83\x58\x83\x67", "テスト", false},
        {"half-width katakana", "\xB1\xB2", "ｱｲ", false},
        {"kanji and ASCII", "\x8B\xC8 A", "曲 A", false},
        {"a single 0x80 is one replacement", "a\x80z", "a\xEF\xBF\xBDz", true},
        {"a bad pair is one replacement", "\xA0\x41z", "\xEF\xBF\xBDz", true},
        {"a lead byte at the end", "ab\x82", "ab\xEF\xBF\xBD", true},
    };
    for (const auto& c : cases) {
        // The flag starts at the opposite of the expected answer, which proves Cp932ToUtf8 writes
        // it in both directions.
        bool invalid = !c.invalid;
        EXPECT_EQ(Cp932ToUtf8(c.in, &invalid), c.out) << c.label;
        EXPECT_EQ(invalid, c.invalid) << c.label;
    }
}

// The scrambled line built straight from the rule, independent of EncodeChart.
std::string ScrambleByTheRule(const std::string& text, int key, bool lowerCase = false) {
    const char* digits = lowerCase ? "0123456789abcdef" : "0123456789ABCDEF";
    auto hex = [digits](int v) { return std::string{digits[(v >> 4) & 15], digits[v & 15]}; };
    // The line starts with the key as two hex digits, which take characters 1 and 2.
    std::string line = hex(key);
    int sum = key;
    for (size_t i = 0; i < text.size(); ++i) {
        // p is the 1-based character position of the first hex digit of byte i: byte 0 starts at
        // 3, byte 1 at 5.
        const int p = 3 + 2 * static_cast<int>(i);
        const int b = static_cast<unsigned char>(text[i]);
        // Each byte is XORed with (key + p * kChartPositionStep) mod 256, so the same byte
        // scrambles differently at each position.
        line += hex(b ^ ((key + p * kChartPositionStep) % 256));
        // The checksum adds the key to the plain bytes, not the scrambled ones, and is appended
        // mod 256 as the last two digits.
        sum += b;
    }
    return line + hex(sum % 256);
}

TEST(ScrambledChart, DecodesTheRuleAndEncodesTheSameLine) {
    const std::string text = "T,m.mid,,,\r\n0,120\r\nZXC\x83\x5A";
    // Keys 0 and 255 test both ends of the byte range, and 0x5A tests one in between.
    for (int key : {0, 0x5A, 255}) {
        const std::string line = ScrambleByTheRule(text, key);
        EXPECT_EQ(EncodeChart(text, static_cast<uint8_t>(key)), line) << key;
        const DecodedChart d = DecodeChart(line);
        EXPECT_EQ(d.status, DecodeStatus::Ok) << key;
        EXPECT_EQ(d.text, text) << key;
    }
}

TEST(ScrambledChart, RoundTripsAnyTextWithAnyKey) {
    // With a fixed seed the random texts are the same on every run. Each of the 256 keys gets 1 to
    // 300 arbitrary bytes, zero bytes included.
    std::mt19937 rng(20240601);
    for (int key = 0; key < 256; ++key) {
        std::string text(1 + rng() % 300, '\0');
        for (char& c : text) c = static_cast<char>(rng() & 0xFF);
        const DecodedChart d = DecodeChart(EncodeChart(text, static_cast<uint8_t>(key)));
        ASSERT_EQ(d.status, DecodeStatus::Ok) << key;
        ASSERT_EQ(d.text, text) << key;
    }
    const std::string longest(kMaxScrambledBytes, 'Z');
    const std::string line = EncodeChart(longest, 7);
    // A line is 2 key digits, plus 2 digits per byte, plus 2 checksum digits, so the longest input
    // gives a line one character under kMaxScrambledLine.
    EXPECT_EQ(line.size(), kMaxScrambledLine - 1);
    EXPECT_EQ(DecodeChart(line).text, longest);
}

TEST(ScrambledChart, ChecksLinesThatAreNotCharts) {
    const std::string good = ScrambleByTheRule("T,m,,,\r\n0,120\r\nZ", 0x3C);
    std::string wrongSum = good;
    // The last checksum digit is switched between '0' and '1', so it always differs from the good
    // one.
    wrongSum.back() = wrongSum.back() == '0' ? '1' : '0';
    std::string notHex = good;
    // Index 6 is the first digit of the third data byte, after two key digits and two data bytes.
    notHex[6] = 'G';
    const struct {
        const char* label;
        std::string line;
        DecodeStatus status;
    } cases[] = {
        {"upper case", good, DecodeStatus::Ok},
        {"lower case digits and checksum", ScrambleByTheRule("T,m,,,\r\n0,120\r\nZ", 0x3C, true),
         DecodeStatus::Ok},
        {"wrong checksum", wrongSum, DecodeStatus::FailedCheck},
        {"a digit that is not hex", notHex, DecodeStatus::FailedCheck},
        {"odd length", good + "0", DecodeStatus::FailedCheck},
        {"empty", "", DecodeStatus::FailedCheck},
        {"key alone", "3C", DecodeStatus::FailedCheck},
        {"key and checksum, no data byte", ScrambleByTheRule("", 0x3C), DecodeStatus::NoData},
        {"longer than 32767 characters", std::string(kMaxScrambledLine + 1, '0'),
         DecodeStatus::TooLong},
    };
    // A line with a key and a checksum but no data byte gives NoData, while a key alone gives
    // FailedCheck.
    for (const auto& c : cases) {
        const DecodedChart d = DecodeChart(c.line);
        EXPECT_EQ(d.status, c.status) << c.label;
        if (c.status != DecodeStatus::Ok) {
            // A failed line yields no text at all, never a partial decode.
            EXPECT_TRUE(d.text.empty()) << c.label;
        }
    }
}

TEST(ScrambledChart, AnOddLengthFailsEvenWhenItsOverlappingDigitsWouldAddUp) {
    // In a line of five characters the only data byte (characters 3..4) and
    // the checksum (4..5) share a digit. Find lines whose sums agree when read
    // that way: they must still fail.
    const char* hex = "0123456789ABCDEF";
    int tried = 0;
    // Stepping by 17 tries 16 keys, from 0 up to 255.
    for (int key = 0; key < 256; key += 17) {
        for (int x = 0; x < 16; ++x)
            for (int y = 0; y < 16; ++y)
                for (int z = 0; z < 16; ++z) {
                    // data is the byte that the digits x and y decode to at position 3 under this
                    // key.
                    const int data = (x * 16 + y) ^ ((key + 3 * kChartPositionStep) % 256);
                    // Only lines are kept whose checksum, read from the shared digits y and z,
                    // equals key + data. These are exactly the lines a decoder reading overlapping
                    // digits would accept.
                    if ((key + data) % 256 != y * 16 + z) continue;
                    // An encoded empty text begins with the key's two hex digits, which gives the
                    // line its key prefix.
                    std::string line = EncodeChart("", static_cast<uint8_t>(key)).substr(0, 2);
                    line += {hex[x], hex[y], hex[z]};
                    EXPECT_EQ(DecodeChart(line).status, DecodeStatus::FailedCheck) << line;
                    ++tried;
                }
    }
    // The search must have found at least one such line, so the loop's checks are not empty.
    EXPECT_GT(tried, 0);
}

TEST(ScrambledChart, SuffixIgnoresLetterCase) {
    const struct {
        const char* name;
        bool scrambled;
    } cases[] = {{"01.sdx", true}, {"01.SDX", true},  {"a.Sdx", true},  {".sdx", true},
                 {"sdx", false},   {"a.sdxx", false}, {"a.txt", false}, {"a_sdx", false}};
    // Only a name ending in ".sdx", in any letter case, counts. ".sdx" alone passes, while "sdx"
    // without the point and "a_sdx" fail.
    for (const auto& c : cases) EXPECT_EQ(HasScrambledSuffix(c.name), c.scrambled) << c.name;
}

TEST(ChartText, ReportsEveryProblemWithItsField) {
    // One chart with several faults: each is reported once, where it stands.
    const std::string text =
        "T,m.mid,,,\r\n"  // fields 1..5
        "0,0\r\n"         // 6, 7: starting tempo 0
        "40000,120\r\n"   // 8, 9: position out of range
        "Z\r\n"           // 10
        "5,-3\r\n"        // 11, 12: tempo below 0
        "9\r\n";          // 13: no tempo after it
    // Reading goes on past each fault, and field numbers count from 1 across the whole text, as
    // ChartFieldReader numbers them.
    const ChartReading r = ReadChartText(text);
    // Exactly four errors are expected: the lines with Z and with the file name add none.
    ASSERT_EQ(r.errors.size(), 4u);
    EXPECT_EQ(r.errors[0].error, ChartError::TempoNotPositive);
    EXPECT_EQ(r.errors[0].field, 7);
    EXPECT_EQ(r.errors[0].value, 0);
    EXPECT_EQ(r.errors[1].error, ChartError::ValueOutOfRange);
    EXPECT_EQ(r.errors[1].field, 8);
    EXPECT_EQ(r.errors[1].line, 3);
    EXPECT_EQ(r.errors[2].error, ChartError::TempoNotPositive);
    EXPECT_EQ(r.errors[2].field, 12);
    EXPECT_EQ(r.errors[2].value, 2);
    EXPECT_EQ(r.errors[3].error, ChartError::TempoWithoutValue);
    EXPECT_EQ(r.errors[3].field, 13);
    EXPECT_EQ(r.errors[3].line, 6);
}

}  // namespace
}  // namespace korv
