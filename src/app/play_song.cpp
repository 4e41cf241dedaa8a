#include "app/play_song.h"

#include "app/course_state.h"
#include "app/course_tables.h"
#include "game/game.h"
#include "platform/vocabulary.h"
#include "play/start_play.h"
#include "songs/chart_loader.h"

namespace korv {

void PlaySong(Game& g) {
    // Playing whatever chart was loaded before a refused one would put the
    // wrong song's notes under this song's name and records.
    if (LoadChart(g, g.songs.Songs[g.flow.SelectedSong].ChartFile)) StartPlay(g);
    // The result screen is left with Z; a Z still held must not reach the
    // next screen.
    WaitKeysReleased(g.platform, {GameKeyCode(g.LaneKeys, 0)});
}

void AddStageResult(Game& g) {
    FlowState& f = g.flow;
    const std::string& result = g.play.StageResult;
    const int32_t total = f.CourseTotal + StageScore(result);
    f.LastStageRank = StageRank(result);
    SetCourseProgress(g, static_cast<int16_t>(f.Stage + 1), total);
}

}  // namespace korv
