/*
 * Reads chart text: a field reader over code page 932 bytes that treats each double-byte pair as
 * one character, exact number scanning with half-to-even rounding to 16 bits, lane mapping, and
 * conversion to UTF-8 through iconv. ReadChartText drives one ChartFieldReader. It takes five
 * header fields, then treats each later field either as a note row or as the start of a tempo
 * pair, which also takes the next field. Problems are collected in ChartReading.errors in text
 * order, and only a short header or a dangling tempo stops the reading early. DecodeChart and
 * EncodeChart share one mask formula and one checksum, so each undoes the other.
 */
#include "chart_format/chart_format.h"

#include <iconv.h>

#include <algorithm>

namespace korv {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A result of -1 marks a character that is not a hex digit, which byteAt passes on as a failed
// check.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Only the low byte is written, as two upper-case digits: 0x1A5 gives "A5".
void AppendHex(std::string& out, unsigned value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += kDigits[(value >> 4) & 0xF];
    out += kDigits[value & 0xF];
}

// The parts of the longest numeric prefix of a field.
struct NumberScan {
    // A length of 0 is how every caller tells "no number here"; the other members are then empty.
    size_t length = 0;  // 0 when the field does not begin with a number
    bool negative = false;
    std::string_view intDigits;
    std::string_view fracDigits;
    int64_t exponent = 0;
};

// Example: "-3.5e2x" gives negative, intDigits "3", fracDigits "5", exponent 2 and length 6. A
// sign or a point alone has no digits and gives length 0. An 'e' with no digit after it is left
// out of the length, so "12e" scans as 12 with length 2.
NumberScan ScanNumber(std::string_view f) {
    NumberScan s;
    size_t i = 0;
    if (i < f.size() && (f[i] == '+' || f[i] == '-')) s.negative = f[i++] == '-';
    const size_t intStart = i;
    while (i < f.size() && IsDigit(f[i])) ++i;
    s.intDigits = f.substr(intStart, i - intStart);
    if (i < f.size() && f[i] == '.') {
        const size_t fracStart = ++i;
        while (i < f.size() && IsDigit(f[i])) ++i;
        s.fracDigits = f.substr(fracStart, i - fracStart);
    }
    if (s.intDigits.empty() && s.fracDigits.empty()) return NumberScan{};
    s.length = i;
    if (i < f.size() && (f[i] == 'e' || f[i] == 'E')) {
        size_t j = i + 1;
        bool negExp = false;
        if (j < f.size() && (f[j] == '+' || f[j] == '-')) negExp = f[j++] == '-';
        const size_t expStart = j;
        int64_t e = 0;
        // Far beyond any value that fits, so saturating changes no outcome.
        constexpr int64_t kExpCap = 1000000;
        while (j < f.size() && IsDigit(f[j])) {
            // The cap keeps e far from int64 overflow, however many exponent digits the field
            // holds.
            e = std::min(kExpCap, e * 10 + (f[j] - '0'));
            ++j;
        }
        if (j > expStart) {
            s.exponent = negExp ? -e : e;
            s.length = j;
        }
    }
    return s;
}

}  // namespace

bool IsChartLeadByte(unsigned char b) {
    // The lead range is 0x81..0xA0 or 0xE0..0xFF.
    return (b >= 0x81 && b <= 0xA0) || b >= 0xE0;
}

// pos must lie inside text. A lead byte that is the last byte, or one that stands before CR or LF,
// counts as a single character.
size_t ChartCharLength(std::string_view text, size_t pos) {
    if (IsChartLeadByte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size() &&
        !IsLineEnd(text[pos + 1]))
        return 2;
    return 1;
}

// The cache is used only while solid_ is still at or past pos_. Once Next moves beyond it, the
// scan runs again, and solid_ is mutable so that this const check can store it.
bool ChartFieldReader::AtEnd() const {
    // Remembers the next solid character, so that a long run of empty lines is
    // scanned once, not once per field.
    if (solidKnown_ && solid_ >= pos_) return solid_ >= text_.size();
    size_t i = pos_;
    while (i < text_.size() && (IsBlank(text_[i]) || IsLineEnd(text_[i]))) ++i;
    solid_ = i;
    solidKnown_ = true;
    return i >= text_.size();
}

// fieldLine_ is taken before the field's line end is consumed, so LineNumber is the line the field
// begins on. In an unquoted field, end follows the last non-blank character, so "  ab  ," yields
// "ab". A delimiter met at once yields an empty view. Quoted text runs to the closing quote, and
// the rest up to the delimiter is skipped.
std::string_view ChartFieldReader::Next() {
    const size_t n = text_.size();
    ++field_;
    while (pos_ < n && IsBlank(text_[pos_])) ++pos_;
    fieldLine_ = line_;
    size_t start = pos_, end = pos_;
    if (pos_ < n && text_[pos_] == '"') {
        start = ++pos_;
        while (pos_ < n && text_[pos_] != '"' && !IsLineEnd(text_[pos_]))
            pos_ += ChartCharLength(text_, pos_);
        end = pos_;
        if (pos_ < n && text_[pos_] == '"') ++pos_;
        while (pos_ < n && text_[pos_] != ',' && !IsLineEnd(text_[pos_]))
            pos_ += ChartCharLength(text_, pos_);
    } else {
        while (pos_ < n && text_[pos_] != ',' && !IsLineEnd(text_[pos_])) {
            const size_t len = ChartCharLength(text_, pos_);
            if (!IsBlank(text_[pos_])) end = pos_ + len;
            pos_ += len;
        }
    }
    if (pos_ < n) {
        if (text_[pos_] == ',') {
            ++pos_;
        } else {
            // CR LF counts as one line end, as does a lone CR or LF. Only the line end is
            // consumed, so an empty line after it reads as one empty field.
            pos_ += (text_[pos_] == '\r' && pos_ + 1 < n && text_[pos_ + 1] == '\n') ? 2 : 1;
            ++line_;
        }
    }
    return text_.substr(start, end - start);
}

std::string_view FirstChartField(std::string_view text) {
    ChartFieldReader reader(text);
    return reader.AtEnd() ? std::string_view{} : reader.Next();
}

// "1.5" and "-2e3" read as numbers; "1.5x", "12e" and "." do not.
bool ReadsAsNumber(std::string_view field) {
    const NumberScan s = ScanNumber(field);
    return s.length > 0 && s.length == field.size();
}

// The value is worked from the decimal digits as 0.D × 10^k. For "1e2", D is "1" and k is 1 + 2 =
// 3, so whole builds 1, 10, 100. For "2.5", the fraction "5" is an exact half and 2 is even, so
// the result stays 2, while "3.5" rounds to 4. For "0.05", k ends at -1 and the result is 0.
std::optional<int16_t> LeadingValue16(std::string_view field) {
    const NumberScan s = ScanNumber(field);
    if (s.length == 0) return int16_t{0};
    // Exact decimal rounding on the digits, so that no binary fraction and no
    // locale stands between the text and its value: value = 0.D x 10^k.
    std::string digits;
    digits.reserve(s.intDigits.size() + s.fracDigits.size());
    digits.append(s.intDigits);
    digits.append(s.fracDigits);
    int64_t k = static_cast<int64_t>(s.intDigits.size()) + s.exponent;
    const size_t firstNonZero = digits.find_first_not_of('0');
    // An all-zero field such as "-0.00" is 0, so no sign problem can arise.
    if (firstNonZero == std::string::npos) return int16_t{0};
    k -= static_cast<int64_t>(firstNonZero);
    digits.erase(0, firstNonZero);
    digits.erase(digits.find_last_not_of('0') + 1);
    // Five integer digits or fewer, or the magnitude is at least 100000.
    if (k > 5) return std::nullopt;
    int32_t whole = 0;
    std::string_view fraction;
    if (k <= 0) {
        // Below 0.1 nothing can round up; from 0.1 up the digits are the fraction.
        fraction = k == 0 ? std::string_view(digits) : std::string_view{};
    } else {
        for (int64_t i = 0; i < k; ++i)
            whole = whole * 10 + (i < static_cast<int64_t>(digits.size()) ? digits[i] - '0' : 0);
        if (static_cast<int64_t>(digits.size()) > k) fraction = std::string_view(digits).substr(k);
    }
    if (!fraction.empty()) {
        // Trailing zeros are gone, so any digit after a leading 5 makes it more than a half.
        const bool aboveHalf = fraction[0] > '5' || (fraction[0] == '5' && fraction.size() > 1);
        const bool exactHalf = fraction == "5";
        if (aboveHalf || (exactHalf && whole % 2 == 1)) ++whole;
    }
    const int32_t value = s.negative ? -whole : whole;
    // The range is checked after the sign is applied, so "-32768" fits and "32768" does not.
    if (value < INT16_MIN || value > INT16_MAX) return std::nullopt;
    return static_cast<int16_t>(value);
}

int LaneOfChar(unsigned char c) {
    switch (c) {
        case 'Z':
        case 'z':
            return 1;
        case 'X':
        case 'x':
            return 2;
        case 'C':
        case 'c':
            return 3;
        case 'V':
        case 'v':
            return 4;
        case 'B':
        case 'b':
            return 5;
        default:
            return 0;
    }
}

// ASCII bytes are copied as they are. Each other character is converted alone, with iconv's state
// reset first, and a character iconv cannot fully consume becomes one U+FFFD. If iconv_open
// failed, every non-ASCII character is replaced.
std::string Cp932ToUtf8(std::string_view text, bool* invalid) {
    // One converter for the whole run; the game has a single thread.
    static iconv_t cd = iconv_open("UTF-8", "CP932");
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    if (invalid) *invalid = false;
    for (size_t pos = 0; pos < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[pos]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++pos;
            continue;
        }
        // Character by character, so that one bad character is one U+FFFD, as
        // the chart reader counts characters.
        const size_t len = ChartCharLength(text, pos);
        bool converted = false;
        if (cd != reinterpret_cast<iconv_t>(-1)) {
            char in[2] = {text[pos], len > 1 ? text[pos + 1] : '\0'};
            char buf[16];
            char* inPtr = in;
            size_t inLeft = len;
            char* outPtr = buf;
            size_t outLeft = sizeof buf;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) &&
                inLeft == 0) {
                out.append(buf, outPtr);
                converted = true;
            }
        }
        if (!converted) {
            out += kReplacement;
            if (invalid) *invalid = true;
        }
        pos += len;
    }
    return out;
}

// A header shorter than five fields returns at once, with a single ShortHeader error whose value
// is the count found. Only the title reports invalid characters. PlayCaption is the converted
// title with a space after it.
ChartReading ReadChartText(std::string_view text) {
    ChartReading r;
    ChartBuffers& c = r.chart;
    ChartFieldReader reader(text);

    std::string_view header[5];
    int got = 0;
    while (got < 5 && !reader.AtEnd()) header[got++] = reader.Next();
    if (got < 5) {
        r.fieldCount = got;
        r.errors.push_back({ChartError::ShortHeader, 0, 0, got});
        return r;
    }
    c.ChartHeader.Title = Cp932ToUtf8(header[0], &r.titleInvalid);
    c.ChartHeader.MusicFile = Cp932ToUtf8(header[1]);
    c.ChartHeader.BackImage = Cp932ToUtf8(header[2]);
    c.ChartHeader.ObjectImage = Cp932ToUtf8(header[3]);
    c.ChartHeader.Extra = Cp932ToUtf8(header[4]);
    c.PlayCaption = c.ChartHeader.Title + " ";

    int64_t steps = 0;
    int kept = 0;
    bool tooMany = false;
    while (!reader.AtEnd()) {
        const std::string_view field = reader.Next();
        const int fieldNo = reader.FieldNumber(), lineNo = reader.LineNumber();
        if (ReadsAsNumber(field)) {
            // A number as the last field ends the reading, and no pair is recorded for it.
            if (reader.AtEnd()) {
                r.errors.push_back({ChartError::TempoWithoutValue, fieldNo, lineNo});
                break;
            }
            const std::string_view tempo = reader.Next();
            const int tempoField = reader.FieldNumber(), tempoLine = reader.LineNumber();
            const std::optional<int16_t> step = LeadingValue16(field);
            const std::optional<int16_t> bpm = LeadingValue16(tempo);
            // An out-of-range value is reported and stored as 0, so the pair still takes its slot.
            if (!step) r.errors.push_back({ChartError::ValueOutOfRange, fieldNo, lineNo});
            if (!bpm) r.errors.push_back({ChartError::ValueOutOfRange, tempoField, tempoLine});
            TempoPairSource pair{fieldNo, lineNo, step.value_or(0), bpm.value_or(0), false};
            // Pairs past kTempoEntries still go into pairs, marked not kept. TempoNotPositive is
            // checked only for values that parsed, because an out-of-range tempo is already
            // reported.
            if (kept < kTempoEntries) {
                pair.kept = true;
                c.TempoStep[kept] = pair.step;
                c.TempoBpm[kept] = pair.bpm;
                // The step length divides by the tempo.
                if (bpm && *bpm <= 0)
                    r.errors.push_back({ChartError::TempoNotPositive, tempoField, tempoLine, kept});
                ++kept;
            }
            r.pairs.push_back(pair);
        } else {
            // Each character is one step, and a double-byte character is an empty step. Steps past
            // kChartSteps are counted but not stored. Only the first field that overflows reports
            // TooManySteps.
            for (size_t pos = 0; pos < field.size(); pos += ChartCharLength(field, pos)) {
                const int lane = ChartCharLength(field, pos) == 1
                                     ? LaneOfChar(static_cast<unsigned char>(field[pos]))
                                     : 0;
                if (steps < kChartSteps) {
                    c.ChartNotes[steps] = static_cast<uint8_t>(lane);
                    if (lane != 0) ++c.NoteCount;
                } else if (!tooMany) {
                    tooMany = true;
                    r.errors.push_back({ChartError::TooManySteps, fieldNo, lineNo});
                }
                ++steps;
            }
        }
    }
    // The total is known only at the end, so the TooManySteps value is filled in afterwards.
    if (tooMany) {
        for (ChartProblem& p : r.errors)
            if (p.error == ChartError::TooManySteps) p.value = steps;
    }
    if (kept == 0) r.errors.push_back({ChartError::NoTempo});
    r.totalSteps = steps;
    r.fieldCount = reader.FieldNumber();
    // The step count is capped at kChartSteps, which keeps it within the buffer.
    c.StepCount = static_cast<int16_t>(std::min<int64_t>(steps, kChartSteps));
    return r;
}

// The default status is FailedCheck, so each bare return of d is a failed check. A 6-character
// line has its key at index 0, one data pair at p = 3 and the checksum at index 4. For key 0x10 at
// p = 3, the mask is (16 + 3 × 37) & 0xFF = 0x7F.
DecodedChart DecodeChart(std::string_view line) {
    DecodedChart d;
    const size_t L = line.size();
    if (L > kMaxScrambledLine) {
        d.status = DecodeStatus::TooLong;
        return d;
    }
    // Below four characters there is no checksum apart from the key; an odd
    // length would make the last data byte and the checksum share a digit.
    if (L < 4 || L % 2 != 0) return d;
    auto byteAt = [&line](size_t index) {
        const int hi = HexValue(line[index]), lo = HexValue(line[index + 1]);
        return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
    };
    const int key = byteAt(0);
    if (key < 0) return d;
    uint32_t sum = static_cast<uint32_t>(key);
    std::string text;
    text.reserve(L / 2);
    // p is the 1-based position of the pair's first digit.
    for (size_t p = 3; p + 2 <= L; p += 2) {
        const int b = byteAt(p - 1);
        if (b < 0) return d;
        const unsigned mask = (static_cast<unsigned>(key) + p * kChartPositionStep) & 0xFF;
        const unsigned char plain = static_cast<unsigned char>(static_cast<unsigned>(b) ^ mask);
        sum += plain;
        text += static_cast<char>(plain);
    }
    const int check = byteAt(L - 2);
    // The checksum is checked before the text is tested for being empty, so a 4-character line
    // with a wrong sum is FailedCheck, not NoData.
    if (check < 0 || static_cast<uint32_t>(check) != (sum & 0xFF)) return d;
    if (text.empty()) {
        d.status = DecodeStatus::NoData;
        return d;
    }
    d.status = DecodeStatus::Ok;
    d.text = std::move(text);
    return d;
}

// Example: key 0x10 and text "A" (0x41). The mask is 0x7F and gives 0x3E, and the sum 0x10 + 0x41
// gives 0x51, so the line is "103E51".
std::string EncodeChart(std::string_view text, uint8_t key) {
    std::string line;
    line.reserve(4 + text.size() * 2);
    AppendHex(line, key);
    uint32_t sum = key;
    size_t p = 3;
    for (const char ch : text) {
        const unsigned char plain = static_cast<unsigned char>(ch);
        const unsigned mask = (static_cast<unsigned>(key) + p * kChartPositionStep) & 0xFF;
        AppendHex(line, plain ^ mask);
        sum += plain;
        p += 2;
    }
    AppendHex(line, sum & 0xFF);
    return line;
}

// Only A..Z are folded to lower case, and only the last four characters are compared.
bool HasScrambledSuffix(std::string_view name) {
    if (name.size() < 4) return false;
    const std::string_view tail = name.substr(name.size() - 4);
    static constexpr std::string_view kSuffix = ".sdx";
    for (size_t i = 0; i < 4; ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kSuffix[i]) return false;
    }
    return true;
}

}  // namespace korv
