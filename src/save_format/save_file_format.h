// The save file format, read and written without any file or window, so that
// the game, korvanthe-save and the fuzz target share one reader and writer.
//
// The file "savedata.dat" (in Game::SaveDir) keeps the ranking, the records of
// the built-in charts and their unlock flags. It is text: lines of upper-case
// hexadecimal digits, each ended by CR LF. The game writes 25 lines:
//
//   lines 1..5    Ranking[0..4], best first
//   lines 6..25   the records of Songs[0..19]
//
// Plain lines. Every line stands for a plain line of single-byte characters.
// A number is written as its decimal text with a blank before it when it is 0
// or more and a minus sign when negative, right-aligned: the last n
// characters of n blanks followed by that text.
//
//   ranking line   1..7   Score, n = 7 ("      0", "  30000")
//                  8..10  Name, blanks before it when shorter than three
//                         characters, its last three when longer
//                  11..   Course, any length, possibly empty
//                  A control character in Name or Course (below 0x20, or
//                  0x7F), which only a damaged file gives, is written "?".
//   record line    1..7   HiScore, n = 7
//                  8      BestRank, one upper-case hex digit "0".."B"
//                  9..11  MaxRatio, n = 3 ("  5", "100")
//                  12     "Y" when Unlocked is 1; otherwise a capital letter
//                         other than Y, drawn at random for every save
//
// Scrambling. Each byte of a plain line, exclusive-or the line's key, is
// written as two upper-case hex digits, so a scrambled line is twice as long
// as its plain line. The key depends only on the line's place:
//
//   ranking line k (k = 0..4)      k * 41 + 37          37, 78, 119, 160, 201
//   record line k (k = 0, 1, ...)  (k * 29 + 83) mod 256
//
// The ranking keys stay within a byte without reduction; no record key of the
// 40 record lines is 0, so no line is stored in the clear.
//
// Reading. Lines end at CR LF, a lone CR or a lone LF; a file's last line
// needs no line end, and the line end of the last line starts no further
// line (but an empty line before it is a line).
// Unscrambling takes the text two characters at a time; a pair counts by its
// hex value in either letter case, a pair whose second character is not a hex
// digit (or a last single character) counts by its first, and one whose first
// character is not a hex digit counts as 0. The reader fills, in order:
//
//   1. Ranking[k] for k = 0..4: Score from characters 1..7, then Name from
//      8..10 and Course from 11 on (both as far as the line reaches);
//   2. Songs[k] for k = 0, 1, ... to the end of the file: HiScore from 1..7,
//      BestRank from the hex digit at 8 (either case; 0 when it is missing or
//      not a hex digit, so a damaged file may give 12..15), MaxRatio from
//      9..11, and Unlocked 1 for an upper-case "Y" at 12, else 0.
//
// A number field is decimal digits with an optional sign, blanks allowed
// around it. A field that is not such a number (blanks only, or nothing), a
// file that ends inside the ranking, and a 46th line (record k = 40, past
// Songs[39]) end the reading at once; every field set before keeps its new
// value, also within the line that failed, and every other field keeps what
// it held. Record lines 21..40 fill Songs[20..39], which nothing else uses and
// the writer does not write back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "model/song_data.h"

namespace korv {

inline constexpr const char* kSaveFileName = "savedata.dat";

// The line keys. Changing any of them makes every existing save unreadable.
constexpr int kRankingKeyMultiplier = 41;
constexpr int kRankingKeyAddend = 37;
constexpr int kRecordKeyMultiplier = 29;
constexpr int kRecordKeyAddend = 83;

constexpr int kRankingLines = kRankingPlaces;
constexpr int kRecordLinesWritten = kBuiltInSongs;
// Record lines past this many end the reading: Songs has no entry for them.
constexpr int kMaxRecordLines = kSongSlots;
constexpr int kMaxSaveLines = kRankingLines + kMaxRecordLines;
// The game writes well under a kilobyte; a file larger than this is not a
// save of this game and is not read.
constexpr size_t kMaxSaveFileBytes = 1024 * 1024;

int16_t RankingKey(int k);
int16_t RecordKey(int k);
// The key of the file's line at index i (0 for the first line).
int16_t SaveLineKey(int i);

// Only the low byte of the key is used.
std::string EncodeLine(std::string_view plain, int16_t key);
std::string DecodeLine(std::string_view scrambled, int16_t key);

// A name or a course as the writer writes it: a control character, which only
// a damaged file gives, becomes "?".
std::string WritableText(std::string text);
// The plain lines as the writer builds them.
std::string PlainRankingLine(const RankingEntry& entry);
// lockedLetter stands at character 12 when the chart is not unlocked.
std::string PlainRecordLine(const SongEntry& song, char lockedLetter);
// One of the 25 capitals other than Y, each equally likely.
char RandomLockedLetter(std::mt19937& random);

// The whole file: 5 ranking lines and 20 record lines, each with CR LF.
std::string SaveFileText(const SongData& d, const std::function<char()>& lockedLetter);

// The file's lines as the reader takes them, still scrambled.
std::vector<std::string_view> SplitSaveLines(std::string_view bytes);

struct SaveReading {
    int linesTaken = 0;           // lines whose every field was read
    bool stoppedByError = false;  // false when the reading ran to the end of the file
    int errorLine = 0;            // 1-based line that ended the reading, 0 when none
};

// Reads a save file's bytes over d, as the format above says.
SaveReading ReadSaveText(std::string_view bytes, SongData& d);

// Single steps of the reader, each false on an error after setting what it could.
bool ReadRankingLine(std::string_view plain, RankingEntry& entry);
bool ReadRecordLine(std::string_view plain, SongEntry& song);

}  // namespace korv
