/*
 * Holds the part of Platform that every implementation shares: eight off-screen surfaces with
 * their first contents, a table of latched keys, text and box drawing that raise a window version,
 * picture loading into surfaces, the single-copy lock, and the sound calls passed on to
 * SoundSystem. An implementation feeds keys and close requests in through KeyPressed, KeyReleased
 * and RequestClose from its TakeEvents, and PumpEvents answers the close afterwards. Printing,
 * filling, outlining, loading and MCI calls each report to their On* hook before acting, so a
 * transcript sees them even when they change nothing.
 */
#include "platform/platform.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "gfx/builtin_pictures.h"
#include "gfx/picture_decoder.h"
#include "media/sound_system.h"

namespace korv {

const char* SurfaceName(SurfaceId id) {
    switch (id) {
        case SurfaceId::Window:
            return "Window";
        case SurfaceId::PicBG:
            return "PicBG";
        case SurfaceId::PicMain:
            return "PicMain";
        case SurfaceId::PicChip:
            return "PicChip";
        case SurfaceId::PicChip0:
            return "PicChip0";
        case SurfaceId::PicChipMask:
            return "PicChipMask";
        case SurfaceId::PicObj:
            return "PicObj";
        case SurfaceId::PicHard:
            return "picHard";
    }
    // A value outside the enumeration gets "?".
    return "?";
}

Platform::Platform()
    : text_(DefaultFontFile()),
      sound_(std::make_unique<SoundSystem>(
          [this](const std::string& call, const std::string& args) { OnMp3(call, args); })) {
    auto make = [this](SurfaceId id, int w, int h, Color bg) {
        surfaces_[static_cast<int>(id)] = Surface(w, h, bg);
    };
    // Each surface is created at its size with the given colour as its background; the chip strips
    // are 352 by 32.
    make(SurfaceId::Window, 320, 320, kBlack);
    make(SurfaceId::PicBG, 320, 320, kBlack);
    make(SurfaceId::PicMain, 320, 320, kBlack);
    make(SurfaceId::PicChip, 352, 32, kWhite);
    make(SurfaceId::PicChip0, 352, 32, kWhite);
    make(SurfaceId::PicChipMask, 352, 32, kBlack);
    make(SurfaceId::PicObj, 32, 32, kWindowColor);
    make(SurfaceId::PicHard, 32, 32, kBlack);
    surface(SurfaceId::PicObj).SetFixedSize(true);
    // The built-in chips and their mask are drawn into PicChip0 and PicChipMask, and PicHard gets
    // its badge; PicChip is left as created.
    DrawChipStrips(surface(SurfaceId::PicChip0), surface(SurfaceId::PicChipMask));
    DrawHardBadge(surface(SurfaceId::PicHard));
}

Platform::~Platform() {
    // Sound closes first; closing the lock descriptor also gives up its flock.
    sound_->Close();
    if (lockFd_ >= 0) close(lockFd_);
}

void Platform::PumpEvents(int maxBlockMs) {
    TakeEvents(maxBlockMs);
    if (closeRequested_) {
        // The flag is cleared before the handler runs, because the handler is expected to throw
        // and must not run again at the next pump.
        closeRequested_ = false;
        if (closeHandler_) closeHandler_();
    }
}

bool Platform::AsyncKeyState(int keyCode) {
    // Codes outside 0 to 127 read as up and are ignored on input, matching the 128-slot table.
    if (keyCode < 0 || keyCode >= 128) return false;
    BeforeKeyRead();
    KeySlot& k = keys_[keyCode];
    // A key pressed and released between two queries returns true once, then false at the next
    // query.
    const bool down = k.held || k.pressedSinceQuery;
    k.pressedSinceQuery = false;
    return down;
}

bool Platform::KeyHeld(int keyCode) {
    if (keyCode < 0 || keyCode >= 128) return false;
    BeforeKeyRead();
    return keys_[keyCode].held;
}

void Platform::KeyPressed(int keyCode) {
    if (keyCode < 0 || keyCode >= 128) return;
    keys_[keyCode].held = true;
    keys_[keyCode].pressedSinceQuery = true;
}

void Platform::KeyReleased(int keyCode) {
    if (keyCode < 0 || keyCode >= 128) return;
    // The latched press is kept, so a quick tap is still seen once.
    keys_[keyCode].held = false;
}

void Platform::ReleaseAllKeys() {
    for (KeySlot& k : keys_) k.held = false;
}

LockResult Platform::AcquireInstanceLock(const std::string& saveDir) {
    LockResult result;
    // No separator is added, so saveDir must end in a slash for the lock file to land inside the
    // folder.
    result.path = saveDir + ".korvanthe.lock";
    // A second call after success reports Taken again without reopening the file.
    if (lockFd_ >= 0) {
        result.outcome = LockOutcome::Taken;
        return result;
    }
    auto unusable = [&result](const std::string& reason) {
        result.outcome = LockOutcome::Unusable;
        result.reason = reason;
        return result;
    };
    // The kernel drops an flock with the process, so a crash never leaves a
    // stale lock behind the way a marker file would. A symbolic link in the
    // lock's place is not followed: it could make the game create or hold a
    // file elsewhere. O_NONBLOCK: a named pipe there must not hang the start.
    const char* path = result.path.c_str();
    constexpr int kFlags = O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = open(path, O_RDWR | kFlags, 0644);
    // A lock file already there is good enough to lock when only reading is
    // allowed (a read-only records folder).
    if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = open(path, O_RDONLY | kFlags, 0644);
    if (fd < 0) {
        const int e = errno;
        struct stat st;
        // O_NOFOLLOW makes open fail with ELOOP on a link; lstat confirms that a link is there
        // before saying so, otherwise the plain error text is given.
        if (e == ELOOP && lstat(path, &st) == 0 && S_ISLNK(st.st_mode))
            return unusable("a symbolic link, which the game does not follow");
        return unusable(std::strerror(e));
    }
    struct stat st;
    // The check is on the opened descriptor, so a folder (which opens when only reading) or a pipe
    // in the lock's place is refused.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return unusable("not a regular file");
    }
    // LOCK_NB makes a lock held by another process fail at once with EWOULDBLOCK; any other error,
    // such as a file system without locks, is Unusable.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        close(fd);
        if (e == EWOULDBLOCK) {
            result.outcome = LockOutcome::HeldByAnotherCopy;
            return result;
        }
        return unusable(std::strerror(e));
    }
    // The descriptor stays open so the lock holds until the destructor closes it.
    lockFd_ = fd;
    result.outcome = LockOutcome::Taken;
    return result;
}

void Platform::Print(std::string_view utf8, bool lineForm) {
    OnPrint(textX_, textY_, fontPoints_, foreColor_, utf8);
    // The version goes up even when the text is empty.
    ++windowVersion_;
    const std::u32string text = DecodeUtf8(utf8);
    const int advance = text_.Draw(surface(SurfaceId::Window), textX_, textY_, fontPoints_,
                                   fontBold_, foreColor_, text);
    if (lineForm) {
        textX_ = 0;
        // The line form goes back to column 0, wherever the text started.
        textY_ += LineHeight(fontPoints_);
    } else {
        // Advancing by the width Draw returns places successive inline prints side by side.
        textX_ += advance;
    }
}

void Platform::PrintLine(std::string_view utf8) {
    Print(utf8, true);
}
void Platform::PrintInline(std::string_view utf8) {
    Print(utf8, false);
}

void Platform::FillBox(SurfaceId target, int x1, int y1, int x2, int y2, Color c) {
    OnFill(target, x1, y1, x2, y2, c);
    // Only drawing on the window changes its version; the other surfaces can change without it.
    if (target == SurfaceId::Window) ++windowVersion_;
    FillRect(surface(target), x1, y1, x2, y2, c);
}

void Platform::OutlineBox(SurfaceId target, int x1, int y1, int x2, int y2, Color c) {
    OnOutline(target, x1, y1, x2, y2, c);
    if (target == SurfaceId::Window) ++windowVersion_;
    OutlineRect(surface(target), x1, y1, x2, y2, c);
}

void Platform::BltCopy(SurfaceId src, int sx, int sy, int w, int h, SurfaceId dest, int dx,
                       int dy) {
    if (dest == SurfaceId::Window) ++windowVersion_;
    CopyRect(surface(src), sx, sy, w, h, surface(dest), dx, dy);
}

void Platform::BltMasked(SurfaceId chip, SurfaceId mask, int sx, int sy, int w, int h,
                         SurfaceId dest, int dx, int dy) {
    if (dest == SurfaceId::Window) ++windowVersion_;
    // The order matters: where the mask is black and the chip white, the destination is left
    // unchanged; where the mask is white, the destination takes the chip's colour.
    CombineRect(surface(mask), sx, sy, w, h, surface(dest), dx, dy, RasterOp::Or);
    CombineRect(surface(chip), sx, sy, w, h, surface(dest), dx, dy, RasterOp::And);
}

namespace {

// False when there is no memory for the surface's new picture; the surface
// is then left as it was.
bool TakeDecoded(Surface& s, const DecodedPicture& picture) {
    try {
        s.TakePicture(picture.pixels.data(), picture.width, picture.height);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace

PictureLoadResult Platform::LoadPicture(SurfaceId target, const std::string& path) {
    PictureLoadResult result;
    DecodedPicture picture;
    Surface& s = surface(target);
    // Translucent pixels are blended over the target surface's own background colour.
    result.ok = DecodePicture(path, PictureKind::Platform, s.background(), picture,
                              result.errorNumber, result.description);
    // A good decode that the surface cannot store replaces the result with an out-of-memory error,
    // and the surface keeps its old picture.
    if (result.ok && !TakeDecoded(s, picture)) {
        result = {false, kErrOutOfMemory, "メモリが不足しています。 (" + path + ")"};
    }
    // The hook hears every outcome, success or failure.
    OnLoad(target, path, result.ok);
    return result;
}

bool Platform::LoadPng(SurfaceId target, const std::string& path) {
    DecodedPicture picture;
    int number = 0;
    std::string description;
    Surface& s = surface(target);
    const bool ok =
        DecodePicture(path, PictureKind::Png, s.background(), picture, number, description) &&
        TakeDecoded(s, picture);
    // Unlike LoadPicture, any failure clears the surface, an out-of-memory one after a good decode
    // included.
    if (!ok) s.Clear();
    OnLoad(target, path, ok);
    return ok;
}

void Platform::PlayWav(const std::string& path, int mode) {
    sound_->PlayWav(path, mode);
}

int Platform::MciSendString(const std::string& command, const MusicCue& cue) {
    // The hook sees the command before the sound system acts on it, and the answer is 0 whatever
    // happens.
    OnMci(command);
    sound_->SendMci(command, cue);
    return 0;
}

Vbmp3& Platform::Mp3() {
    return sound_->mp3();
}

}  // namespace korv
