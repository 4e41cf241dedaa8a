/*
 * Writes the fixture songs and builds the key scripts for flow tests. WriteSongFixtures fills an
 * app folder with one chart and one jacket per built-in song-table row. FlowScript appends "time
 * tap key" lines while its at_ cursor moves past each screen, so every step starts where the one
 * before ended. FlowGame writes the fixtures into its own folder, starts the game and attaches
 * autoplay, then Visit schedules a script's keys from the platform's current time and runs one
 * game mode.
 */
#include "flow_fixture.h"

#include <gtest/gtest.h>

#include "app/autoplay.h"
#include "app/course_state.h"
#include "app/game_mode.h"
#include "app/main_flow.h"
#include "chart_format/chart_format.h"
#include "gfx/picture_writer.h"
#include "gfx/surface.h"
#include "model/song_data.h"
#include "platform/headless/sim_script.h"
#include "songs/song_table.h"
#include "support/temp_folder.h"

namespace korv::test {

namespace fs = std::filesystem;

namespace {

// NoteRow cycles through these lanes: note i goes on kLanes[i % 5].
constexpr char kLanes[] = "ZXCVB";

// CRLF lines: a title, the music name (empty for none), three blank lines, then an extra line.
std::string Header(const std::string& music) {
    return "Fixture\r\n" + music + "\r\n\r\n\r\nextra\r\n";
}

// count notes, one every `spacing` steps in turn on the five lanes.
std::string NoteRow(int count, int spacing) {
    std::string row;
    // Each note is a lane letter plus spacing - 1 dots, so NoteRow(8, 2) gives "Z.X.C.V.B.Z.X.C.",
    // 16 steps; spacing must be at least 1.
    for (int i = 0; i < count; ++i) row += kLanes[i % 5] + std::string(spacing - 1, '.');
    return row;
}

// The screens before and after a stage, and the longest fixture chart.
constexpr int64_t kToResult = 14000;
// Slack added after a screen's last key before the next step begins; kToResult is the wait from V
// to the result screen's Z.
constexpr int64_t kScreenMargin = 2000;
constexpr int64_t kEndingTyping = 9600;
// The ending waits kEndingTyping, plus these three spans when the credits run.
constexpr int64_t kCredits = 3700 + 4200 + 14000;
// Gap between successive taps on one screen.
constexpr int64_t kTapGap = 200;

}  // namespace

namespace fixture_chart {

std::string Max() {
    // "0,120" sets 120 BPM from step 0; four empty steps lead into the eight notes and four trail
    // them.
    return Header("") + "0,120\r\n....\r\n" + NoteRow(8, 2) + "....\r\n";
}

std::string Mixed(int great) {
    const int lead = 4;
    // The first great notes take two steps each after the four-step lead, so the tempo turns to
    // 200 BPM exactly at the first slow-part note; great = 13 gives slowEnd 30.
    const int slowEnd = lead + 2 * great;
    return Header("") + "0,120\r\n" + std::to_string(slowEnd) + ",200\r\n....\r\n" +
           NoteRow(great, 2) + NoteRow(20 - great, 2) + "....\r\n";
}

std::string Failing() {
    // Steps 4..10 at 120 BPM, then from step 12 steps of 15 ms.
    return Header("") + "0,120\r\n12,1000\r\n....\r\n" + NoteRow(4, 2) + "....\r\n" +
           NoteRow(8, 8) + "........\r\n";
}

std::string WithMusic(const std::string& musicFile) {
    return Header(musicFile) + "0,120\r\n....\r\n" + NoteRow(8, 2) + "....\r\n";
}

}  // namespace fixture_chart

void WriteJacket(const fs::path& file, int seed) {
    Surface s(200, 80, kBlack);
    // Each base channel lies in 60..239 with a different multiplier per channel, so seed 1 gives
    // 113, 157, 91.
    const int r = 60 + (seed * 53) % 180, g = 60 + (seed * 97) % 180, b = 60 + (seed * 31) % 180;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 200; ++x) {
            // Diagonal bands 10 pixels wide, one in three, shifted 7 pixels per seed.
            const bool stripe = ((x + y + seed * 7) / 10) % 3 == 0;
            const bool edge = x == 0 || y == 0 || x == 199 || y == 79;
            // shade runs 40..119 down the picture, darkening the top; 239 * 119 / 120 still fits a
            // byte.
            const int shade = 40 + y;
            Color c{static_cast<uint8_t>(r * shade / 120), static_cast<uint8_t>(g * shade / 120),
                    static_cast<uint8_t>(b * shade / 120)};
            if (stripe) c = Color{static_cast<uint8_t>(255 - c.r), c.g, c.b};
            if (edge) c = kWhite;
            s.Set(x, y, c.Pixel());
        }
    // A failed save throws, aborting fixture setup.
    if (!SaveSurfacePng(s, file.string()))
        throw std::runtime_error("cannot write " + file.string());
}

void WriteSongFixtures(const fs::path& app, const std::map<int, std::string>& charts) {
    SongData table;
    InitSongTable(table);
    for (int row = 0; row < kBuiltInSongs; ++row) {
        const SongEntry& song = table.Songs[row];
        const auto given = charts.find(row);
        // Rows missing from charts get Max(); keys at or above kBuiltInSongs are never read.
        const std::string text = given != charts.end() ? given->second : fixture_chart::Max();
        // Scrambled names get the text encoded with a per-row key (0x5A + row) plus a CRLF; others
        // get it as is.
        WriteBytes(app / "data" / song.ChartFile,
                   HasScrambledSuffix(song.ChartFile)
                       ? EncodeChart(text, static_cast<uint8_t>(0x5A + row)) + "\r\n"
                       : text);
        WriteJacket(app / "data" / song.JacketImage, row);
    }
}

FlowScript FlowScript::InMode() {
    // The first selection screen comes up at once and reads its keys every 100 ms.
    return FlowScript(StartAt{100});
}

FlowScript::FlowScript(bool freePlay) {
    // The splash lasts 3000 ms; the menu starts on NORMAL MODE.
    at_ = 3100;
    // C first moves the menu to FREE MODE; V then picks, so the first selection starts at 3700
    // here, 3500 otherwise.
    if (freePlay) {
        Tap(at_, "c");
        at_ += kTapGap;
    }
    Tap(at_, "v");
    at_ += kTapGap * 2;
}

void FlowScript::Tap(int64_t at, const char* key) {
    text_ += std::to_string(at) + " tap " + key + "\n";
}

FlowScript& FlowScript::Add(const std::string& line) {
    text_ += line + "\n";
    return *this;
}

FlowScript& FlowScript::StageWithoutResult(int entry) {
    // entry 3: C at at_ and at_ + 200, V at at_ + 400; at_ then jumps 16000 past V with no Z.
    for (int i = 1; i < entry; ++i, at_ += kTapGap) Tap(at_, "c");
    Tap(at_, "v");
    at_ += kToResult + kScreenMargin;
    return *this;
}

FlowScript& FlowScript::Stage(int entry) {
    for (int i = 1; i < entry; ++i, at_ += kTapGap) Tap(at_, "c");
    Tap(at_, "v");
    // Z lands as the result screen appears, kToResult after V.
    Tap(at_ + kToResult, "z");
    at_ += kToResult + kScreenMargin;
    return *this;
}

FlowScript& FlowScript::Ending(bool withCredits) {
    // Waits out the ending (and credits) before the Z.
    at_ += kEndingTyping + (withCredits ? kCredits : 0);
    Tap(at_, "z");
    at_ += kScreenMargin;
    return *this;
}

FlowScript& FlowScript::Back() {
    Tap(at_, "z");
    at_ += kScreenMargin;
    return *this;
}

FlowScript& FlowScript::EnterName() {
    // The entry offers "A" first and keeps offering what was just committed.
    for (int i = 0; i < 3; ++i, at_ += kTapGap) Tap(at_, "v");
    Tap(at_ + kTapGap, "z");
    at_ += kScreenMargin;
    return *this;
}

FlowScript& FlowScript::Course() {
    Tap(at_, "v");
    at_ += kTapGap * 2;
    return *this;
}

FlowScript& FlowScript::Exit() {
    Tap(at_, "x");
    // V comes one gap after X; the cursor moves past both.
    Tap(at_ + kTapGap, "v");
    at_ += kTapGap * 2;
    return *this;
}

namespace {

HeadlessOptions InAppFolder(const fs::path& app) {
    // Platform options pointed at the test's own folder.
    HeadlessOptions o = TestOptions();
    o.appDir = app.string();
    return o;
}

}  // namespace

FlowGame::FlowGame(const std::map<int, std::string>& charts)
    : p_(InAppFolder(app_.path()), log_), g_(p_) {
    // Fixtures must exist before StartUp reads the folder.
    WriteSongFixtures(app_.path(), charts);
    StartUp(g_);
    AttachAutoplay(g_, p_, kAutoplayOffset);
}

void FlowGame::Schedule(const FlowScript& script) {
    std::istringstream in(script.text());
    // Close events are dropped; times are shifted by Now() so each script counts from the call.
    for (const ScriptEvent& e : ParseScript(in))
        if (e.kind != ScriptEvent::Kind::Close)
            p_.ScheduleKey(p_.Now() + e.at, e.kind == ScriptEvent::Kind::Down, e.keyCode);
}

bool FlowGame::Visit(int16_t mode, const FlowScript& script) {
    Schedule(script);
    g_.flow.GameMode = mode;
    // Only the course gets BeginCourse before the mode runs.
    if (mode == kModeCourse) BeginCourse(g_);
    try {
        RunGameMode(g_);
    } catch (const RunnerTimeout&) {
        // The log is cut to its first 20000 characters.
        ADD_FAILURE() << "the visit never ended:\n" << log_.str().substr(0, 20000);
        return false;
    }
    return true;
}

}  // namespace korv::test
