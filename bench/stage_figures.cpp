// A real-time stage in a real window on the real clock: CPU use, how late
// each step is seen and then drawn and shown against its schedule, how long
// showing a frame takes, and the delay from a key event to its judgement.
// Run it through run_stage_figures.sh, which gives it an X server of its own.
//
//   korv_stage_figures [--normal-priority | --realtime] [--scale N] [--fullscreen] [CHART]
//
// --normal-priority keeps the stage at the priority it started with, as the
// game ran before its steps asked to be time-critical. --realtime puts the
// stage's thread alone under SCHED_RR instead, as a desktop's realtime
// service would on request (it needs the right to it here). --scale shows
// the window enlarged, as the game's option does; --fullscreen plays on the
// desktop's fullscreen, as F11 does (it needs a window manager).
#include <SDL.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/program.h"
#include "game/game.h"
#include "measure.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/window_scale.h"

// Last: Xlib defines macros such as None that clash with the game's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using korv::bench::CpuMs;
using korv::bench::Percentile;
constexpr auto MonoMs = korv::bench::MonotonicMs;

class MeasuredPlatform : public korv::SdlPlatform {
  public:
    enum class Priority { Normal, TimeCritical, Realtime };
    MeasuredPlatform(Priority priority, int scale, bool fullscreen)
        : korv::SdlPlatform(scale), priority_(priority), fullscreen_(fullscreen) {}

    // The stage starts on the screen it is measured on: the window manager
    // takes a moment to give a window the whole screen.
    void ShowWindow(int w, int h) override {
        korv::SdlPlatform::ShowWindow(w, h);
        if (!fullscreen_) return;
        SetFullscreen(true);
        SDL_Rect screen{};
        SDL_GetDisplayBounds(0, &screen);
        const int wanted = korv::FittingScale(w, h, screen.w, screen.h);
        for (int i = 0; i < 200 && PictureScale() != wanted; ++i) PumpEvents(10);
        if (PictureScale() != wanted)
            std::fprintf(stderr, "korv_stage_figures: the window did not go fullscreen\n");
    }

    void SetTimeCritical(bool on) override {
        if (priority_ == Priority::TimeCritical) korv::SdlPlatform::SetTimeCritical(on);
        if (priority_ != Priority::Realtime) return;
        sched_param param{};
        param.sched_priority = on ? 10 : 0;
        if (sched_setscheduler(0, on ? SCHED_RR : SCHED_OTHER, &param) != 0)
            std::perror("korv_stage_figures: SCHED_RR");
    }

    // The first reading at or past the next step's scheduled tick: when the
    // loop saw that the step was due.
    uint32_t TickCount() override {
        const uint32_t now = korv::SdlPlatform::TickCount();
        if (!nextStepSeen_ && static_cast<int32_t>(now - nextStepTick_) >= 0)
            nextStepSeen_ = true, nextStepSeenMs_ = MonoMs();
        return now;
    }

    // A frame goes to the X server and waits for it to take the picture.
    void Refresh() override {
        const double start = MonoMs();
        korv::SdlPlatform::Refresh();
        if (measuring_) showing_.push_back(MonoMs() - start);
    }

    // A judgement's trace line arrives the moment JudgeInput has judged.
    void TraceEvent(const std::string& event) override {
        if (event.rfind("judge ", 0) != 0) return;
        const double pressed = keyDownMs_.exchange(-1);
        if (pressed > 0) delays_.push_back(MonoMs() - pressed);
    }

    // The real-time clock of the ticks: a tick value T began at epoch + T.
    void FindTickEpoch() {
        // Readings over a few milliseconds meet a tick's very beginning.
        epoch_ = 1e300;
        for (const double until = MonoMs() + 3; MonoMs() < until;)
            epoch_ =
                std::min(epoch_, MonoMs() - static_cast<double>(korv::SdlPlatform::TickCount()));
    }

    void StepBegan(const korv::Game& g) {
        nextStepTick_ = static_cast<uint32_t>(g.play.StepStart + g.play.StepMs);
        nextStepSeen_ = false;
        if (g.play.Step == 0) {
            FindTickEpoch();
            cpuStart_ = CpuMs();
            wallStart_ = MonoMs();
            typist_ = std::thread([this] { Type(); });
            measuring_ = true;
            return;
        }
        if (g.play.Step == 1) {
            // What the stage got: the scheduling policy and nice value of its thread.
            policy_ = sched_getscheduler(0);
            nice_ = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        }
        const double scheduled = epoch_ + static_cast<uint32_t>(g.play.StepStart);
        lateness_.push_back(MonoMs() - scheduled);
        seen_.push_back(nextStepSeenMs_ - scheduled);
        if (g.play.Step == g.chart.StepCount) {
            cpuPercent_ = 100 * (CpuMs() - cpuStart_) / (MonoMs() - wallStart_);
            stop_ = true;
            measuring_ = false;
        }
    }

    void Report() {
        stop_ = true;
        if (typist_.joinable()) typist_.join();
        std::printf("stage: %zu steps at 200 BPM (75 ms each); its thread %s, nice %d\n",
                    lateness_.size(), policy_ == SCHED_OTHER ? "SCHED_OTHER" : "realtime", nice_);
        std::printf("shown %s, the picture enlarged %d times\n",
                    Fullscreen() ? "fullscreen" : "in a window", PictureScale());
        std::printf("CPU use during play: %.2f %% of one core\n", cpuPercent_);
        auto figures = [](const char* what, const std::vector<double>& v) {
            std::printf("%s: median %.3f ms, p99 %.3f ms, max %.3f ms\n", what, Percentile(v, 0.5),
                        Percentile(v, 0.99), Percentile(v, 1.0));
        };
        figures("step seen, lateness", seen_);
        figures("step drawn and shown, lateness", lateness_);
        figures("showing a frame (X server round trip included)", showing_);
        std::printf(
            "key event to judgement (%zu presses): median %.3f ms, p99 %.3f ms, max %.3f ms\n",
            delays_.size(), Percentile(delays_, 0.5), Percentile(delays_, 0.99),
            Percentile(delays_, 1.0));
    }

  private:
    // Presses Z through the X server, as a keyboard would, at moments
    // unrelated to the steps; every step holds a Z note, so every press is
    // judged.
    void Type() {
        Display* x = XOpenDisplay(nullptr);
        if (!x) return;
        const KeyCode z = XKeysymToKeycode(x, XK_z);
        std::mt19937 rng(11);
        while (!stop_) {
            std::this_thread::sleep_for(
                std::chrono::microseconds(std::uniform_int_distribution<int>(120000, 260000)(rng)));
            if (stop_) break;
            keyDownMs_ = MonoMs();
            XTestFakeKeyEvent(x, z, True, CurrentTime);
            XFlush(x);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            XTestFakeKeyEvent(x, z, False, CurrentTime);
            XFlush(x);
        }
        XCloseDisplay(x);
    }

    const Priority priority_;
    const bool fullscreen_;
    int policy_ = -1, nice_ = 0;
    double epoch_ = 0, cpuStart_ = 0, wallStart_ = 0, cpuPercent_ = 0;
    std::vector<double> lateness_, seen_, showing_, delays_;
    uint32_t nextStepTick_ = 0;
    bool nextStepSeen_ = true;
    double nextStepSeenMs_ = 0;
    bool measuring_ = false;
    std::atomic<double> keyDownMs_{-1};
    std::atomic<bool> stop_{false};
    std::thread typist_;
};

}  // namespace

int main(int argc, char** argv) {
    auto priority = MeasuredPlatform::Priority::TimeCritical;
    std::string chart = "stage.txt";
    int scale = 1;
    bool fullscreen = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--scale" && i + 1 < argc)
            scale = std::atoi(argv[++i]);
        else if (arg == "--fullscreen")
            fullscreen = true;
        else if (arg == "--normal-priority")
            priority = MeasuredPlatform::Priority::Normal;
        else if (arg == "--realtime")
            priority = MeasuredPlatform::Priority::Realtime;
        else
            chart = arg;
    }
    MeasuredPlatform platform(priority, scale, fullscreen);
    korv::ProgramOptions options;
    options.stage = korv::SingleStage{chart, 14, true};
    options.prepare = [&platform](korv::Game& g) {
        g.onStepBegin = [&platform](korv::Game& game) {
            platform.StepBegan(game);
            // Most notes go unhit here; a full gauge keeps the stage running its course.
            game.play.Gauge = 100;
            // Leave at the end of the chart instead of waiting on the result screen.
            if (game.play.Step == game.chart.StepCount) game.play.AbortState = korv::kAbortQuit;
        };
    };
    const int code = korv::RunProgram(platform, options);
    platform.Report();
    return code;
}
