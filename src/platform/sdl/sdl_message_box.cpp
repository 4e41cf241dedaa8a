// The real window's message boxes. SDL's own box draws with the window
// system's core fonts, in which Japanese text shows as garbage; this one is
// drawn by the game (gfx/message_box.h) and shown in a small window of its
// own, modal for the game's window and centred on it.
#include <SDL.h>

#include <cstdio>

#include "platform/sdl/sdl_platform.h"

namespace korv {

namespace {

// The longest the box's loop sleeps between looks at SDL's housekeeping
// (signals arrive as a quit event only when events are pumped).
constexpr int kBoxSliceMs = 50;

std::string WithLineBreaks(std::string text) {
    for (char& c : text)
        if (c == '\r') c = '\n';
    return text;
}

// The box as drawn, and how many times the window enlarges it: the mouse
// points at window pixels, the box's parts are placed in picture pixels.
struct ShownBox {
    const MessageBoxPicture& picture;
    int scale;
    bool Hits(const BoxRect& part, int x, int y) const {
        return x >= 0 && y >= 0 && part.Contains(x / scale, y / scale);
    }
};

// The box has no frame of the window system's: its own caption bar moves it.
SDL_HitTestResult DragByCaption(SDL_Window*, const SDL_Point* at, void* data) {
    const auto* box = static_cast<const ShownBox*>(data);
    return box->Hits(box->picture.captionBar, at->x, at->y) ? SDL_HITTEST_DRAGGABLE
                                                            : SDL_HITTEST_NORMAL;
}

// Alt+Enter is the game window's fullscreen key, no answer.
bool EndsTheBox(const SDL_Keysym& key) {
    if (key.mod & KMOD_ALT) return false;
    return key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER || key.sym == SDLK_SPACE ||
           key.sym == SDLK_ESCAPE;
}

}  // namespace

void SdlPlatform::MessageBox(const std::string& text, const std::string& caption,
                             MessageIcon icon) {
    // Every message is kept where a log can read it, whether or not a box
    // can be shown.
    std::fprintf(stderr, "korvanthe: %s: %s\n", caption.c_str(), WithLineBreaks(text).c_str());
    std::fflush(stderr);
    if (!window_ || displayLost_) return;

    // What came before the box belongs to the game: a key pressed before it
    // opened must not close it.
    SDL_PumpEvents();
    TakeQueuedEvents();
    Present();

    const MessageBoxPicture normal = DrawMessageBox(Text(), caption, text, icon);
    const MessageBoxPicture pressed = DrawMessageBox(Text(), caption, text, icon, true);
    // The box is enlarged as the game's picture is, in fullscreen too, and
    // the mouse that answers it is shown meanwhile.
    const int scale = PictureScale();
    const ShownBox shown{normal, scale};
    const int w = normal.image.width() * scale, h = normal.image.height() * scale;
    const int cursorBefore = SDL_ShowCursor(SDL_QUERY);
    SDL_ShowCursor(SDL_ENABLE);
    int gx = 0, gy = 0, gw = 0, gh = 0;
    SDL_GetWindowPosition(window_, &gx, &gy);
    SDL_GetWindowSize(window_, &gw, &gh);
    SDL_Window* box =
        SDL_CreateWindow(caption.c_str(), gx + (gw - w) / 2, gy + (gh - h) / 2, w, h,
                         SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_HIDDEN);
    if (!box) {
        std::fprintf(stderr, "korvanthe: cannot show the message box: %s\n", SDL_GetError());
        SDL_ShowCursor(cursorBefore);
        return;
    }
    SDL_SetWindowModalFor(box, window_);
    SDL_SetWindowHitTest(box, DragByCaption, const_cast<ShownBox*>(&shown));
    SDL_ShowWindow(box);
    SDL_RaiseWindow(box);
    ShowImage(box, normal.image, scale, true);

    const Uint32 boxId = SDL_GetWindowID(box);
    bool okHeld = false, closeHeld = false, done = false;
    while (!done) {
        TakeHangUp();
        SDL_Event e;
        if (!SDL_WaitEventTimeout(&e, kBoxSliceMs)) continue;
        switch (e.type) {
            case SDL_QUIT:
                // A signal or the session ending: the box goes, and the game's
                // close handler answers at its next pump.
                RequestClose();
                done = true;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.windowID != boxId) {
                    // The game's window keeps its repaint and its close button.
                    TakeEvent(e);
                    if (e.window.event == SDL_WINDOWEVENT_CLOSE) done = true;
                    if (exposed_) Present();
                    break;
                }
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) done = true;
                // Without a window manager nobody hands the box the keyboard.
                if (e.window.event == SDL_WINDOWEVENT_SHOWN) SDL_SetWindowInputFocus(box);
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED)
                    ShowImage(box, okHeld ? pressed.image : normal.image, scale, true);
                break;
            case SDL_KEYDOWN:
                // A key held from before must be pressed anew.
                if (!e.key.repeat && EndsTheBox(e.key.keysym)) done = true;
                break;
            case SDL_KEYUP:
                // A game key let go meanwhile is up when the game looks again.
                TakeEvent(e);
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.windowID != boxId || e.button.button != SDL_BUTTON_LEFT) break;
                okHeld = shown.Hits(normal.okButton, e.button.x, e.button.y);
                closeHeld = shown.Hits(normal.closeButton, e.button.x, e.button.y);
                if (okHeld) ShowImage(box, pressed.image, scale, true);
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button != SDL_BUTTON_LEFT) break;
                // A press counts where the button is let go on what it went down on.
                if (e.button.windowID == boxId &&
                    ((okHeld && shown.Hits(normal.okButton, e.button.x, e.button.y)) ||
                     (closeHeld && shown.Hits(normal.closeButton, e.button.x, e.button.y))))
                    done = true;
                if (okHeld && !done) ShowImage(box, normal.image, scale, true);
                okHeld = closeHeld = false;
                break;
            default:
                break;
        }
    }
    SDL_DestroyWindow(box);
    SDL_ShowCursor(cursorBefore);
    SDL_RaiseWindow(window_);
    SDL_SetWindowInputFocus(window_);
    Present();
}

}  // namespace korv
