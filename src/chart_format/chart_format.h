// The chart file format, read and written without any file or window: the
// field reader, the reading of a chart's text into chart buffers, and the
// scrambled form. The fuzz target builds this file alone.
//
// Plain chart text
// ----------------
// Bytes in code page 932 (Shift-JIS). A character is one byte, or two when the
// first is a lead byte: 0x81..0xA0 or 0xE0..0xFF (a little wider than the code
// page's own set, which ends at 0x9F and 0xFC; well-formed text is the same
// either way). A lead byte stands alone when it is the last byte, or when a
// line end follows it, so a damaged character never swallows a line end.
//
// The text is a sequence of fields. A field ends at a comma, a line end (CR LF,
// CR or LF) or the end of the text. Blanks (space, tab) around a field are not
// part of it. A field that begins with a double quote runs to the next double
// quote and may hold commas; the quotes are not part of it, and whatever
// stands between the closing quote and the delimiter is dropped. A missing
// closing quote ends the field at the line end. Two commas in a row, or an
// empty line, give an empty field. Blanks and line ends at the very end of the
// text make no field, so a scrambled chart, which the game reads back with a
// line end added, reads exactly like its plain text. Characters of a
// double-byte pair are never delimiters, blanks or quotes.
//
//   1. Fields 1..5 are the header: Title, MusicFile, BackImage, ObjectImage,
//      Extra, whatever they hold.
//   2. Every later field stands by itself:
//      - a field that reads as a number ([+-] digits [. digits] [e[+-]digits],
//        digits on at least one side of the point) opens a tempo pair: it is
//        the step position, and the next field, whatever it holds, is the
//        tempo in BPM. Both are taken as their leading numeric value (0 when
//        there is none), rounded to the nearest whole number with halves going
//        to the even neighbour, and must fit a signed 16-bit integer. The first
//        2001 pairs are kept; later pairs are read and dropped.
//      - any other field is a note row: each character is one step, appended
//        to the steps before it. Z X C V B (either case) are lanes 1..5; every
//        other character, a double-byte one included, is an empty step. So a
//        row of zeros is a tempo pair, and a row of empty steps needs a
//        character that is not a digit ("....", "----").
//
// Scrambled chart (".sdx", letter case ignored)
// ---------------------------------------------
// The first field of the file is one line of hexadecimal digits, either case.
// With positions p counted from 1: characters 1..2 are the key byte K; each
// later pair of digits starting at p = 3, 5, 7, ... up to L-2 is one byte of
// the plain text, exclusive-or'ed with (K + p * kChartPositionStep) mod 256;
// the last two characters are the checksum, the low byte of K plus every plain
// byte. A line holds at most 32,767 characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_io.h"
#include "model/chart_buffers.h"

namespace korv {

// The position step of the scrambled form. Every scrambled chart is made with
// this value, by the loader's own encoder.
constexpr int kChartPositionStep = 37;
// Positions within a scrambled line are signed 16-bit counts.
constexpr size_t kMaxScrambledLine = 32767;
// The most plain bytes one scrambled line can carry: key, data, checksum.
constexpr size_t kMaxScrambledBytes = (kMaxScrambledLine - 4) / 2;
// A chart file is read whole; one larger than this is refused as unreadable.
constexpr size_t kMaxChartFileBytes = file_caps::kChart;

// --- Characters and fields ---------------------------------------------------

bool IsChartLeadByte(unsigned char b);
// Length in bytes (1 or 2) of the character that begins at pos.
size_t ChartCharLength(std::string_view text, size_t pos);

class ChartFieldReader {
  public:
    explicit ChartFieldReader(std::string_view text) : text_(text) {}
    // True when nothing but blanks and line ends is left.
    bool AtEnd() const;
    // The next field, a view into the text. Call only when !AtEnd().
    std::string_view Next();
    // Of the field last returned, counted from 1.
    int FieldNumber() const { return field_; }
    int LineNumber() const { return fieldLine_; }

  private:
    std::string_view text_;
    size_t pos_ = 0;
    mutable size_t solid_ = 0;  // the next character that is not a blank or line end
    mutable bool solidKnown_ = false;
    int field_ = 0;
    int line_ = 1;
    int fieldLine_ = 1;
};

// The first field of a file; empty when there is none.
std::string_view FirstChartField(std::string_view text);

// True when the whole field is an optionally signed decimal number.
bool ReadsAsNumber(std::string_view field);
// The field's leading numeric value rounded half to even; 0 when the field does
// not begin with a number; nothing when the result lies beyond -32768..32767.
std::optional<int16_t> LeadingValue16(std::string_view field);
// Lane 1..5 of a one-byte character, 0 for none.
int LaneOfChar(unsigned char c);

// Code page 932 to UTF-8. A character that does not convert becomes U+FFFD
// and the conversion goes on; invalid, when given, tells whether it happened.
std::string Cp932ToUtf8(std::string_view text, bool* invalid = nullptr);

// --- Reading a chart's text ----------------------------------------------------

enum class ChartError {
    MissingFile,        // no such file (or a name outside the data folder)
    UnreadableFile,     // the file is there but cannot be read
    ShortHeader,        // fewer than five header fields; value = fields found
    TempoWithoutValue,  // a number as the very last field
    ValueOutOfRange,    // beyond -32768..32767
    TooManySteps,       // note rows beyond step 2001; value = steps in all
    NoTempo,            // no tempo pair at all
    TempoNotPositive,   // a kept tempo of 0 or below; value = its pair index
    LineTooLong,        // a scrambled line beyond 32,767 characters
    FailedCheck,        // a scrambled line that is not one (wrong checksum, not hex)
    NoData,             // a scrambled line that carries no byte of text
};

struct ChartProblem {
    ChartError error;
    int field = 0;  // 1-based field number, 0 when the problem has no place
    int line = 0;   // the line that field begins on
    int64_t value = 0;
};

// One tempo pair as it stands in the text.
struct TempoPairSource {
    int field = 0;  // of its step position; the tempo is field + 1
    int line = 0;
    int16_t step = 0;
    int16_t bpm = 0;
    bool kept = false;  // false past the 2001st pair
};

struct ChartReading {
    ChartBuffers chart;                // ChartFile is left empty
    std::vector<ChartProblem> errors;  // in text order; empty when the game can play it
    std::vector<TempoPairSource> pairs;
    int64_t totalSteps = 0;  // steps of all note rows, those past the buffer included
    bool titleInvalid = false;
    int fieldCount = 0;
};

// Reads a chart's plain text as the game does: the header, the note rows and
// the tempo pairs, with every problem that makes the game refuse it.
ChartReading ReadChartText(std::string_view text);

// --- The scrambled form ------------------------------------------------------

enum class DecodeStatus { Ok, FailedCheck, NoData, TooLong };

struct DecodedChart {
    DecodeStatus status = DecodeStatus::FailedCheck;
    std::string text;  // the plain chart text when Ok
};

// What the game says when a scrambled chart fails its check.
inline constexpr const char* kFailedCheckText = "これはKorvanthe用のファイルではありません。";

// Unscrambles and checks the line of a scrambled chart. A line of odd length,
// or with a character that is not a hex digit, fails the check like a wrong
// checksum does: it is not a chart of this game.
DecodedChart DecodeChart(std::string_view line);
// The scrambled line of text (no line end), upper-case digits. The text must
// not be longer than kMaxScrambledBytes for the game to read it back.
std::string EncodeChart(std::string_view text, uint8_t key);

// Whether a chart file name marks the scrambled form.
bool HasScrambledSuffix(std::string_view name);

}  // namespace korv
