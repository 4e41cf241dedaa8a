// The changes of the course and selection state that the headless runner's
// transcript follows, each made in one place so that no change goes unseen.
#pragma once

#include <cstdint>

namespace korv {

struct Game;

// Sets SelectedSong: "select ROW".
void SetSelectedSong(Game& g, int16_t row);
// Sets the row's Unlocked to 1: "unlock ROW" when it was not 1 already.
void UnlockSong(Game& g, int16_t row);
// Sets Stage and CourseTotal: "stage STAGE TOTAL" when either changes.
void SetCourseProgress(Game& g, int16_t stage, int32_t total);
// A course begins at stage 1 with a total of 0 and no song codes.
void BeginCourse(Game& g);

}  // namespace korv
