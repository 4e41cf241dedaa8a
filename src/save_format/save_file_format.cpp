/*
 * Converts between the ranking and song records and the scrambled text lines of the save file.
 * Writing builds each plain line from fixed-width fields, scrambles it with a key chosen by the
 * line's index, and ends each line with CR LF. Reading splits the bytes into lines, unscrambles
 * each with the same index's key, and parses the fields back. It fills the ranking first and then
 * the songs, until the input ends or a field fails.
 */
#include "save_format/save_file_format.h"

#include "model/number_text.h"
#include "model/trimmed.h"

namespace korv {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
// The capitals a locked chart may show: all but Y, which means unlocked.
constexpr char kLockedLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXZ";
constexpr int kLockedLetterCount = sizeof kLockedLetters - 1;
static_assert(kLockedLetterCount == 25);

constexpr size_t kScoreWidth = 7;
constexpr size_t kNameWidth = 3;
constexpr size_t kRankDigitAt = 7;  // 0-based: character 8
constexpr size_t kRatioAt = 8;      // characters 9..11
constexpr size_t kRatioWidth = 3;
constexpr size_t kUnlockAt = 11;  // character 12

// The result -1 marks a non-hex character; DecodeLine and ReadRecordLine each decide what it
// counts as.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Characters [from, from + n) of a line, as far as the line reaches.
std::string_view Field(std::string_view line, size_t from, size_t n = std::string_view::npos) {
    if (from >= line.size()) return {};
    return line.substr(from, n);
}

// Decimal digits with an optional sign, blanks allowed around them. The
// fields are at most seven characters wide, so the value always fits.
bool ParseNumber(std::string_view field, int32_t& value) {
    field = Trimmed(field);
    if (field.empty()) return false;
    bool negative = false;
    if (field.front() == '+' || field.front() == '-') {
        negative = field.front() == '-';
        field.remove_prefix(1);
    }
    if (field.empty()) return false;
    int64_t v = 0;
    for (char c : field) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        // The check stops before the value leaves int32_t, so a long run of digits fails instead
        // of wrapping.
        if (v > INT32_MAX) return false;
    }
    value = static_cast<int32_t>(negative ? -v : v);
    return true;
}

// A number as the writer puts it in a field of width characters.
std::string NumberField(int32_t value, int width) {
    // A value of 0 or more gets a leading blank: 30000 in width 7 becomes "  30000", and -5
    // becomes "     -5".
    const std::string text = value >= 0 ? " " + std::to_string(value) : std::to_string(value);
    return RightAlignedText(text, width);
}

}  // namespace

// Control characters come only from a damaged file. Written back, they would
// be carried from save to save, and a line end among them would break the
// plain line apart wherever it is shown.
std::string WritableText(std::string text) {
    for (char& c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) c = '?';
    }
    return text;
}

int16_t RankingKey(int k) {
    return static_cast<int16_t>(k * kRankingKeyMultiplier + kRankingKeyAddend);
}

int16_t RecordKey(int k) {
    // Only record keys wrap: k = 7 gives 286, which is stored as 30.
    return static_cast<int16_t>((k * kRecordKeyMultiplier + kRecordKeyAddend) % 256);
}

int16_t SaveLineKey(int i) {
    return i < kRankingLines ? RankingKey(i) : RecordKey(i - kRankingLines);
}

std::string EncodeLine(std::string_view plain, int16_t key) {
    std::string out;
    out.reserve(plain.size() * 2);
    for (char c : plain) {
        // For example, with key 37 the byte 0x41 becomes 0x64, written "64".
        const unsigned v = (static_cast<unsigned char>(c) ^ static_cast<unsigned>(key)) & 0xFF;
        out += kHexDigits[v >> 4];
        out += kHexDigits[v & 0xF];
    }
    return out;
}

std::string DecodeLine(std::string_view scrambled, int16_t key) {
    std::string out;
    out.reserve((scrambled.size() + 1) / 2);
    for (size_t i = 0; i < scrambled.size(); i += 2) {
        const int high = HexValue(scrambled[i]);
        const int low = i + 1 < scrambled.size() ? HexValue(scrambled[i + 1]) : -1;
        // A lone last character counts by itself, and a bad first digit gives 0. So every pair
        // yields a byte; with key 37, "ZZ" decodes to byte 37.
        const int value = high < 0 ? 0 : low < 0 ? high : high * 16 + low;
        out += static_cast<char>((value ^ key) & 0xFF);
    }
    return out;
}

std::string PlainRankingLine(const RankingEntry& entry) {
    // The line is Score, then the name right-aligned to three characters, then the course at any
    // length.
    return NumberField(entry.Score, kScoreWidth) +
           RightAlignedText(WritableText(entry.Name), kNameWidth) + WritableText(entry.Course);
}

std::string PlainRecordLine(const SongEntry& song, char lockedLetter) {
    // BestRank is 0..11 from play, 0..15 from a file; the mask only keeps a
    // value that neither gives from shifting the fields after it.
    return NumberField(song.HiScore, kScoreWidth) + kHexDigits[song.BestRank & 0xF] +
           NumberField(song.MaxRatio, kRatioWidth) + (song.Unlocked == 1 ? 'Y' : lockedLetter);
}

char RandomLockedLetter(std::mt19937& random) {
    std::uniform_int_distribution<int> pick(0, kLockedLetterCount - 1);
    return kLockedLetters[pick(random)];
}

std::string SaveFileText(const SongData& d, const std::function<char()>& lockedLetter) {
    std::string text;
    for (int k = 0; k < kRankingLines; ++k)
        text += EncodeLine(PlainRankingLine(d.Ranking[k]), RankingKey(k)) + "\r\n";
    for (int k = 0; k < kRecordLinesWritten; ++k) {
        const SongEntry& song = d.Songs[k];
        // lockedLetter is called once for each locked chart and never for an unlocked one.
        const char letter = song.Unlocked == 1 ? 'Y' : lockedLetter();
        text += EncodeLine(PlainRecordLine(song, letter), RecordKey(k)) + "\r\n";
    }
    return text;
}

std::vector<std::string_view> SplitSaveLines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back(bytes.substr(start));
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start =
            end + (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

bool ReadRankingLine(std::string_view plain, RankingEntry& entry) {
    // Score is parsed first; when it fails, Name and Course keep their old values.
    if (!ParseNumber(Field(plain, 0, kScoreWidth), entry.Score)) return false;
    entry.Name = std::string(Field(plain, kScoreWidth, kNameWidth));
    entry.Course = std::string(Field(plain, kScoreWidth + kNameWidth));
    return true;
}

bool ReadRecordLine(std::string_view plain, SongEntry& song) {
    if (!ParseNumber(Field(plain, 0, kScoreWidth), song.HiScore)) return false;
    const int rank = kRankDigitAt < plain.size() ? HexValue(plain[kRankDigitAt]) : -1;
    song.BestRank = static_cast<int16_t>(rank < 0 ? 0 : rank);
    int32_t ratio = 0;
    // The ratio goes into a local first. A bad ratio therefore leaves MaxRatio and Unlocked as
    // they were, with HiScore and BestRank already set.
    if (!ParseNumber(Field(plain, kRatioAt, kRatioWidth), ratio)) return false;
    song.MaxRatio = static_cast<int16_t>(ratio);
    song.Unlocked = kUnlockAt < plain.size() && plain[kUnlockAt] == 'Y' ? 1 : 0;
    return true;
}

SaveReading ReadSaveText(std::string_view bytes, SongData& d) {
    const std::vector<std::string_view> lines = SplitSaveLines(bytes);
    SaveReading r;
    // The lambda records the 1-based line and returns a copy of the reading, so each error return
    // carries the linesTaken counted so far.
    auto stop = [&r](int index) {
        r.stoppedByError = true;
        r.errorLine = index + 1;
        return r;
    };
    for (int k = 0; k < kRankingLines; ++k) {
        if (static_cast<size_t>(k) >= lines.size()) return stop(k);
        if (!ReadRankingLine(DecodeLine(lines[k], RankingKey(k)), d.Ranking[k])) return stop(k);
        ++r.linesTaken;
    }
    // Records are read only while lines remain, so a file that ends right after the ranking reads
    // without error and changes no song.
    for (int k = 0; static_cast<size_t>(kRankingLines + k) < lines.size(); ++k) {
        // A line past the last Songs slot ends the reading as an error rather than being skipped.
        if (k >= kMaxRecordLines) return stop(kRankingLines + k);
        const std::string plain = DecodeLine(lines[kRankingLines + k], RecordKey(k));
        if (!ReadRecordLine(plain, d.Songs[k])) return stop(kRankingLines + k);
        ++r.linesTaken;
    }
    return r;
}

}  // namespace korv
