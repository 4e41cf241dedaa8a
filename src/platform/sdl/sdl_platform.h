// The real window: SDL2 video for the window and the keyboard, SDL2_mixer for
// sound. The drawing itself happens on the shared software surfaces; this
// class only presents the window's image and feeds events in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

struct SDL_Window;
union SDL_Event;
struct _XDisplay;  // Xlib's Display

namespace korv {

class SdlPlatform : public Platform {
  public:
    // scale (1 to kMaxWindowScale) enlarges what the window and its message
    // boxes show, each pixel a scale by scale square. Without one the window
    // takes DefaultWindowScale of the display it opens on.
    explicit SdlPlatform(std::optional<int> scale = std::nullopt);
    ~SdlPlatform() override;

    uint32_t TickCount() override;
    // The moment the tick counter reached tick, on the clock it counts on.
    MusicCue CueAtTick(uint32_t tick) override;
    void PollInput(int maxBlockMs) override;
    std::string ExecutableDir() override;
    void ShowWindow(int w, int h) override;
    void SetCaption(const std::string& text) override;
    std::string Caption() const override { return caption_; }
    void Refresh() override;
    // Draws the box itself (gfx/message_box.h) in a small modal window,
    // centred on the game's, until Enter, Space, Escape, a click on OK or on
    // its close box. The game's window is repainted meanwhile; a close
    // request or a quit signal closes the box and is answered at the next
    // pump. Every message also goes to standard error.
    void MessageBox(const std::string& text, const std::string& caption, MessageIcon icon) override;
    // SDL's time-critical thread priority: the right to raise it where the
    // process has it, else the desktop's realtime service (rtkit). Off puts
    // back the priority the thread had.
    void SetTimeCritical(bool on) override;

  protected:
    void TakeEvents(int maxBlockMs) override;

    // F11 and Alt+Enter switch between the window and the desktop's
    // fullscreen, where the picture is enlarged by the largest whole factor
    // that fits, centred on black, and the mouse pointer is hidden.
    void SetFullscreen(bool on);
    bool Fullscreen() const;
    // How many times the game's picture is enlarged on the screen now.
    int PictureScale() const;

  private:
    // The X server is gone (a logout, a crashed compositor): Xlib's own
    // handler would exit() with the sound still rendering and static
    // destructors running under it. This stops the sound, lets the game write
    // what lasts without a display, says so in one line and ends with status
    // 1 at once. Never returns.
    [[noreturn]] void EndWithoutDisplay();
    static int OnDisplayLost(::_XDisplay* display);
    static void OnDisplayLostExit(::_XDisplay* display, void* platform);
    // A hang-up signal that came since the last look becomes a quit event,
    // as SDL makes of a termination or an interrupt.
    void TakeHangUp();

    int64_t Ticks64() const;
    void TakeEvent(const SDL_Event& e);
    // Takes every event already queued, without asking the system for more.
    void TakeQueuedEvents();
    void Present();
    // Draws image on window's surface, enlarged by factor and centred, and
    // shows it. whole also clears around the picture and shows the whole
    // window (after a change of size or an exposure); otherwise only the
    // picture's rectangle goes to the screen.
    void ShowImage(SDL_Window* window, const Surface& image, int factor, bool whole);
    // The game's icon (data/icon/*.png, every size found) on the window,
    // for the task bar and the window switcher.
    void SetWindowIcon();

    const std::optional<int> askedScale_;
    int scale_ = 1;
    std::vector<uint32_t> enlarged_;  // for a window surface in another pixel format
    bool timeCritical_ = false;
    int niceBefore_ = 0;
    SDL_Window* window_ = nullptr;
    std::string caption_;
    // The whole window must be drawn again: it was exposed, resized, or
    // has never been drawn.
    bool exposed_ = true;
    bool displayLost_ = false;  // message boxes then go to standard error alone
    uint64_t presentedVersion_ = 0;
    void* x11Display_ = nullptr;  // the window's X connection, when SDL runs on X11
    int x11Fd_ = -1;
    int64_t lastPumpMs_ = 0;
    int64_t startNs_;
};

}  // namespace korv
