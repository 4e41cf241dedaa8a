// The game without a window: a virtual clock that moves only while the game
// waits or polls, a keyboard driven by a script, message boxes answered at
// once, and a transcript of what was drawn, played and said. Pictures, text
// and sound still go through the real decoders and the real drawing, so a
// file that fails in the game fails here too.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/headless/sim_script.h"
#include "platform/platform.h"

namespace korv {

// Thrown when the run reaches its time limit; it passes through the game's
// screens to the runner.
struct RunnerTimeout {};

struct HeadlessOptions {
    std::string appDir;               // plays the executable's folder
    std::vector<ScriptEvent> script;  // in time order
    int64_t untilMs = -1;             // stop the run here; -1 for no set time
    // Without untilMs, a run whose script has run out stops this long after
    // its last event: the game can then only wait for keys that never come.
    int64_t quietLimitMs = 10 * 60 * 1000;
    std::vector<std::pair<int64_t, std::string>> shots;  // window image at MS to FILE
    uint32_t tickBase = 0;                               // what the tick counter reads at time 0
    bool audio = true;                                   // the mixer on SDL's dummy driver
};

class HeadlessPlatform : public Platform {
  public:
    HeadlessPlatform(HeadlessOptions options, std::ostream& transcript);
    ~HeadlessPlatform() override;

    uint32_t TickCount() override { return options_.tickBase + static_cast<uint32_t>(now_); }
    void PollInput(int maxBlockMs) override;
    std::string ExecutableDir() override { return options_.appDir; }
    void ShowWindow(int w, int h) override;
    void SetCaption(const std::string& text) override;
    std::string Caption() const override { return caption_; }
    void Refresh() override {}
    void MessageBox(const std::string& text, const std::string& caption, MessageIcon icon) override;
    void PlayWav(const std::string& path, int mode) override;
    void TraceEvent(const std::string& event) override;

    // Adds a key event to the script while the game runs (autoplay). atMs is
    // virtual time; an event in the past takes effect at once.
    void ScheduleKey(int64_t atMs, bool down, int keyCode);

    int64_t Now() const { return now_; }
    // Writes the shots whose time has not come yet with the final image.
    void FinishShots();
    void WriteShot(const std::string& file);
    std::ostream& Transcript() { return Line(); }

  protected:
    void TakeEvents(int maxBlockMs) override;
    // A key event due by now has happened, whether or not the game has
    // waited since: keys held from the very start hold up the first wait.
    void BeforeKeyRead() override { TakeDueEvents(); }
    // Moves the clock to t and takes the script's events that have come due
    // meanwhile, as if the game had been busy that long.
    void MoveClockTo(int64_t t);
    void TakeDueEvents();
    void OnPrint(int x, int y, int points, Color c, std::string_view text) override;
    void OnFill(SurfaceId target, int x1, int y1, int x2, int y2, Color c) override;
    void OnOutline(SurfaceId target, int x1, int y1, int x2, int y2, Color c) override;
    void OnLoad(SurfaceId target, const std::string& path, bool ok) override;
    void OnMci(const std::string& command) override;
    void OnMp3(const std::string& call, const std::string& args) override;

  private:
    std::ostream& Line();
    std::string Relative(const std::string& path) const;
    int64_t StopTime() const;

    HeadlessOptions options_;
    std::ostream& out_;
    int64_t now_ = 0;
    size_t nextEvent_ = 0;
    int64_t lastEventAt_ = 0;
    size_t nextShot_ = 0;
    std::string caption_;
};

}  // namespace korv
