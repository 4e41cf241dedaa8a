// One stage of a chart played straight after start-up, without the menus: how
// the headless runner plays a chart for the tests.
#pragma once

#include <cstdint>
#include <string>

namespace korv {

struct Game;

struct SingleStage {
    std::string chartFile;  // in the data folder
    int16_t row = 14;       // the song row the stage plays as
    bool freePlay = false;  // free play lets Escape quit; the course does not
};

// Starts up, loads the chart, plays it with its closing screens, and ends the
// program as the exit item does.
[[noreturn]] void PlaySingleStage(Game& g, const SingleStage& stage);

}  // namespace korv
