#include "app/single_stage.h"

#include "app/course_state.h"
#include "app/main_flow.h"
#include "game/game.h"
#include "play/start_play.h"
#include "songs/chart_loader.h"

namespace korv {

void PlaySingleStage(Game& g, const SingleStage& stage) {
    StartUp(g);
    g.flow.GameMode = stage.freePlay ? kModeFreePlay : kModeCourse;
    BeginCourse(g);
    SetSelectedSong(g, stage.row);
    g.play.StageResult = "00000";
    // A refused chart is not played: the stage keeps "no result".
    if (LoadChart(g, stage.chartFile)) StartPlay(g);
    ExitItem(g);
}

}  // namespace korv
