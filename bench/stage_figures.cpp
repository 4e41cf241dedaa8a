// A real-time stage in a real window on the real clock: CPU use, how late
// each step's processing starts against its schedule, and the delay from a key
// event to its judgement. Run it through run_stage_figures.sh, which gives it
// an X server of its own.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/program.h"
#include "game/game.h"
#include "measure.h"
#include "platform/sdl_platform.h"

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
    // A judgement's trace line arrives the moment JudgeInput has judged.
    void TraceEvent(const std::string& event) override {
        if (event.rfind("judge ", 0) != 0) return;
        const double pressed = keyDownMs_.exchange(-1);
        if (pressed > 0) delays_.push_back(MonoMs() - pressed);
    }

    // The real-time clock of the ticks: a tick value T began at epoch + T.
    void FindTickEpoch() {
        epoch_ = 1e300;
        for (int i = 0; i < 20000; ++i)
            epoch_ = std::min(epoch_, MonoMs() - static_cast<double>(TickCount()));
    }

    void StepBegan(const korv::Game& g) {
        if (g.play.Step == 0) {
            FindTickEpoch();
            cpuStart_ = CpuMs();
            wallStart_ = MonoMs();
            typist_ = std::thread([this] { Type(); });
            return;
        }
        const double scheduled = epoch_ + static_cast<uint32_t>(g.play.StepStart);
        lateness_.push_back(MonoMs() - scheduled);
        if (g.play.Step == g.chart.StepCount) {
            cpuPercent_ = 100 * (CpuMs() - cpuStart_) / (MonoMs() - wallStart_);
            stop_ = true;
        }
    }

    void Report() {
        stop_ = true;
        if (typist_.joinable()) typist_.join();
        std::printf("stage: %zu steps at 200 BPM (75 ms each)\n", lateness_.size());
        std::printf("CPU use during play: %.2f %% of one core\n", cpuPercent_);
        std::printf("step processing lateness: median %.3f ms, p99 %.3f ms, max %.3f ms\n",
                    Percentile(lateness_, 0.5), Percentile(lateness_, 0.99),
                    Percentile(lateness_, 1.0));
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

    double epoch_ = 0, cpuStart_ = 0, wallStart_ = 0, cpuPercent_ = 0;
    std::vector<double> lateness_, delays_;
    std::atomic<double> keyDownMs_{-1};
    std::atomic<bool> stop_{false};
    std::thread typist_;
};

}  // namespace

int main(int argc, char** argv) {
    MeasuredPlatform platform;
    korv::ProgramOptions options;
    options.stage = korv::SingleStage{argc > 1 ? argv[1] : "stage.txt", 14, true};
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
