#include "platform/sdl/sdl_platform.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "files/executable_dir.h"
#include "media/sound_system.h"
#include "platform/errors.h"
#include "platform/sdl/window_scale.h"

namespace korv {

namespace {

// SDL's own housekeeping (audio device changes, signals) still runs this
// often while the X connection stays quiet.
constexpr uint64_t kHousekeepingMs = 50;

// Neither is a game key: they switch between the window and fullscreen.
bool IsFullscreenKey(const SDL_Keysym& key) {
    return key.sym == SDLK_F11 ||
           ((key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) && (key.mod & KMOD_ALT));
}

int KeyCodeOf(SDL_Keycode sym) {
    if (sym >= SDLK_a && sym <= SDLK_z) return 'A' + (sym - SDLK_a);
    if (sym == SDLK_ESCAPE) return kKeyEscape;
    return -1;
}

// The status of a game that lost its display, as Xlib's own ending gives.
constexpr int kExitDisplayLost = 1;

// The platform whose window's X connection Xlib reports lost.
SdlPlatform* displayOwner = nullptr;

volatile sig_atomic_t hangUpPending = 0;

void OnHangUp(int) {
    hangUpPending = 1;
}

// SDL turns SIGTERM and SIGINT into a quit event; a hang-up (the terminal
// that started the game closed, the session ending) would otherwise end the
// game unsaved. A hang-up already ignored (nohup) stays ignored.
void CatchHangUp() {
    struct sigaction before;
    if (sigaction(SIGHUP, nullptr, &before) != 0 || before.sa_handler != SIG_DFL) return;
    struct sigaction catching = {};
    catching.sa_handler = OnHangUp;
    sigemptyset(&catching.sa_mask);
    catching.sa_flags = SA_RESTART;
    sigaction(SIGHUP, &catching, nullptr);
}

// The video drivers whose windows a player sees. SDL's others (dummy,
// offscreen, evdev) draw into memory.
bool ShowsWindows(const char* driver) {
    if (!driver) return false;
    for (const char* seen :
         {"x11", "wayland", "kmsdrm", "kmsdrm_legacy", "rpi", "vivante", "directfb"})
        if (SDL_strcasecmp(driver, seen) == 0) return true;
    return false;
}

}  // namespace

namespace {

int64_t MonotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

timespec NsToTimespec(int64_t ns) {
    return timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

}  // namespace

SdlPlatform::SdlPlatform(std::optional<int> scale)
    : askedScale_(scale ? std::optional<int>(std::clamp(*scale, kMinWindowScale, kMaxWindowScale))
                        : std::nullopt),
      startNs_(MonotonicNs()) {
    // The kernel may otherwise wake a sleeper up to 50 us late to batch timers;
    // a step boundary should be met as closely as the machine allows.
    prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0);
}

SdlPlatform::~SdlPlatform() {
    SetTimeCritical(false);
    Sound().Close();
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
    if (displayOwner == this) displayOwner = nullptr;
}

int SdlPlatform::OnDisplayLost(Display*) {
    if (displayOwner) displayOwner->EndWithoutDisplay();
    _exit(kExitDisplayLost);
}

void SdlPlatform::OnDisplayLostExit(Display*, void* platform) {
    static_cast<SdlPlatform*>(platform)->EndWithoutDisplay();
}

void SdlPlatform::EndWithoutDisplay() {
    // Lost again while ending: whatever could be written has been.
    static bool ending = false;
    if (ending) _exit(kExitDisplayLost);
    ending = true;
    displayLost_ = true;
    // Nothing renders sound while the records are written, and nothing
    // is torn down under the sound thread afterwards: _exit runs no
    // destructors.
    Sound().Close();
    const bool loaded = HasForcedEndHandler();
    const bool saved = RunForcedEndHandler();
    std::fprintf(stderr, "korvanthe: the connection to the display was lost; %s\n",
                 saved    ? "the records are saved"
                 : loaded ? "the records could not be saved"
                          : "nothing was loaded yet");
    std::fflush(stderr);
    _exit(kExitDisplayLost);
}

void SdlPlatform::TakeHangUp() {
    if (!hangUpPending) return;
    hangUpPending = 0;
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

// The game's own millisecond clock, so that a wait can sleep until the very
// moment the counter reaches a value rather than for a rounded duration.
int64_t SdlPlatform::Ticks64() const {
    return (MonotonicNs() - startNs_) / 1000000;
}

uint32_t SdlPlatform::TickCount() {
    return static_cast<uint32_t>(Ticks64());
}

MusicCue SdlPlatform::CueAtTick(uint32_t tick) {
    // The nearest tick of that number to now, as the counter wraps.
    const int64_t now = Ticks64();
    const int64_t ticks = now + static_cast<int32_t>(tick - static_cast<uint32_t>(now));
    return {startNs_ + ticks * 1000000};
}

std::string SdlPlatform::ExecutableDir() {
    return RunningExecutableDir();
}

void SdlPlatform::ShowWindow(int w, int h) {
    if (window_) return;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "korvanthe: cannot open a window: %s\n", SDL_GetError());
        throw GameExit{1};
    }
    CatchHangUp();
    // Without a display SDL falls back to a driver that draws into memory: the
    // game would run unseen, holding the lock that keeps the next start out.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!ShowsWindows(driver)) {
        std::fprintf(stderr,
                     "korvanthe: cannot open a window: SDL's video driver \"%s\" shows nothing "
                     "(is DISPLAY or WAYLAND_DISPLAY set?)\n",
                     driver ? driver : "");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw GameExit{1};
    }
    // Without this SDL presents through an OpenGL renderer, which loads the
    // whole software GL stack (tens of megabytes) to copy a 320x320 picture.
    // SDL's Wayland video has no other way to show a window's pixels, so
    // there the renderer stays.
    if (SDL_strcasecmp(driver, "x11") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A message box takes the keyboard from a fullscreen game; the game must
    // stay on the screen behind it.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // The window opens centred on the first display, and a scale nobody
    // asked for suits that display's usable height (without the desktop's
    // panels).
    constexpr int kDisplay = 0;
    if (askedScale_) {
        scale_ = *askedScale_;
    } else {
        SDL_Rect usable{};
        scale_ = DefaultWindowScale(
            h, SDL_GetDisplayUsableBounds(kDisplay, &usable) == 0 ? usable.h : 0);
    }
    // SDL sizes the drawing area itself, so the frame of any window manager
    // leaves exactly w by h pixels to draw in. Hidden until it has its icon,
    // so that the task bar shows the game's from the start.
    window_ = SDL_CreateWindow(caption_.c_str(), SDL_WINDOWPOS_CENTERED_DISPLAY(kDisplay),
                               SDL_WINDOWPOS_CENTERED_DISPLAY(kDisplay), w * scale_, h * scale_,
                               SDL_WINDOW_HIDDEN);
    if (!window_) {
        std::fprintf(stderr, "korvanthe: cannot open a window: %s\n", SDL_GetError());
        throw GameExit{1};
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
        x11Display_ = info.info.x11.display;
        x11Fd_ = ConnectionNumber(info.info.x11.display);
        // Set after SDL has made its window, so that no handler of SDL's
        // stands in front; the exit handler belongs to this one connection
        // and still ends the game this way should another library set the
        // process-wide handler again.
        displayOwner = this;
        XSetIOErrorHandler(OnDisplayLost);
        XSetIOErrorExitHandler(info.info.x11.display, OnDisplayLostExit, this);
    }
    SetWindowIcon();
    SDL_ShowWindow(window_);
    Sound().Open(SoundFontLoading::Early);
    Present();
}

void SdlPlatform::SetWindowIcon() {
    namespace fs = std::filesystem;
    using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;
    const fs::path folder = fs::path(AppFolderFor(ExecutableDir())) / "data" / "icon";
    std::vector<SurfacePtr> icons;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().extension() != ".png") continue;
        const SurfacePtr loaded(IMG_Load(entry.path().c_str()), SDL_FreeSurface);
        if (!loaded) continue;
        SurfacePtr argb(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ARGB8888, 0),
                        SDL_FreeSurface);
        if (argb) icons.push_back(std::move(argb));
    }
    if (icons.empty()) {
        // The game plays all the same, under the desktop's default icon.
        std::fprintf(stderr, "korvanthe: the window has no icon of its own: no picture in %s\n",
                     folder.c_str());
        return;
    }
    std::sort(icons.begin(), icons.end(),
              [](const SurfacePtr& a, const SurfacePtr& b) { return a->w < b->w; });
    // SDL sets one picture: the largest up to 64 pixels, which a task bar
    // makes smaller and a window switcher shows about as it is.
    const auto chosen = std::find_if(icons.rbegin(), icons.rend(),
                                     [](const SurfacePtr& icon) { return icon->w <= 64; });
    SDL_SetWindowIcon(window_, (chosen != icons.rend() ? *chosen : icons.front()).get());

    // X11 takes every size at once, so that a 16-pixel task bar shows the
    // icon drawn for 16 pixels rather than a larger one made smaller.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return;
    std::vector<unsigned long> property;  // format 32 travels in longs
    for (const SurfacePtr& icon : icons) {
        property.push_back(static_cast<unsigned long>(icon->w));
        property.push_back(static_cast<unsigned long>(icon->h));
        for (int y = 0; y < icon->h; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(
                static_cast<const uint8_t*>(icon->pixels) + y * icon->pitch);
            property.insert(property.end(), row, row + icon->w);
        }
    }
    Display* display = info.info.x11.display;
    XChangeProperty(display, info.info.x11.window, XInternAtom(display, "_NET_WM_ICON", False),
                    XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(property.data()),
                    static_cast<int>(property.size()));
    XFlush(display);
}

void SdlPlatform::SetCaption(const std::string& text) {
    caption_ = text;
    if (window_) SDL_SetWindowTitle(window_, caption_.c_str());
}

void SdlPlatform::ShowImage(SDL_Window* window, const Surface& image, int factor, bool whole) {
    SDL_Surface* target = SDL_GetWindowSurface(window);
    if (!target) return;
    const int w = image.width() * factor, h = image.height() * factor;
    // Centred: in fullscreen the screen is larger than the picture. A window
    // smaller than the picture shows its top-left part.
    const int x = std::max(0, (target->w - w) / 2), y = std::max(0, (target->h - h) / 2);
    const SDL_Rect shown{x, y, std::min(w, target->w - x), std::min(h, target->h - y)};
    if (whole && (shown.w < target->w || shown.h < target->h))
        SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    const uint32_t* pixels = image.pixels().data();
    bool drawn = false;
    if (factor > 1) {
        // The usual case: the window's own pixels take the picture directly.
        if (target->format->format == SDL_PIXELFORMAT_RGB888 && !SDL_MUSTLOCK(target) &&
            shown.w == w && shown.h == h) {
            const size_t pitch = static_cast<size_t>(target->pitch) / 4;
            EnlargeInto(image, factor, static_cast<uint32_t*>(target->pixels) + y * pitch + x,
                        pitch);
            drawn = true;
        } else {
            enlarged_.resize(static_cast<size_t>(w) * h);
            EnlargeInto(image, factor, enlarged_.data(), w);
            pixels = enlarged_.data();
        }
    }
    if (!drawn) {
        SDL_Surface* view = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), w, h,
                                                               32, w * 4, SDL_PIXELFORMAT_RGB888);
        if (!view) return;
        SDL_Rect at{x, y, w, h};
        SDL_BlitSurface(view, nullptr, target, &at);
        SDL_FreeSurface(view);
    }
    // Only what changed goes to the window system: in fullscreen the black
    // around the picture stays where it is.
    if (whole)
        SDL_UpdateWindowSurface(window);
    else
        SDL_UpdateWindowSurfaceRects(window, &shown, 1);
}

void SdlPlatform::Present() {
    if (!window_) return;
    ShowImage(window_, surface(SurfaceId::Window), PictureScale(), exposed_);
    presentedVersion_ = WindowVersion();
    exposed_ = false;
}

bool SdlPlatform::Fullscreen() const {
    return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN);
}

int SdlPlatform::PictureScale() const {
    if (!Fullscreen()) return scale_;
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    const Surface& picture = surface(SurfaceId::Window);
    return FittingScale(picture.width(), picture.height(), w, h);
}

void SdlPlatform::SetFullscreen(bool on) {
    if (!window_ || on == Fullscreen()) return;
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        std::fprintf(stderr, "korvanthe: cannot switch %s fullscreen: %s\n", on ? "to" : "from",
                     SDL_GetError());
        return;
    }
    // Nothing on the game's picture is for the mouse.
    SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
    exposed_ = true;
}

void SdlPlatform::SetTimeCritical(bool on) {
    if (on == timeCritical_) return;
    const auto thread = static_cast<id_t>(gettid());
    if (!on) {
        // Back to what the thread had: a lower priority, which needs no
        // one's leave.
        setpriority(PRIO_PROCESS, thread, niceBefore_);
        timeCritical_ = false;
        return;
    }
    errno = 0;
    niceBefore_ = getpriority(PRIO_PROCESS, thread);
    if (errno != 0) return;
    // Only the nice value is put back afterwards, so the thread must not be
    // moved to a realtime policy, which the environment could ask SDL for
    // (and which on this machine made keys later, not sooner).
    SDL_SetHintWithPriority(SDL_HINT_THREAD_PRIORITY_POLICY, "other", SDL_HINT_OVERRIDE);
    SDL_SetHintWithPriority(SDL_HINT_THREAD_FORCE_REALTIME_TIME_CRITICAL, "0", SDL_HINT_OVERRIDE);
    if (SDL_SetThreadPriority(SDL_THREAD_PRIORITY_TIME_CRITICAL) != 0) {
        // Said once: the stage plays all the same, only less surely on time
        // on a busy machine.
        static bool said = false;
        if (!said)
            std::fprintf(stderr, "korvanthe: the stage runs at normal priority (%s)\n",
                         SDL_GetError());
        said = true;
        return;
    }
    timeCritical_ = true;
}

void SdlPlatform::Refresh() {
    Present();
}

void SdlPlatform::TakeEvent(const SDL_Event& e) {
    // A message box's window may have gone by the time its last events
    // arrive: they are not the game's. A key let go anywhere still counts.
    const Uint32 gameId = SDL_GetWindowID(window_);
    if ((e.type == SDL_WINDOWEVENT && e.window.windowID != gameId) ||
        (e.type == SDL_KEYDOWN && e.key.windowID != 0 && e.key.windowID != gameId))
        return;
    switch (e.type) {
        case SDL_QUIT:
            RequestClose();
            break;
        case SDL_KEYDOWN:
            if (IsFullscreenKey(e.key.keysym)) {
                if (!e.key.repeat) SetFullscreen(!Fullscreen());
            } else if (!e.key.repeat) {
                KeyPressed(KeyCodeOf(e.key.keysym.sym));
            }
            break;
        case SDL_KEYUP:
            KeyReleased(KeyCodeOf(e.key.keysym.sym));
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    RequestClose();
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    ReleaseAllKeys();
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    // The window manager may also end fullscreen by itself.
                    SDL_ShowCursor(Fullscreen() ? SDL_DISABLE : SDL_ENABLE);
                    exposed_ = true;
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_RESTORED:
                    exposed_ = true;
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
}

void SdlPlatform::PollInput(int maxBlockMs) {
    if (!window_) return;
    // The wait ends when the tick counter reaches its present value plus
    // maxBlockMs: at the start of that millisecond, not a rounded millisecond
    // or more after the call.
    const int64_t deadlineNs = startNs_ + (Ticks64() + maxBlockMs) * 1000000;
    if (x11Fd_ >= 0) {
        // Sleeping on the X connection itself makes each wait one ppoll() that
        // ends at its deadline, or at once on a key press or window event.
        // SDL's full event pump runs only when the window system has
        // something to say, so an idle screen costs next to no CPU.
        bool pump = maxBlockMs <= 0;
        if (!pump) {
            if (hangUpPending || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) ||
                XEventsQueued(static_cast<Display*>(x11Display_), QueuedAlready) > 0) {
                pump = true;
            } else {
                pollfd fd{x11Fd_, POLLIN, 0};
                const timespec timeout =
                    NsToTimespec(std::max<int64_t>(0, deadlineNs - MonotonicNs()));
                pump = ppoll(&fd, 1, &timeout, nullptr) != 0;
            }
        }
        const int64_t now = Ticks64();
        if (pump || now - lastPumpMs_ >= static_cast<int64_t>(kHousekeepingMs)) {
            SDL_PumpEvents();
            lastPumpMs_ = now;
        }
        TakeHangUp();
        TakeQueuedEvents();
        return;
    }
    // Without an X connection to sleep on (SDL's dummy or another video
    // driver), sleep to the deadline and take whatever came meanwhile.
    SDL_PumpEvents();
    if (maxBlockMs > 0 && !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
        const timespec until = NsToTimespec(deadlineNs);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
        }
        SDL_PumpEvents();
    }
    TakeHangUp();
    TakeQueuedEvents();
}

void SdlPlatform::TakeQueuedEvents() {
    // PeepEvents takes what is queued without pumping again.
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) TakeEvent(e);
}

void SdlPlatform::TakeEvents(int maxBlockMs) {
    // Show what was drawn before sleeping, not after: the screen must not lag
    // behind the game by the length of a wait.
    if (presentedVersion_ != WindowVersion()) Present();
    PollInput(maxBlockMs);
    if (exposed_ || presentedVersion_ != WindowVersion()) Present();
}

}  // namespace korv
