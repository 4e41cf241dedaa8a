// The chart buffers: the one loaded chart that the play engine consumes.
// LoadChart (chart_loader.h) fills them; nothing else writes them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace korv {

// Sizes that belong to the data model: a chart has at most this many steps
// and this many tempo entries.
constexpr int kChartSteps = 2001;
constexpr int kTempoEntries = 2001;

// The five header fields. Text is UTF-8 (converted from the chart's code page
// where it is read). The declared order is not the file order: in the file
// Extra comes fifth, after the two pictures.
struct ChartHeaderFields {
    std::string Title;        // only PlayCaption uses it
    std::string MusicFile;    // in the data folder; ".mid" or ".mp3", else no music
    std::string Extra;        // kept, used by nothing
    std::string BackImage;    // in the data folder; empty for none
    std::string ObjectImage;  // in the data folder; empty for the built-in note
};

struct ChartBuffers {
    // Name (relative to DataDir) of the chart last loaded; empty at start-up
    // and after a load that was refused.
    std::string ChartFile;
    ChartHeaderFields ChartHeader;
    // Step i: 0 empty, 1..5 a note on lane 1..5 (Z X C V B). Past the chart's
    // last step every entry is 0.
    std::array<uint8_t, kChartSteps> ChartNotes{};
    // Tempo pair k in file order. Entry 0 is the starting tempo, whatever step
    // it names; entries past the chart's list are 0.
    std::array<int16_t, kTempoEntries> TempoStep{};
    std::array<int16_t, kTempoEntries> TempoBpm{};
    int32_t NoteCount = 0;    // non-empty steps
    int16_t StepCount = 0;    // steps, empty ones included
    std::string PlayCaption;  // Title and one blank: the window caption during play
};

}  // namespace korv
