/*
 * Implements the windowless platform: a virtual millisecond clock, a key script fed to the base
 * platform's key handlers, and a text transcript whose lines start with the virtual time. Only
 * PollInput moves the clock, jumping to the end of the wait or to the next scripted event. On the
 * way, MoveClockTo writes the window shots that have come due, and it throws RunnerTimeout once
 * StopTime is reached. Drawing, media and load hooks print lines, with paths inside appDir made
 * relative to it.
 */
#include "platform/headless/headless_platform.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "gfx/picture_writer.h"
#include "media/sound_system.h"

namespace korv {

namespace {

// Formats a colour as six uppercase hex digits, red first; the buffer holds those six digits and
// the terminating null.
std::string Hex(Color c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X%02X%02X", c.r, c.g, c.b);
    return buf;
}

// Keeps a transcript line on one line.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

}  // namespace

HeadlessPlatform::HeadlessPlatform(HeadlessOptions options, std::ostream& transcript)
    : options_(std::move(options)), out_(transcript) {
    // Sorting the shots by time lets MoveClockTo walk them with one cursor; the stable sort keeps
    // shots given for the same time in their given order.
    std::stable_sort(options_.shots.begin(), options_.shots.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

HeadlessPlatform::~HeadlessPlatform() {
    Sound().Close();
    out_.flush();
}

std::ostream& HeadlessPlatform::Line() {
    // Every transcript line starts with the virtual time in milliseconds and a space.
    return out_ << now_ << ' ';
}

std::string HeadlessPlatform::Relative(const std::string& path) const {
    std::string dir = options_.appDir;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    // With appDir "/g", the path "/g/a.wav" becomes "a.wav"; a path outside the folder comes back
    // unchanged, and so does any path when appDir is empty.
    if (!dir.empty() && path.compare(0, dir.size(), dir) == 0) return path.substr(dir.size());
    return path;
}

int64_t HeadlessPlatform::StopTime() const {
    if (options_.untilMs >= 0) return options_.untilMs;
    // While scripted events remain, the run never times out on its own; with the default quiet
    // limit and a last event at 5000 ms, it stops at 605000.
    if (nextEvent_ < options_.script.size()) return INT64_MAX;
    return lastEventAt_ + options_.quietLimitMs;
}

void HeadlessPlatform::MoveClockTo(int64_t t) {
    const int64_t stop = StopTime();
    const bool timesOut = t >= stop;
    if (timesOut) t = stop;
    // Shots strictly before t are written before the clock moves, so a shot at t still shows what
    // was drawn at time t. On a timeout, shots at the stop time are written too, because no later
    // move will come.
    while (nextShot_ < options_.shots.size() &&
           (options_.shots[nextShot_].first < t ||
            (timesOut && options_.shots[nextShot_].first <= t))) {
        WriteShot(options_.shots[nextShot_++].second);
    }
    now_ = t;
    if (timesOut) {
        Line() << "timeout\n";
        throw RunnerTimeout{};
    }
}

void HeadlessPlatform::FinishShots() {
    while (nextShot_ < options_.shots.size()) {
        WriteShot(options_.shots[nextShot_++].second);
    }
}

void HeadlessPlatform::WriteShot(const std::string& file) {
    if (!SaveSurfacePng(surface(SurfaceId::Window), file))
        std::fprintf(stderr, "korvanthe-sim: cannot write %s\n", file.c_str());
}

void HeadlessPlatform::TakeDueEvents() {
    const auto& script = options_.script;
    for (; nextEvent_ < script.size() && script[nextEvent_].at <= now_; ++nextEvent_) {
        const ScriptEvent& e = script[nextEvent_];
        // The event's scripted time, not now_, is what counts for the quiet limit, even when the
        // event is taken late.
        lastEventAt_ = e.at;
        switch (e.kind) {
            case ScriptEvent::Kind::Down:
                KeyPressed(e.keyCode);
                break;
            case ScriptEvent::Kind::Up:
                KeyReleased(e.keyCode);
                break;
            case ScriptEvent::Kind::Close:
                RequestClose();
                break;
        }
    }
}

void HeadlessPlatform::PollInput(int maxBlockMs) {
    int64_t target = now_;
    if (maxBlockMs > 0) {
        target = now_ + maxBlockMs;
        // Like a blocking wait, an input event ends the wait early.
        if (nextEvent_ < options_.script.size()) {
            const int64_t next = options_.script[nextEvent_].at;
            // Example: at now 100, with maxBlockMs 50 and an event at 120, the clock moves to 120;
            // an event that is already due keeps the clock where it is.
            target = next <= now_ ? now_ : std::min(target, next);
        }
    }
    // A zero or negative maxBlockMs never moves the clock, so a game that only polls sees no time
    // pass.
    if (target != now_) MoveClockTo(target);
    TakeDueEvents();
}

void HeadlessPlatform::TakeEvents(int maxBlockMs) {
    PollInput(maxBlockMs);
}

void HeadlessPlatform::ShowWindow(int, int) {
    // Most runs never reach a MIDI song; those that do wait for the
    // soundfont on the wall clock only, not on the virtual one.
    if (options_.audio) Sound().Open(SoundFontLoading::OnFirstSong, AudioOutput::Dummy);
}

void HeadlessPlatform::SetCaption(const std::string& text) {
    caption_ = text;
    Line() << "caption " << text << '\n';
}

void HeadlessPlatform::MessageBox(const std::string& text, const std::string& caption,
                                  MessageIcon) {
    Line() << "msgbox " << Escaped(caption) << '|' << Escaped(text) << '\n';
}

void HeadlessPlatform::PlayWav(const std::string& path, int mode) {
    Line() << "sound " << Relative(path) << ' ' << mode << '\n';
    Platform::PlayWav(path, mode);
}

void HeadlessPlatform::OnMci(const std::string& command) {
    // Paths inside the app folder are written relative to it, as in the
    // other lines, so a transcript does not depend on where the game lies.
    std::string text = command;
    std::string dir = options_.appDir;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    if (!dir.empty())
        for (size_t at = text.find(dir); at != std::string::npos; at = text.find(dir, at))
            text.erase(at, dir.size());
    Line() << "mci " << Escaped(text) << '\n';
}

void HeadlessPlatform::OnMp3(const std::string& call, const std::string& args) {
    Line() << "mp3 " << call;
    if (!args.empty()) out_ << ' ' << Escaped(Relative(args));
    out_ << '\n';
}

void HeadlessPlatform::TraceEvent(const std::string& event) {
    Line() << event << '\n';
}

void HeadlessPlatform::ScheduleKey(int64_t atMs, bool down, int keyCode) {
    auto& script = options_.script;
    // A time in the past is clamped to now_, and the search starts at nextEvent_ so the new event
    // never lands among events already taken.
    const ScriptEvent e{std::max(atMs, now_),
                        down ? ScriptEvent::Kind::Down : ScriptEvent::Kind::Up, keyCode};
    // After every pending event at the same time, so the script's order holds.
    const auto at =
        std::upper_bound(script.begin() + static_cast<ptrdiff_t>(nextEvent_), script.end(), e,
                         [](const ScriptEvent& a, const ScriptEvent& b) { return a.at < b.at; });
    script.insert(at, e);
}

void HeadlessPlatform::OnPrint(int x, int y, int points, Color c, std::string_view text) {
    Line() << "print " << x << ' ' << y << ' ' << points << ' ' << Hex(c) << ' ' << text << '\n';
}

void HeadlessPlatform::OnFill(SurfaceId target, int x1, int y1, int x2, int y2, Color c) {
    // Only drawing on the window is logged; fills on other surfaces leave no line.
    if (target != SurfaceId::Window) return;
    Line() << "fill " << x1 << ' ' << y1 << ' ' << x2 << ' ' << y2 << ' ' << Hex(c) << '\n';
}

void HeadlessPlatform::OnOutline(SurfaceId target, int x1, int y1, int x2, int y2, Color c) {
    if (target != SurfaceId::Window) return;
    Line() << "outline " << x1 << ' ' << y1 << ' ' << x2 << ' ' << y2 << ' ' << Hex(c) << '\n';
}

void HeadlessPlatform::OnLoad(SurfaceId target, const std::string& path, bool ok) {
    Line() << "load " << SurfaceName(target) << ' ' << Relative(path) << ' ' << (ok ? "ok" : "fail")
           << '\n';
}

}  // namespace korv
