/*
 * Draws the music selection screen and runs its key loop over the entries of SelectList.
 * SelectMusic draws the frame once, and then ShowSongInfo repaints only the inner panel for each
 * entry as X and C page through. The loop samples keys every 100 ms until V decides or, in free
 * play only, Z goes back. It then stores the chosen row, or -1, through SetSelectedSong.
 */
#include "app/select_music.h"

#include <string>

#include "app/course_state.h"
#include "app/course_tables.h"
#include "game/game.h"
#include "model/trimmed.h"
#include "platform/vocabulary.h"
#include "songs/song_records.h"

namespace korv {

namespace {

// The loop runs while the outcome is kUndecided; only kDecided passes a row on.
enum SelectOutcome : int16_t { kUndecided = 0, kDecided = 1, kBack = 2 };

// A list with more than one song (longer than the two marks and one entry)
// shows the paging marks.
constexpr size_t kOneSongListLength = 6;

constexpr int kLabelX = 50;
constexpr int kValueX = 135;

// Adds one note sign per unit of the level's leading number: "3" gives three, while a zero,
// negative or non-numeric level gives none.
std::string Notes(const std::string& level) {
    std::string notes;
    for (int32_t i = LeadingNumber(level); i > 0; --i) notes += "♪";
    return notes;
}

void DrawScreen(Game& g) {
    Platform& p = g.platform;
    const FlowState& f = g.flow;
    OpenScreen(p, g.DataDir);
    const bool freePlay = f.GameMode == kModeFreePlay;
    // Only the course shows its running total; free play has none.
    if (!freePlay) PrintAt(p, 5, 5, kWhite, 12, "SCORE:" + std::to_string(f.CourseTotal));
    PrintAt(
        p, 35, 22, kCyan, 18,
        std::string("SELECT MUSIC ") + (freePlay ? "(FREE)" : "STAGE" + std::to_string(f.Stage)));
    p.OutlineBox(SurfaceId::Window, 40, 50, 275, 280, kWhite);
    // With a length of 6, "SS1400EE" (8 characters) shows the paging marks, but "SS14EE" does not.
    if (f.SelectList.size() > kOneSongListLength) {
        PrintAt(p, 12, 160, kGreen, 18, "←");
        PrintAt(p, 280, 160, kGreen, 18, "→");
        PrintAt(p, 20, 135, kGreen, 18, "X");
        PrintAt(p, 288, 135, kGreen, 18, "C");
    }
    PrintAt(p, 60, 295, kYellow, 12, "X OR C:SELECT V:DECIDE");
}

}  // namespace

void ShowSongInfo(Game& g, int16_t row) {
    Platform& p = g.platform;
    const SongEntry& song = g.songs.Songs[row];
    // Fills just inside the outline that DrawScreen puts at 40,50 to 275,280, so the frame
    // survives each repaint.
    p.FillBox(SurfaceId::Window, 41, 51, 274, 279, kBlack);
    // A jacket that cannot be read leaves PicBG black: a black jacket area.
    p.LoadPng(SurfaceId::PicBG, g.DataDir + song.JacketImage);
    p.BltCopy(SurfaceId::PicBG, 0, 0, 200, 80, SurfaceId::Window, 60, 57);
    // The hard badge appears only when IsHard is exactly 1.
    if (song.IsHard == 1) p.BltCopy(SurfaceId::PicHard, 0, 0, 32, 32, SurfaceId::Window, 228, 57);

    const struct {
        int y;
        const char* label;
        std::string value;
    } lines[] = {
        {150, "   LEVEL:", Notes(song.Level)},
        {170, "   GENRE:", song.Genre},
        {190, "     BPM:", song.Bpm},
        {210, "COMPOSER:", song.Composer},
        {230, "HI-SCORE:",
         std::to_string(song.HiScore) + " (" +
             std::string(Trimmed(RankLabel(g.songs, song.BestRank))) + ")"},
        {250, "MAXRATIO:", std::to_string(song.MaxRatio) + "%"},
    };
    for (const auto& line : lines) {
        PrintAt(p, kLabelX, line.y, kYellow, 12, line.label);
        PrintAt(p, kValueX, line.y, kWhite, 12, line.value);
    }
    p.Refresh();
}

void SelectMusic(Game& g) {
    Platform& p = g.platform;
    FlowState& f = g.flow;
    const int songs = SelectListCount(f.SelectList);
    // An empty list returns before anything is drawn or any key is waited for.
    if (songs == 0) {
        SetSelectedSong(g, -1);
        return;
    }
    const int keyZ = GameKeyCode(g.LaneKeys, 0);
    const int keyX = GameKeyCode(g.LaneKeys, 1);
    const int keyC = GameKeyCode(g.LaneKeys, 2);
    const int keyV = GameKeyCode(g.LaneKeys, 3);

    DrawScreen(g);
    int entry = 1;
    ShowSongInfo(g, SelectListRow(f.SelectList, entry));

    // Keys still held from the previous screen must be let go first, or they would move or decide
    // at once.
    WaitKeysReleased(p, {keyZ, keyX, keyC, keyV});
    int16_t outcome = kUndecided;
    while (outcome == kUndecided) {
        if (const int move = ReadMoveKeys(p, keyX, keyC); move != 0) {
            // Stepping onto either mark wraps to the song at the other end.
            entry = 1 + WrapIndex(entry - 1 + move, songs);
            ShowSongInfo(g, SelectListRow(f.SelectList, entry));
            p.PlayWav(AppDir(p) + "wav/03.wav", 1);
        }
        // Both keys are sampled before the wait. If both are held in free play, going back wins
        // over deciding.
        const bool decide = p.AsyncKeyState(keyV);
        const bool back = p.AsyncKeyState(keyZ);
        Wait(p, 100);
        // In the course Z means nothing here: a stage must be chosen.
        if (f.GameMode == kModeFreePlay && back)
            outcome = kBack;
        else if (decide)
            outcome = kDecided;
    }
    p.PlayWav(AppDir(p) + "wav/02.wav", 1);
    // Only a decided outcome reads the list; going back stores -1.
    SetSelectedSong(g, outcome == kDecided ? SelectListRow(f.SelectList, entry) : int16_t{-1});
}

}  // namespace korv
