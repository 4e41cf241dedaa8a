#pragma once

namespace korv {

struct Game;

// One visit to the course (kModeCourse) or to free play (kModeFreePlay), back
// to the title menu when it ends. The course begins where the main loop set
// it up: Stage 1, CourseTotal 0, no CourseCodes.
void RunGameMode(Game& g);

}  // namespace korv
