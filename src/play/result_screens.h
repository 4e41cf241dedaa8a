// The two screens that close a stage, and the arithmetic of the result.
#pragma once

#include <cstdint>
#include <string>

namespace korv {

struct Game;
struct PlayState;

// After a chart ran to its end: rates it, shows the counts with new records in
// yellow, updates the song's records, and returns when Z is pressed.
void ShowResult(Game& g);
// After the gauge emptied: types "FAILED..." and returns after a pause.
void ShowFailed(Game& g);

struct StageRating {
    int16_t BadCount = 0;
    int16_t GreatRatio = 0;  // percent of the notes judged GREAT
    int accuracy = 0;        // GREAT counts fully, GOOD a third, OK nothing
    int rank = 0;            // index into RankLetters
};
// A chart without notes rates 0 throughout: nothing was there to hit.
StageRating RateStage(int32_t noteCount, int16_t great, int16_t good, int16_t ok);
int RankIndex(int accuracy);
// Two digits of rank and the score's digits.
std::string ClearedStageResult(int rank, int32_t score);
std::string FailedStageResult(int32_t score);

}  // namespace korv
