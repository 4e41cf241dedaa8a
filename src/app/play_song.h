// One stage of the course or of free play, and how a cleared stage counts in
// the course.
#pragma once

namespace korv {

struct Game;

// Loads the chart of row SelectedSong and plays it with its closing screen,
// leaving the outcome in StageResult. A chart that is refused is not played:
// its loader has said why, and StageResult stays "00000".
void PlaySong(Game& g);
// Adds a cleared stage's score to CourseTotal, keeps its rank in
// LastStageRank and moves on to the next Stage.
void AddStageResult(Game& g);

}  // namespace korv
