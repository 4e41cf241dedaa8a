#include "records/name_entry.h"

#include "game/game.h"
#include "model/number_text.h"
#include "platform/vocabulary.h"
#include "records/ranking_screen.h"

namespace korv {

namespace {

constexpr int kAlphabetSize = static_cast<int>(kNameAlphabet.size());
static_assert(kAlphabetSize == 43);
constexpr char kDeleteMark = '<';
constexpr char kEndMark = 'e';
constexpr int kNameLength = 3;

// The erase rectangle and the place of the name and its underline.
constexpr int kNameX = 130, kNameY = 150, kUnderlineY = 154;
constexpr int kNameEraseW = 70, kNameEraseH = 50;

// The state of one entry. Positions are counted from 1, as the player sees them.
struct NameEntryState {
    int16_t CharIndex = 1;  // 1..43 in kNameAlphabet
    int16_t CursorPos = 1;  // 1..3, the place the next commit fills
    std::string EnteredName = std::string(kNameLength, ' ');
    bool done = false;
};

char Offered(const NameEntryState& s) {
    return kNameAlphabet[static_cast<size_t>(s.CharIndex - 1)];
}

void DrawNameEntryScreen(Game& g, int16_t place) {
    Platform& p = g.platform;
    OpenScreen(p, g.DataDir);
    PrintAt(p, 90, 30, kCyan, 20, "NAME ENTRY");
    PrintAt(p, 70, 100, kGreen, 24, PlaceLabel(place));
    PrintAt(p, 130, 100, kWhite, 24, RightAligned(g.flow.CourseTotal, 7));
    PrintAt(p, 40, 270, kYellow, 14, "X OR C:SELECT V:DECIDE");
}

// The name with the offered character at the cursor, and under it an
// underscore at the cursor: the underline's blanks are transparent, so the
// name shows through.
void DrawPreview(Platform& p, const NameEntryState& s) {
    std::string preview = s.EnteredName;
    preview[static_cast<size_t>(s.CursorPos - 1)] = Offered(s);
    p.BltCopy(SurfaceId::PicBG, kNameX, kNameY, kNameEraseW, kNameEraseH, SurfaceId::Window, kNameX,
              kNameY);
    PrintAt(p, kNameX, kNameY, kWhite, 32, preview);
    const std::string underline =
        std::string("  _  ").substr(static_cast<size_t>(3 - s.CursorPos), 3);
    PrintAt(p, kNameX, kUnderlineY, kCyan, 32, underline);
}

// Blanks the place at the cursor and moves the cursor back one place.
void StepBack(Platform& p, NameEntryState& s) {
    s.EnteredName[static_cast<size_t>(s.CursorPos - 1)] = ' ';
    p.PlayWav(AppDir(p) + "wav/03.wav", 1);
    --s.CursorPos;
}

void Commit(Platform& p, NameEntryState& s) {
    const char c = Offered(s);
    if (c == kEndMark) {
        s.done = true;
        p.PlayWav(AppDir(p) + "wav/02.wav", 1);
    } else if (c == kDeleteMark) {
        if (s.CursorPos >= 2) StepBack(p, s);
    } else {
        s.EnteredName[static_cast<size_t>(s.CursorPos - 1)] = c;
        if (s.CursorPos == kNameLength) s.done = true;
        ++s.CursorPos;
        p.PlayWav(AppDir(p) + "wav/02.wav", 1);
    }
}

}  // namespace

int16_t RankPlaceFor(const RankingTable& ranking, int32_t total) {
    if (total < ranking[kRankingPlaces - 1].Score) return -1;
    // The fifth place is never looked at: a tie with it takes its place.
    for (int16_t i = kRankingPlaces - 2; i >= 0; --i)
        if (ranking[i].Score >= total) return static_cast<int16_t>(i + 1);
    return 0;
}

void InsertRankingEntry(RankingTable& ranking, int16_t place, RankingEntry entry) {
    for (int i = kRankingPlaces - 2; i >= place; --i) ranking[i + 1] = ranking[i];
    ranking[place] = std::move(entry);
}

void NameEntry(Game& g) {
    Platform& p = g.platform;
    const int32_t total = g.flow.CourseTotal;
    const int16_t place = RankPlaceFor(g.songs.Ranking, total);
    if (place < 0) return;

    const int keyZ = GameKeyCode(g.LaneKeys, 0);
    const int keyX = GameKeyCode(g.LaneKeys, 1);
    const int keyC = GameKeyCode(g.LaneKeys, 2);
    const int keyV = GameKeyCode(g.LaneKeys, 3);
    DrawNameEntryScreen(g, place);
    WaitKeysReleased(p, {keyZ, keyX, keyC, keyV});

    NameEntryState s;
    while (!s.done) {
        const int move = ReadMoveKeys(p, keyX, keyC);
        s.CharIndex = static_cast<int16_t>(WrapIndex(s.CharIndex - 1 + move, kAlphabetSize) + 1);
        DrawPreview(p, s);
        // Z before V: with both down, V acts at the place Z has just moved back to.
        if (p.AsyncKeyState(keyZ) && s.CursorPos >= 2) StepBack(p, s);
        if (p.AsyncKeyState(keyV)) Commit(p, s);
        WaitKeysReleased(p, {keyZ, keyV});
        Wait(p, 100);
    }

    const std::string& codes = g.flow.CourseCodes;
    InsertRankingEntry(g.songs.Ranking, place,
                       RankingEntry{total, s.EnteredName, codes.empty() ? "" : codes.substr(1)});
    ShowRanking(g);
}

}  // namespace korv
