// All the state of one run of the game, one part per owner, with the platform
// it runs on. Every procedure of the game takes it; nothing is global.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "model/chart_buffers.h"
#include "model/flow_state.h"
#include "model/play_state.h"
#include "model/product.h"
#include "model/song_data.h"
#include "platform/platform.h"

namespace korv {

struct Game {
    explicit Game(Platform& p) : platform(p) {}

    Platform& platform;

    // Set once at start-up.
    std::string LaneKeys;
    int16_t ChipSetIndex = 0;
    std::string DataDir;
    // Where the save file and the instance lock live: the data folder when
    // the player may write it, else the player's own (files/save_dir.h).
    std::string SaveDir;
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
