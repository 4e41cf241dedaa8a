// All the state of one run of the game, one part per owner, with the platform
// it runs on. Every procedure of the game takes it; nothing is global.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "platform/platform.h"
#include "play/play_state.h"
#include "songs/chart_buffers.h"
#include "songs/song_table.h"

namespace korv {

inline constexpr const char* kProductTitle = "Lumo Korvanthe Q.D.R.";
inline constexpr const char* kVersion = "1.00";
// The caption of the game's message boxes.
inline constexpr const char* kAppTitle = "Lumo Korvanthe Q.D.R.";

// What the title menu chose and the course in progress.
struct FlowState {
    int16_t GameMode = 0;  // 0 course, 1 free play, 2 ranking, 3 records, 4 exit
    int16_t Stage = 0;
    int32_t CourseTotal = 0;
    std::string CourseCodes;
    int16_t SelectedSong = 0;  // row of Songs chosen for the stage
};

struct Game {
    explicit Game(Platform& p) : platform(p) {}

    Platform& platform;

    // Set once at start-up.
    std::string LaneKeys;
    int16_t ChipSetIndex = 0;
    std::string DataDir;
    std::mt19937 Random;

    SongData songs;
    ChartBuffers chart;
    PlayState play;
    FlowState flow;

    // Runs whenever a step of the stage in play begins, after its frame; the
    // headless runner's autoplay listens here.
    std::function<void(Game&)> onStepBegin;
};

}  // namespace korv
