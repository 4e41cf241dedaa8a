// The one interface through which the game reaches the machine: the clock, the
// keyboard, the window with its off-screen surfaces, message boxes and sound.
// Two implementations exist: SdlPlatform (a real window) and HeadlessPlatform
// (a virtual clock, a scripted keyboard and a transcript), so every screen of
// the game runs unchanged under test.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "gfx/colors.h"
#include "gfx/message_box.h"
#include "gfx/surface.h"
#include "gfx/text_renderer.h"
#include "media/sound_services.h"

namespace korv {

class SoundSystem;

// The window and the seven surfaces that belong to it.
enum class SurfaceId { Window, PicBG, PicMain, PicChip, PicChip0, PicChipMask, PicObj, PicHard };
constexpr int kSurfaceCount = 8;
const char* SurfaceName(SurfaceId id);

// Key codes are the character codes of the letters, as the game's key letters
// are written ("ZXCVB"); Escape has a code of its own.
constexpr int kKeyEscape = 27;

// Outcome of taking the lock that marks a running copy on a records folder.
enum class LockOutcome {
    Taken,
    HeldByAnotherCopy,  // another live process holds it
    Unusable,           // it cannot be taken at all; reason says why
};
struct LockResult {
    LockOutcome outcome = LockOutcome::Unusable;
    std::string path;    // the lock file
    std::string reason;  // for Unusable
};

// Outcome of the platform's own picture loader. A failure carries a number and
// a description, so that the screen that asked can report it.
struct PictureLoadResult {
    bool ok = false;
    int errorNumber = 0;
    std::string description;
};

class Platform : public SoundServices {
  public:
    Platform();
    ~Platform() override;
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    // --- Clock -----------------------------------------------------------
    // Milliseconds on a 32-bit counter that wraps, like the tick counter the
    // game's timing arithmetic was written for.
    virtual uint32_t TickCount() = 0;

    // --- Events and keys -------------------------------------------------
    // Waits for at most maxBlockMs, or less when input or a window event
    // arrives (a wait never ends late because of it), then takes in every
    // pending event: key state changes, and the window's two handlers (repaint
    // from the persistent image, and the close handler, which runs last).
    // maxBlockMs 0 never waits.
    virtual void PumpEvents(int maxBlockMs);
    // The same wait, but only the key state is brought up to date; window
    // events (repaint, close) stay queued for the next PumpEvents. The play
    // loop lets window events through once per step only.
    virtual void PollInput(int maxBlockMs) = 0;
    // The asynchronous key state: true while the key is held, and true once for
    // a press that came and went since the previous query of the same key.
    // Keys count only while the game's window has the keyboard focus.
    bool AsyncKeyState(int keyCode);
    // Whether the key is held at this moment, leaving a latched press for the
    // next AsyncKeyState. A wait for keys to go up sleeps only while one of
    // them is really held: a press that came and went needs no waiting for.
    bool KeyHeld(int keyCode);
    // Runs when a close request is pumped. It is expected not to return (it
    // throws GameExit after saving). A request that comes while only input is
    // polled waits for the next PumpEvents.
    void SetCloseHandler(std::function<void()> handler) { closeHandler_ = std::move(handler); }

    // --- Process and window ----------------------------------------------
    // The folder of the running executable, without a trailing slash unless it
    // is the root folder.
    virtual std::string ExecutableDir() = 0;
    // Takes the advisory lock that marks a running copy on the records in
    // this folder. Says nothing itself: whether another copy holds it, or why
    // it cannot be taken at all (no lock file can be made, a link, a folder or
    // a pipe stands in its place, the file system has no locks), is the
    // caller's to say.
    LockResult AcquireInstanceLock(const std::string& saveDir);
    // Runs when the platform must end the process at once from wherever it
    // is, because the window system is gone: it writes what lasts without
    // drawing anything, and returns true when that was written. The platform
    // then ends the process itself.
    void SetForcedEndHandler(std::function<bool()> handler) {
        forcedEndHandler_ = std::move(handler);
    }
    // Sizes the window so that its drawing area is w by h pixels, and shows it.
    virtual void ShowWindow(int w, int h) = 0;
    virtual void SetCaption(const std::string& text) = 0;
    virtual std::string Caption() const = 0;
    // Brings the screen up to date from the window's image at once.
    virtual void Refresh() = 0;
    virtual void MessageBox(const std::string& text, const std::string& caption,
                            MessageIcon icon) = 0;
    // The stage's loop runs with this on: a platform may then ask the system
    // to run the calling thread ahead of other programs, so that steps and
    // keys are not kept waiting, and puts it back when it goes off. A request
    // the system refuses changes nothing else.
    virtual void SetTimeCritical(bool /*on*/) {}
    // Something the game wants a transcript to show (a step, a judgement, a
    // result). The real window ignores it.
    virtual void TraceEvent(const std::string& /*event*/) {}

    // --- Drawing state of the window -------------------------------------
    void Locate(int x, int y) { textX_ = x, textY_ = y; }
    int TextX() const { return textX_; }
    int TextY() const { return textY_; }
    void SetForeColor(Color c) { foreColor_ = c; }
    void SetFontSize(int points) { fontPoints_ = points; }
    void SetFontBold(bool bold) { fontBold_ = bold; }
    // Draws text with the top-left of its first cell at the text position,
    // over a transparent background. The line form then moves the position to
    // the start of the next line; the inline form moves it past the text.
    void PrintLine(std::string_view utf8);
    void PrintInline(std::string_view utf8);

    // --- Surfaces ----------------------------------------------------------
    // Boxes include both corners.
    void FillBox(SurfaceId target, int x1, int y1, int x2, int y2, Color c);
    void OutlineBox(SurfaceId target, int x1, int y1, int x2, int y2, Color c);
    void BltCopy(SurfaceId src, int sx, int sy, int w, int h, SurfaceId dest, int dx, int dy);
    void BltMasked(SurfaceId chip, SurfaceId mask, int sx, int sy, int w, int h, SurfaceId dest,
                   int dx, int dy);
    // The platform's own picture loader (JPEG, GIF, BMP, icon). The surface
    // takes the picture; on failure it is left as it was.
    PictureLoadResult LoadPicture(SurfaceId target, const std::string& path);
    // PNG loading: on any failure the surface is cleared to its background
    // colour and false is returned, without a message.
    bool LoadPng(SurfaceId target, const std::string& path);

    const Surface& surface(SurfaceId id) const { return surfaces_[static_cast<int>(id)]; }
    Surface& surface(SurfaceId id) { return surfaces_[static_cast<int>(id)]; }

    // --- Sound -------------------------------------------------------------
    // Effects, MIDI music and MP3 music are three independent paths through one
    // mixer (see media/sound_system.h); stopping one never stops another.
    // Without an audio device every call succeeds and nothing sounds.
    //
    // mode 0 loops, above 0 plays once, below 0 plays once and returns when it
    // has finished. One effect at a time: a new one cuts the old.
    virtual void PlayWav(const std::string& path, int mode);
    using SoundServices::MciSendString;
    int MciSendString(const std::string& command, const MusicCue& cue) override;
    Vbmp3& Mp3() override;

  protected:
    // Hooks for the headless transcript.
    virtual void OnPrint(int /*x*/, int /*y*/, int /*points*/, Color /*c*/,
                         std::string_view /*text*/) {}
    virtual void OnFill(SurfaceId, int, int, int, int, Color) {}
    virtual void OnOutline(SurfaceId, int, int, int, int, Color) {}
    virtual void OnLoad(SurfaceId, const std::string& /*path*/, bool /*ok*/) {}
    virtual void OnMci(const std::string& /*command*/) {}
    virtual void OnMp3(const std::string& /*call*/, const std::string& /*args*/) {}

    // Waits and takes in pending events as PumpEvents describes, noting a
    // close request (RequestClose) rather than answering it.
    virtual void TakeEvents(int maxBlockMs) = 0;

    // Runs before every reading of the key state, so that an implementation
    // whose input arrives on a schedule (the runner's script) can bring the
    // keys up to the present moment first.
    virtual void BeforeKeyRead() {}

    // Key transitions and close requests reported by the implementation's
    // event source.
    void KeyPressed(int keyCode);
    void KeyReleased(int keyCode);
    void ReleaseAllKeys();
    void RequestClose() { closeRequested_ = true; }
    // The forced-end handler's answer; false without a handler (nothing was
    // loaded yet, so nothing needs writing).
    bool RunForcedEndHandler() { return forcedEndHandler_ && forcedEndHandler_(); }
    bool HasForcedEndHandler() const { return static_cast<bool>(forcedEndHandler_); }

    // Changes whenever something is drawn on the window, so a presenter can
    // skip frames that show nothing new.
    uint64_t WindowVersion() const { return windowVersion_; }

    // The sound paths: an implementation opens them with its window and closes
    // them before it lets go of SDL.
    SoundSystem& Sound() { return *sound_; }
    // The text renderer the window prints with, for what an implementation
    // draws itself (its message boxes).
    TextRenderer& Text() { return text_; }

  private:
    void Print(std::string_view utf8, bool lineForm);

    Surface surfaces_[kSurfaceCount];
    TextRenderer text_;
    int textX_ = 0, textY_ = 0;
    Color foreColor_ = kWhite;
    int fontPoints_ = 9;
    bool fontBold_ = true;

    struct KeySlot {
        bool held = false;
        bool pressedSinceQuery = false;
    };
    KeySlot keys_[128];

    std::function<void()> closeHandler_;
    std::function<bool()> forcedEndHandler_;
    bool closeRequested_ = false;
    std::unique_ptr<SoundSystem> sound_;
    int lockFd_ = -1;
    uint64_t windowVersion_ = 1;
};

}  // namespace korv
