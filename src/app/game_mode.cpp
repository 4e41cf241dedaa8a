#include "app/game_mode.h"

#include "app/course_ends.h"
#include "app/course_state.h"
#include "app/course_tables.h"
#include "app/play_song.h"
#include "app/select_music.h"
#include "game/game.h"
#include "model/product.h"
#include "songs/song_records.h"

namespace korv {

namespace {

constexpr const char* kHiddenSongCaption = "隠し曲オープン";
constexpr const char* kHiddenSongText =
    "おめでとうございます！\r"
    "段位が四段以上になりましたので、フリーモードで\r"
    "隠し曲「龍封」が選択できるようになりました。";

// The hidden song opens once the skill point reaches the lowest of the class
// it names; the box says so before the list is built, and only once, since
// the song then stays open.
void OpenHiddenSongIfEarned(Game& g) {
    if (g.songs.Songs[kHiddenSongRow].Unlocked == 1) return;
    if (SkillSum(g.songs) < kHiddenSongSkill) return;
    g.platform.MessageBox(kHiddenSongText, kHiddenSongCaption, MessageIcon::Information);
    UnlockSong(g, kHiddenSongRow);
}

// False when free play is left.
bool FreePlayPass(Game& g) {
    OpenHiddenSongIfEarned(g);
    g.flow.SelectList = FreePlaySelectList(g.songs);
    SelectMusic(g);
    if (g.flow.SelectedSong < 0) return false;
    // Whatever the stage's outcome, the selection comes back.
    PlaySong(g);
    return true;
}

// False when the course is over.
bool CoursePass(Game& g) {
    FlowState& f = g.flow;
    f.SelectList = CourseSelectList(f.Stage);
    SelectMusic(g);
    // The course's lists are never empty, so a song is always chosen.
    if (f.SelectedSong < 0) return false;
    const int16_t row = f.SelectedSong;
    f.CourseCodes += "-" + g.songs.Songs[row].Code;
    PlaySong(g);
    if (StageFailed(g.play.StageResult)) {
        ShowGameOver(g);
        return false;
    }
    AddStageResult(g);
    UnlockSong(g, row);
    if (const int16_t partner = HardPartner(row); partner >= 0) UnlockSong(g, partner);
    if (f.Stage == kCourseCleared) {
        ShowEnding(g, 1);
        return false;
    }
    if (f.Stage == kExtraStage && f.LastStageRank < kExtraStageRank) {
        ShowEnding(g, 0);
        return false;
    }
    return true;
}

}  // namespace

void RunGameMode(Game& g) {
    for (;;) {
        // A stage shows its own caption, so every pass puts the game's back.
        g.platform.SetCaption(MainCaption());
        const bool goOn = g.flow.GameMode != kModeCourse ? FreePlayPass(g) : CoursePass(g);
        if (!goOn) return;
    }
}

}  // namespace korv
