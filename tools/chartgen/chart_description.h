// A chart description: the few readable lines from which the generator makes
// one chart out of its tune's MIDI file (content/charts/NN.txt).
//
//   # comments start with '#'
//   chart  density=1.3 [max-run=2] [phrase=4]
//   notes  bars=4-21 tracks=1 [grid=8] [tremolo=1]
//   notes  bars=22-37 tracks=2,1
//
// chart (once):
//   density  the mean notes per second to thin the notes down to, counted
//            from the first note to the last; it must lie in the range of
//            the chart's level.
//   max-run  the most notes in a row on neighbouring steps (sixteenths);
//            by default 2, 3, 4, 6, 8, 16 for levels 1 to 6. At most 4 on
//            level 1.
//   phrase   bars that share one pitch range, which the five lanes span
//            (default 2).
// notes (one or more, bars not overlapping): where the notes come from.
//   bars     first-last, counted from 1 (bar 1 is the count-in).
//   tracks   MIDI tracks (an ABC voice V:n is track n) in priority order: a
//            step gets its note from the first track listed that has a
//            note-on there, and its pitch is that track's highest note-on.
//            Every note-on of these tracks in these bars must lie on the
//            sixteenth grid.
//   grid     16 (every sixteenth, the default), 8 (eighths) or 4 (beats):
//            only note-ons on that grid of the bar give notes.
//   tremolo  steps: a note-on that repeats its track's previous pitch within
//            that many steps belongs to the previous note (a tremolo or a
//            repeated accompaniment is one note); 0 (default) keeps all.
#pragma once

#include <string>
#include <vector>

namespace korv::chartgen {

struct NoteSource {
    int firstBar = 1;  // counted from 1
    int lastBar = 1;
    std::vector<int> tracks;  // priority order
    int grid = 16;
    int tremolo = 0;
};

struct ChartDescription {
    std::string origin;  // file name, for messages
    double density = 0.0;
    int maxRun = 0;  // 0: the level's default
    int phraseBars = 2;
    std::vector<NoteSource> sources;  // in bar order
};

// Throws contentgen::ContentError naming the file and line.
ChartDescription ParseChartDescription(const std::string& origin, const std::string& text);
ChartDescription ReadChartDescription(const std::string& path);

}  // namespace korv::chartgen
