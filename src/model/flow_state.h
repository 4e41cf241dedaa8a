// What the title menu chose, and the course in progress.
#pragma once

#include <cstdint>
#include <string>

namespace korv {

// The values of GameMode: the title menu's items, in menu order.
inline constexpr int16_t kModeCourse = 0;
inline constexpr int16_t kModeFreePlay = 1;
inline constexpr int16_t kModeRanking = 2;
inline constexpr int16_t kModeRecords = 3;
inline constexpr int16_t kModeExit = 4;
inline constexpr int16_t kModeCount = 5;

struct FlowState {
    int16_t GameMode = kModeCourse;
    int16_t Stage = 0;
    int32_t CourseTotal = 0;
    std::string CourseCodes;
    // Index into RankLetters of the course's last cleared stage.
    int16_t LastStageRank = 0;
    // What the selection screen offers: "SS", one two-digit row of Songs per
    // song, "EE".
    std::string SelectList;
    // Row of Songs chosen for the stage; -1 once free play is left.
    int16_t SelectedSong = 0;
};

}  // namespace korv
