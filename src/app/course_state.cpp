/*
 * Each function writes one field of the game's flow or song state and sends a trace event, so the
 * runner's transcript sees every change. UnlockSong and SetCourseProgress send nothing when the
 * value is already what they would set.
 */
#include "app/course_state.h"

#include <string>

#include "game/game.h"

namespace korv {

void SetSelectedSong(Game& g, int16_t row) {
    g.flow.SelectedSong = row;
    g.platform.TraceEvent("select " + std::to_string(row));
}

void UnlockSong(Game& g, int16_t row) {
    int16_t& flag = g.songs.Songs[row].Unlocked;
    const bool wasLocked = flag != 1;
    flag = 1;
    if (wasLocked) g.platform.TraceEvent("unlock " + std::to_string(row));
}

void SetCourseProgress(Game& g, int16_t stage, int32_t total) {
    FlowState& f = g.flow;
    if (f.Stage == stage && f.CourseTotal == total) return;
    f.Stage = stage;
    f.CourseTotal = total;
    g.platform.TraceEvent("stage " + std::to_string(stage) + " " + std::to_string(total));
}

void BeginCourse(Game& g) {
    SetCourseProgress(g, 1, 0);
    // Clearing the codes sends no event of its own; only the stage reset is traced.
    g.flow.CourseCodes.clear();
}

}  // namespace korv
