// Small charts and jackets under the song table's file names, written into a
// test's own app folder, and the key scripts that play a course or free play
// through the menus of the headless runner.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "game/game.h"
#include "support/app_folder.h"
#include "support/test_platform.h"
#include "support/transcript.h"

namespace korv::test {

// Autoplay presses this long after a step begins: GREAT at 120 BPM (its
// window is 70 ms), GOOD at 200 BPM (42 ms), and at 1000 BPM three steps
// late, where the press meets no note at all.
inline constexpr int kAutoplayOffset = 50;

// Plain chart texts (a header without music or pictures, then the body).
namespace fixture_chart {
// Eight notes at 120 BPM: autoplay clears it with MAX and 1600 points.
std::string Max();
// great notes at 120 BPM, then 20 - great at 200 BPM: with autoplay 13 rate
// AAA (3950 points) and 14 rate S (4100 points).
std::string Mixed(int great);
// Four notes at 120 BPM, then notes at 1000 BPM that autoplay misses: the
// gauge empties and the stage fails with 800 points.
std::string Failing();
// A chart that names music of its own.
std::string WithMusic(const std::string& musicFile);
}  // namespace fixture_chart

// Writes a chart and a jacket for every built-in row of the song table under
// the names the table gives: the chart scrambled when its name says so, every
// chart fixture_chart::Max() unless charts gives another for its row.
void WriteSongFixtures(const std::filesystem::path& app,
                       const std::map<int, std::string>& charts = {});
// A 200 by 80 PNG picture of its own for each seed.
void WriteJacket(const std::filesystem::path& file, int seed);

// The keys of a visit through the title menu, with time enough for every
// screen of the fixture charts: each step below starts when the screens of
// the one before are over.
class FlowScript {
  public:
    // NORMAL MODE from the title menu (FREE MODE with freePlay).
    explicit FlowScript(bool freePlay = false);
    // Keys for a visit that begins on its first selection screen at time 0.
    static FlowScript InMode();
    // Pages to entry `entry` (1 is the first song) with C and plays it with
    // V; Z leaves its result screen.
    FlowScript& Stage(int entry = 1);
    // The same for a stage that fails or is not played to a result screen:
    // no Z follows.
    FlowScript& StageWithoutResult(int entry = 1);
    // Z at the end of the ending, with or without the credits before it.
    FlowScript& Ending(bool withCredits);
    // Z on the selection screen of free play.
    FlowScript& Back();
    // On the name entry that follows a qualifying course: "A" committed three
    // times, which ends the entry, then Z on the ranking.
    FlowScript& EnterName();
    // From the title menu: NORMAL MODE again.
    FlowScript& Course();
    // From the title menu: EXIT.
    FlowScript& Exit();
    FlowScript& Add(const std::string& line);

    const std::string& text() const { return text_; }
    int64_t at() const { return at_; }

  private:
    struct StartAt {
        int64_t ms;
    };
    explicit FlowScript(StartAt start) : at_(start.ms) {}
    void Tap(int64_t at, const char* key);
    std::string text_;
    int64_t at_ = 0;
};

// A game started up in-process in an app folder of its own with the fixture
// songs, for the tests that set records or look at the state the flow leaves.
// Autoplay plays every stage as in the runner.
class FlowGame {
  public:
    explicit FlowGame(const std::map<int, std::string>& charts = {});
    // One visit to the course or free play, as the main loop makes it, with
    // the script's keys counted from now. False, with a failure, when the
    // visit is still waiting for keys ten minutes after the last one.
    bool Visit(int16_t mode, const FlowScript& script);
    // Schedules the script's keys from now.
    void Schedule(const FlowScript& script);

    Game& game() { return g_; }
    TestPlatform& platform() { return p_; }
    const AppFolder& app() const { return app_; }
    Transcript transcript() const { return Transcript(log_.str()); }

  private:
    AppFolder app_;
    std::ostringstream log_;
    TestPlatform p_;
    Game g_;
};

}  // namespace korv::test
