// Loading one chart into the chart buffers of the game (Game::chart). The file
// format is described in chart_format.h.
#pragma once

#include <string>

#include "chart_format/chart_format.h"

namespace korv {

struct Game;

// Loads the chart file name (relative to DataDir) into g.chart. True when it
// loaded; every chart buffer and ChartFile then describe it. A chart that
// cannot be used is refused as a whole: the buffers stay as they were,
// ChartFile becomes empty, one warning box names the file and the reason,
// StageResult becomes "00000" (a stage not played), and the result is false;
// the caller does not play it. Nothing is ever written: a scrambled chart is
// unscrambled in memory, so charts load from a read-only data folder.
//
// When no file handle is left for opening the chart, the program ends at once
// (GameExit), without saving, after its start-up error message, with
// StageResult "-1FAILED".
[[nodiscard]] bool LoadChart(Game& g, const std::string& name);

}  // namespace korv
