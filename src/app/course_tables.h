// The fixed song lists of the course and of free play, the selection list's
// text, and how the course reads a stage's result.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/song_data.h"

namespace korv {

// The rows each course stage offers, as two-digit row numbers in the order
// shown: stages 1 to 3, then 4 for the extra stage. Any other stage has none.
std::string_view CourseStageRows(int stage);

// Every built-in row in the order free play lists it: each normal chart before
// its hard one, in course order, the hidden song last.
inline constexpr std::string_view FreePlayOrder = "1415000102100304060708091213181916170511";

// The hidden song, opened for free play by the skill point alone.
inline constexpr int16_t kHiddenSongRow = 11;
inline constexpr int16_t kHiddenSongSkill = 1200;

// A third stage ranked this high or higher leads to the extra stage
// ("S  " and better); below it the course ends.
inline constexpr int16_t kExtraStageRank = 8;
inline constexpr int16_t kExtraStage = 4;
// The stage number once the extra stage is cleared: the course is over.
inline constexpr int16_t kCourseCleared = 5;

// "SS", the rows, "EE".
std::string CourseSelectList(int stage);
// The rows of FreePlayOrder whose Unlocked is exactly 1.
std::string FreePlaySelectList(const SongData& d);

// The number of songs in a selection list: its length halved, less the two
// marks; 0 for a text too short to hold any.
int SelectListCount(std::string_view list);
// The row of entry k, 1 .. SelectListCount; -1 for anything else.
int16_t SelectListRow(std::string_view list, int k);

// The value of the number a text begins with, after leading blanks: an
// optional sign and decimal digits, 0 when there are none, held to the 32-bit
// range.
int32_t LeadingNumber(std::string_view text);

// StageResult read as the course reads it: "-1" first means failed; otherwise
// the first two characters are the rank index. Either way the score runs from
// the third character to the end. "00000", a stage that never came to an end,
// reads as cleared with rank 0 and score 0.
bool StageFailed(std::string_view result);
int16_t StageRank(std::string_view result);
int32_t StageScore(std::string_view result);

}  // namespace korv
