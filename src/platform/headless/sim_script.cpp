/*
 * Parses the headless runner's key script line by line into ScriptEvents. Relative times become
 * absolute ones, and each tap becomes a down and a later up; the events are then sorted by time. A
 * malformed line throws through the fail helper, which names the line number.
 */
#include "platform/headless/sim_script.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <stdexcept>

#include "platform/platform.h"

namespace korv {

namespace {

// A tap holds its key this long before its release event.
constexpr int64_t kTapLengthMs = 40;
// Far beyond any run, and far enough below the end of the 64-bit range that
// a tap's release, the quiet limit and the runner's own sums cannot overflow.
constexpr int64_t kLatestMs = int64_t{1} << 62;

int KeyCodeOf(const std::string& name) {
    if (name == "esc") return kKeyEscape;
    if (name.size() == 1 && std::string("zxcvb").find(name[0]) != std::string::npos)
        return name[0] - 'a' + 'A';
    return -1;
}

bool ParseNumber(std::string_view text, int64_t& out) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // The whole text must be a number of zero or more, so "5x", "-5" and an empty text all fail.
    return ec == std::errc() && end == text.data() + text.size() && out >= 0;
}

}  // namespace

std::vector<ScriptEvent> ParseScript(std::istream& in) {
    std::vector<ScriptEvent> events;
    std::string line;
    int lineNo = 0;
    int64_t previous = 0;
    auto fail = [&lineNo](const std::string& why) {
        throw std::runtime_error("script line " + std::to_string(lineNo) + ": " + why);
    };
    while (std::getline(in, line)) {
        ++lineNo;
        std::istringstream words(line);
        std::string at, verb, key, extra;
        // A blank line is skipped, and so is a line whose first word starts with #, even after
        // leading spaces.
        if (!(words >> at) || at[0] == '#') continue;
        words >> verb >> key >> extra;
        int64_t time = 0;
        const bool relative = at[0] == '+';
        if (!ParseNumber(relative ? std::string_view(at).substr(1) : std::string_view(at), time))
            fail("bad time '" + at + "'");
        if (relative) {
            // Checking before the addition keeps previous + time from passing kLatestMs or
            // overflowing.
            if (time > kLatestMs - previous) fail("time '" + at + "' lies too far ahead");
            time += previous;
        } else if (time > kLatestMs) {
            fail("time '" + at + "' lies too far ahead");
        }
        previous = time;
        if (verb == "close") {
            if (!key.empty()) fail("close takes no key");
            events.push_back({time, ScriptEvent::Kind::Close, 0});
            continue;
        }
        if (verb != "down" && verb != "up" && verb != "tap") fail("unknown event '" + verb + "'");
        const int code = KeyCodeOf(key);
        if (code < 0) fail("unknown key '" + key + "'");
        if (!extra.empty()) fail("unexpected '" + extra + "'");
        if (verb == "up") {
            events.push_back({time, ScriptEvent::Kind::Up, code});
        } else {
            events.push_back({time, ScriptEvent::Kind::Down, code});
            if (verb == "tap") events.push_back({time + kTapLengthMs, ScriptEvent::Kind::Up, code});
        }
    }
    // Absolute times may go back, and a tap's release may fall after later lines, so the events
    // are sorted; the stable sort keeps script order at equal times.
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.at < b.at; });
    return events;
}

}  // namespace korv
