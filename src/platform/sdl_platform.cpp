/*
 * Runs the game's platform on SDL2: one window, SDL key events turned into the game's key codes,
 * and the in-memory Window surface copied to the real window when asked. PollInput drains SDL's
 * queue through TakeEvent, which only records presses, releases, focus loss, exposure and close
 * requests. PumpEvents then repaints when the window was exposed or the Window surface's version
 * has moved since the last Present, and runs the close handler once per request. ShowWindow has to
 * come first, since PollInput and Present do nothing while there is no window.
 */
#include "platform/sdl_platform.h"

#include <SDL.h>

#include <cstdio>

#include "platform/errors.h"
#include "platform/executable_dir.h"

namespace korv {

namespace {

// Letters map to their upper-case ASCII codes: SDLK_c, two past SDLK_a, gives 'C'. Escape maps to
// kKeyEscape, and every other key maps to -1, which KeyPressed and KeyReleased receive unchanged.
int KeyCodeOf(SDL_Keycode sym) {
    if (sym >= SDLK_a && sym <= SDLK_z) return 'A' + (sym - SDLK_a);
    if (sym == SDLK_ESCAPE) return kKeyEscape;
    return -1;
}

// Carriage returns in a message become newlines, both for SDL's message box and for the stderr
// fallback.
std::string WithLineBreaks(std::string text) {
    for (char& c : text)
        if (c == '\r') c = '\n';
    return text;
}

}  // namespace

SdlPlatform::SdlPlatform() = default;

// Audio and the window are released before SDL_Quit shuts the library down.
SdlPlatform::~SdlPlatform() {
    ShutdownAudio();
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

// The 64-bit count is cut to 32 bits, so readings wrap modulo 2^32 and are meant to be compared by
// their difference.
uint32_t SdlPlatform::TickCount() { return static_cast<uint32_t>(SDL_GetTicks64()); }

std::string SdlPlatform::ExecutableDir() { return RunningExecutableDir(); }

void SdlPlatform::ShowWindow(int w, int h) {
    // A second call keeps the first window and its size.
    if (window_) return;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "korvanthe: cannot open a window: %s\n", SDL_GetError());
        // Both failures leave the game through GameExit with code 1.
        throw GameExit{1};
    }
    // SDL sizes the drawing area itself, so the frame of any window manager
    // leaves exactly w by h pixels to draw in.
    window_ = SDL_CreateWindow(caption_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w,
                               h, SDL_WINDOW_SHOWN);
    if (!window_) {
        std::fprintf(stderr, "korvanthe: cannot open a window: %s\n", SDL_GetError());
        throw GameExit{1};
    }
    // Audio starts only once a window exists, and the first Present shows whatever the Window
    // surface already holds.
    InitAudio();
    Present();
}

void SdlPlatform::SetCaption(const std::string& text) {
    caption_ = text;
    if (window_) SDL_SetWindowTitle(window_, caption_.c_str());
}

void SdlPlatform::Present() {
    if (!window_) return;
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (!target) return;
    const Surface& image = surface(SurfaceId::Window);
    // The view wraps the Window surface's own pixels as 32-bit RGB888 with a pitch of width * 4
    // bytes, and is freed right after the blit.
    SDL_Surface* view = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(image.pixels().data()), image.width(), image.height(), 32,
        image.width() * 4, SDL_PIXELFORMAT_RGB888);
    if (view) {
        SDL_BlitSurface(view, nullptr, target, nullptr);
        SDL_FreeSurface(view);
        SDL_UpdateWindowSurface(window_);
    }
    // The version is recorded even when the view could not be made, so PumpEvents does not retry
    // the same image until something changes.
    presentedVersion_ = WindowVersion();
    exposed_ = false;
}

void SdlPlatform::Refresh() { Present(); }

void SdlPlatform::TakeEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            closeRequested_ = true;
            break;
        case SDL_KEYDOWN:
            // Auto-repeats are dropped, so a held key gives one press.
            if (!e.key.repeat) KeyPressed(KeyCodeOf(e.key.keysym.sym));
            break;
        case SDL_KEYUP:
            KeyReleased(KeyCodeOf(e.key.keysym.sym));
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: closeRequested_ = true; break;
                // Releasing every key on focus loss keeps a key let go in another window from
                // staying down.
                case SDL_WINDOWEVENT_FOCUS_LOST: ReleaseAllKeys(); break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                // These only mark the window; the repaint waits for PumpEvents.
                case SDL_WINDOWEVENT_RESTORED: exposed_ = true; break;
                default: break;
            }
            break;
        default:
            break;
    }
}

// With maxBlockMs at 0 or below nothing blocks: only the events already queued are taken.
void SdlPlatform::PollInput(int maxBlockMs) {
    if (!window_) return;
    SDL_Event e;
    // Sleep in the window system until an event comes or the time is up, so a
    // key press wakes the game at once and an idle screen costs no CPU.
    if (maxBlockMs > 0 && SDL_WaitEventTimeout(&e, maxBlockMs)) TakeEvent(e);
    while (SDL_PollEvent(&e)) TakeEvent(e);
}

void SdlPlatform::PumpEvents(int maxBlockMs) {
    PollInput(maxBlockMs);
    if (exposed_ || presentedVersion_ != WindowVersion()) Present();
    if (closeRequested_) {
        // The flag is cleared before the handler runs, so a close that arrives during the handler
        // is kept for a later pump.
        closeRequested_ = false;
        RunCloseHandler();
    }
}

void SdlPlatform::MessageBox(const std::string& text, const std::string& caption,
                             MessageIcon icon) {
    // Error and Exclamation choose SDL's error and warning boxes; any other icon gets the
    // information box.
    Uint32 flags = icon == MessageIcon::Error         ? SDL_MESSAGEBOX_ERROR
                   : icon == MessageIcon::Exclamation ? SDL_MESSAGEBOX_WARNING
                                                      : SDL_MESSAGEBOX_INFORMATION;
    // When SDL cannot show the box, the caption and the text go to stderr instead.
    if (SDL_ShowSimpleMessageBox(flags, caption.c_str(), WithLineBreaks(text).c_str(), window_) != 0)
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), WithLineBreaks(text).c_str());
}

}  // namespace korv
