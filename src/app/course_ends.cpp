/*
 * Draws the two ends of a course. ShowGameOver adds the failed stage's score through
 * SetCourseProgress, shows the total and hands over to NameEntry. ShowEnding may first type the
 * congratulations and print kCredits one line at a time, each followed by its pause. It then types
 * the thanks, waits for a fresh Z press, plays a sound and calls NameEntry. TypeText uses
 * LetterCount and PrefixBytes to reveal text one UTF-8 character at a time, so a multibyte
 * character is never cut in half.
 */
#include "app/course_ends.h"

#include "app/course_state.h"
#include "app/course_tables.h"
#include "game/game.h"
#include "model/product.h"
#include "platform/vocabulary.h"
#include "records/name_entry.h"

namespace korv {

namespace {

struct CreditLine {
    Color color;
    int x, y;
    const char* text;
    // A pause of 0 prints the next line at once, so a label and its first name appear together.
    int32_t waitAfterMs;
};

constexpr CreditLine kCredits[] = {
    {kYellow, 40, 20, "Lumo Korvanthe Q.D.R.", 2000},
    {kGreen, 60, 50, "PROGRAMER:", 0},
    {kWhite, 60, 70, "Quessim", 2000},
    {kGreen, 60, 110, "MUSIC COMPOSER:", 0},
    {kWhite, 60, 130, "Quessim", 1000},
    {kGreen, 60, 170, "GRAPHIC DESIGNER:", 0},
    {kWhite, 60, 190, "Quessim", 1000},
    {kWhite, 60, 210, "Pelorin", 1000},
    {kWhite, 60, 230, "Nalu Vestra", 2000},
    {kYellow, 30, 280, "PRODUCED BY Quessim Soft 2007", 5000},
};

// Byte length of the first `letters` characters of UTF-8 text.
size_t PrefixBytes(const std::string& text, size_t letters) {
    size_t i = 0;
    for (size_t n = 0; n < letters && i < text.size(); ++n) {
        // Steps past the lead byte, then past any 10xxxxxx continuation bytes. For "aé" (61 C3
        // A9), 1 letter gives 1 byte and 2 letters give 3.
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}

size_t LetterCount(const std::string& text) {
    size_t n = 0;
    // Counts only bytes that are not continuation bytes, so each character counts once.
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

}  // namespace

void TypeText(Game& g, const std::string& text, int x, int y) {
    Platform& p = g.platform;
    p.SetForeColor(kWhite);
    const size_t letters = LetterCount(text);
    // Starts at 1 so the first frame already shows a letter. Empty text draws nothing and only
    // holds for 2 s.
    for (size_t i = 1; i <= letters; ++i) {
        p.Locate(x, y);
        p.PrintLine(text.substr(0, PrefixBytes(text, i)));
        Wait(p, 100);
    }
    Wait(p, 2000);
}

void ShowGameOver(Game& g) {
    Platform& p = g.platform;
    FlowState& f = g.flow;
    // This runs before printing, so SCORE includes the failed stage.
    SetCourseProgress(g, f.Stage, f.CourseTotal + StageScore(g.play.StageResult));
    p.SetCaption(MainCaption());
    ClearWindow(p);
    PrintAt(p, 90, 140, kYellow, 20, "GAME OVER");
    PrintAt(p, 5, 5, kWhite, 12, "SCORE:" + std::to_string(f.CourseTotal));
    Wait(p, 3500);
    NameEntry(g);
}

void ShowEnding(Game& g, int16_t withCredits) {
    Platform& p = g.platform;
    p.SetCaption(MainCaption());
    if (withCredits == 1) {
        OpenScreen(p, g.DataDir);
        p.SetFontSize(14);
        TypeText(g, "CONGRATULATIONS!!", 70, 135);
        p.SetFontSize(14);
        TypeText(g, "YOU ARE GREAT PLAYER!!", 40, 160);
        OpenScreen(p, g.DataDir);
        for (const CreditLine& line : kCredits) {
            PrintAt(p, line.x, line.y, line.color, 12, line.text);
            Wait(p, line.waitAfterMs);
        }
    }
    OpenScreen(p, g.DataDir);
    p.SetFontSize(12);
    TypeText(g, "THANK YOU FOR YOUR PLAYING.", 40, 140);
    p.SetFontSize(12);
    TypeText(g, "PLEASE TRY TO NEXT CHALLENGE.", 30, 160);
    PrintAt(p, 100, 280, kYellow, 12, "Z:BACK TO TITLE");
    const int keyZ = GameKeyCode(g.LaneKeys, 0);
    // Waiting for the release first keeps a Z still held from play from counting as the press.
    WaitKeysReleased(p, {keyZ});
    WaitForPress(p, {keyZ});
    p.PlayWav(AppDir(p) + "wav/02.wav", 1);
    NameEntry(g);
}

}  // namespace korv
