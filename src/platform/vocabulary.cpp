#include "platform/vocabulary.h"

#include "files/executable_dir.h"
#include "model/ticks.h"
#include "platform/errors.h"

namespace korv {

namespace {
// A polling loop with no deadline of its own sleeps in slices this long; any
// key or window event ends a slice at once, so nothing is noticed later.
constexpr int kIdleSliceMs = 1000;
}  // namespace

void Wait(Platform& p, int32_t ms) {
    if (ms <= 0) return;
    const uint32_t start = p.TickCount();
    uint32_t latest = start;
    while (TickDiff(latest, start) < ms) {
        latest = p.TickCount();
        // Sleep until the wait is over or an event comes, whichever is first:
        // the wait still ends on the millisecond it would end by spinning, a
        // close request is still answered at once, and no core is burnt.
        const int32_t elapsed = TickDiff(latest, start);
        p.PumpEvents(elapsed < ms ? ms - elapsed : 0);
    }
}

int GameKeyCode(std::string_view laneKeys, int i) {
    if (i < 0 || static_cast<size_t>(i) >= laneKeys.size()) return -1;
    return static_cast<unsigned char>(laneKeys[i]);
}

bool GameKeyDown(Platform& p, std::string_view laneKeys, int i) {
    return p.AsyncKeyState(GameKeyCode(laneKeys, i));
}

void WaitKeysReleased(Platform& p, std::initializer_list<int> keyCodes) {
    for (;;) {
        bool anyDown = false;
        for (int code : keyCodes) anyDown = p.AsyncKeyState(code) || anyDown;
        if (!anyDown) return;
        // A key that read down only for a press that has come and gone is up
        // already: look again at once. Only a key really held is waited for.
        bool anyHeld = false;
        for (int code : keyCodes) anyHeld = anyHeld || p.KeyHeld(code);
        p.PumpEvents(anyHeld ? kIdleSliceMs : 0);
    }
}

int WaitForPress(Platform& p, std::initializer_list<int> keyCodes) {
    for (;;) {
        for (int code : keyCodes)
            if (p.AsyncKeyState(code)) return code;
        p.PumpEvents(kIdleSliceMs);
    }
}

int ReadMoveKeys(Platform& p, int keyBack, int keyForward) {
    const bool back = p.AsyncKeyState(keyBack);
    const bool forward = p.AsyncKeyState(keyForward);
    return back == forward ? 0 : back ? -1 : 1;
}

int WrapIndex(int i, int n) {
    const int r = i % n;
    return r < 0 ? r + n : r;
}

std::string AppDirFrom(const std::string& folder) {
    if (!folder.empty() && folder.back() == '/') return folder;
    return folder + "/";
}

std::string AppDir(Platform& p) {
    return AppDirFrom(AppFolderFor(p.ExecutableDir()));
}

void LoadBackdrop(Platform& p, const std::string& dataDir) {
    const PictureLoadResult r = p.LoadPicture(SurfaceId::PicBG, dataDir + "bg08.jpg");
    if (!r.ok) throw RuntimeError(r.errorNumber, r.description);
}

void DrawBackdrop(Platform& p, const std::string& dataDir) {
    LoadBackdrop(p, dataDir);
    p.BltCopy(SurfaceId::PicBG, 0, 0, 320, 320, SurfaceId::Window, 0, 0);
}

void ClearWindow(Platform& p, Color c) {
    p.FillBox(SurfaceId::Window, 0, 0, 320, 320, c);
}

void OpenScreen(Platform& p, const std::string& dataDir, Color c) {
    ClearWindow(p, c);
    DrawBackdrop(p, dataDir);
}

void PrintAt(Platform& p, int x, int y, Color c, int points, const std::string& text) {
    p.SetForeColor(c);
    p.SetFontSize(points);
    p.Locate(x, y);
    p.PrintLine(text);
}

}  // namespace korv
