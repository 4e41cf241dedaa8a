// Figures for the start-up and the title menu in a real window: process start
// to the first splash frame, resident memory at the title menu, CPU use while
// the menu idles, and the delay from a key event to the cursor's redraw.
// Run it through run_title_figures.sh, which gives it an X server and the
// time it was launched.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/program.h"
#include "measure.h"
#include "platform/sdl/sdl_platform.h"

// Last: Xlib defines macros such as None that clash with the game's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using korv::bench::CpuMs;
using korv::bench::Percentile;
using korv::bench::ResidentKiB;
// The launch time comes from the script on the real-time clock.
constexpr auto NowMs = korv::bench::RealtimeMs;

// Watches every pump of the real platform and drives the measurement from there.
class MeasuredPlatform : public korv::SdlPlatform {
  public:
    explicit MeasuredPlatform(double launchedMs) : launchedMs_(launchedMs) {}

    void Refresh() override {
        const double now = NowMs();
        SdlPlatform::Refresh();
        Presented(now);
    }

    // A pump presents anything new before it sleeps, so the frame is on the
    // screen at the moment the pump begins.
    void PumpEvents(int maxBlockMs) override {
        const bool willPresent = WindowVersion() != seenVersion_;
        const double now = NowMs();
        SdlPlatform::PumpEvents(maxBlockMs);
        if (willPresent) Presented(now);
        Step();
    }

  private:
    enum class Phase { Splash, Title, Idle, Keys, Done };

    void Presented(double now) {
        seenVersion_ = WindowVersion();
        if (firstFrameMs_ < 0 && phase_ == Phase::Splash) firstFrameMs_ = now;
        if (phase_ == Phase::Splash && now - firstFrameMs_ > 2900) {
            phase_ = Phase::Title;
            titleMs_ = now;
        }
        const double pressed = keyDownMs_.load();
        if (phase_ == Phase::Keys && pressed > 0 && now >= pressed) {
            delays_.push_back(now - pressed);
            keyDownMs_ = -1;
        }
    }

    void Step() {
        const double now = NowMs();
        switch (phase_) {
            case Phase::Splash:
                break;
            case Phase::Title:
                if (now - titleMs_ > 1000) {
                    residentKiB_ = ResidentKiB();
                    phase_ = Phase::Idle;
                    idleStartMs_ = now;
                    idleStartCpu_ = CpuMs();
                }
                break;
            case Phase::Idle:
                if (now - idleStartMs_ >= 10000) {
                    idleCpuPercent_ = 100 * (CpuMs() - idleStartCpu_) / (now - idleStartMs_);
                    phase_ = Phase::Keys;
                    typist_ = std::thread([this] { Type(); });
                }
                break;
            case Phase::Keys:
                if (typistDone_) {
                    typist_.join();
                    Report();
                    phase_ = Phase::Done;
                    SDL_Event quit{};
                    quit.type = SDL_QUIT;
                    SDL_PushEvent(&quit);
                }
                break;
            case Phase::Done:
                break;
        }
    }

    // Presses C through the X server, as a keyboard would, at moments that
    // have nothing to do with the game's own rhythm.
    void Type() {
        Display* x = XOpenDisplay(nullptr);
        const KeyCode c = XKeysymToKeycode(x, XK_c);
        std::mt19937 rng(7);
        for (int i = 0; i < kPresses; ++i) {
            std::this_thread::sleep_for(
                std::chrono::microseconds(std::uniform_int_distribution<int>(150000, 260000)(rng)));
            keyDownMs_ = NowMs();
            XTestFakeKeyEvent(x, c, True, CurrentTime);
            XFlush(x);
            while (keyDownMs_.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            XTestFakeKeyEvent(x, c, False, CurrentTime);
            XFlush(x);
        }
        XCloseDisplay(x);
        typistDone_ = true;
    }

    void Report() {
        std::printf("process start to first splash frame: %.1f ms\n", firstFrameMs_ - launchedMs_);
        std::printf("resident memory at the title menu: %.1f MiB\n", residentKiB_ / 1024.0);
        std::printf("CPU use while the title menu idles 10 s: %.2f %% of one core\n",
                    idleCpuPercent_);
        std::printf(
            "key event to cursor redraw (%zu presses): median %.1f ms, p99 %.1f ms, max %.1f ms\n",
            delays_.size(), Percentile(delays_, 0.5), Percentile(delays_, 0.99),
            Percentile(delays_, 1.0));
        std::fflush(stdout);
    }

    double launchedMs_;
    Phase phase_ = Phase::Splash;
    uint64_t seenVersion_ = 0;
    double firstFrameMs_ = -1, titleMs_ = 0, idleStartMs_ = 0, idleStartCpu_ = 0;
    static constexpr int kPresses = 60;
    double idleCpuPercent_ = 0;
    long residentKiB_ = 0;
    std::vector<double> delays_;
    std::atomic<double> keyDownMs_{-1};
    std::atomic<bool> typistDone_{false};
    std::thread typist_;
};

}  // namespace

int main(int argc, char** argv) {
    // The launch time comes in nanoseconds of the real-time clock.
    const double launched = argc > 1 ? std::atof(argv[1]) / 1e6 : NowMs();
    MeasuredPlatform platform(launched);
    return korv::RunProgram(platform);
}
