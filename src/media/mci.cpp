/*
 * Splits MCI-style text commands into words and turns them into calls on a MidiDevice, keeping the
 * name and file of the one open song. Send handles open by itself. For play, stop and close, it
 * first checks the target against the open name or "all". Open and CloseOpen keep name_ and file_
 * in step with the device, so an empty name_ means nothing is open.
 */
#include "media/mci.h"

#include <strings.h>

#include <charconv>
#include <vector>

namespace korv {

namespace {

bool SameWord(std::string_view a, std::string_view b) {
    // The size check comes first so that strncasecmp never accepts a mere prefix; letters compare
    // without regard to case.
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && SameWord(text.substr(text.size() - tail.size()), tail);
}

// Splits at blanks; a word that starts with a double quote runs to the next
// one and loses its quotes. False for an unclosed quote.
bool SplitWords(std::string_view command, std::vector<std::string>& words) {
    size_t i = 0;
    while (i < command.size()) {
        const char c = command[i];
        if (c == ' ' || c == '\t') {
            ++i;
        } else if (c == '"') {
            const size_t close = command.find('"', i + 1);
            if (close == std::string_view::npos) return false;
            // A quoted word may be empty, and a quote inside a bare word stays part of that word.
            words.emplace_back(command.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            size_t end = i;
            while (end < command.size() && command[end] != ' ' && command[end] != '\t') ++end;
            words.emplace_back(command.substr(i, end - i));
            i = end;
        }
    }
    return true;
}

bool IsSequencerFile(std::string_view file) {
    return EndsWithIgnoringCase(file, ".mid") || EndsWithIgnoringCase(file, ".midi") ||
           EndsWithIgnoringCase(file, ".rmi");
}

}  // namespace

MciResult MediaControl::Send(std::string_view command, const MusicCue& cue) {
    std::vector<std::string> words;
    // Every command needs a verb and a target, so a lone "close" is not understood.
    if (!SplitWords(command, words) || words.size() < 2) return MciResult::NotUnderstood;
    // "notify" asks for a message to a window when the command completes;
    // there is no such window, so it changes nothing.
    while (words.size() > 2 && SameWord(words.back(), "notify")) words.pop_back();
    const std::string& verb = words[0];
    const std::string& target = words[1];

    if (SameWord(verb, "open")) {
        std::string name = target;
        bool sequencer = IsSequencerFile(target);
        // Options come in keyword-value pairs. "type" can turn sequencer on for any file name or
        // off for a .mid one, and the last alias given wins.
        for (size_t i = 2; i < words.size(); i += 2) {
            if (i + 1 >= words.size()) return MciResult::NotUnderstood;
            if (SameWord(words[i], "type"))
                sequencer = SameWord(words[i + 1], "sequencer");
            else if (SameWord(words[i], "alias"))
                name = words[i + 1];
            else
                return MciResult::NotUnderstood;
        }
        if (!sequencer || name.empty()) return MciResult::NotUnderstood;
        return Open(target, name);
    }

    const bool all = SameWord(target, "all");
    // With nothing open, any named target fails here. It is reported as NoSuchDevice only for the
    // three verbs that take a device name.
    if (!all && (name_.empty() || !SameWord(target, name_))) {
        const bool known =
            SameWord(verb, "play") || SameWord(verb, "stop") || SameWord(verb, "close");
        return known ? MciResult::NoSuchDevice : MciResult::NotUnderstood;
    }

    // "play all" and "stop all" fall through to NotUnderstood at the end.
    if (SameWord(verb, "play") && !all) {
        int64_t from = -1;
        if (words.size() == 4 && SameWord(words[2], "from")) {
            const std::string& n = words[3];
            // The number must fill the whole word, so "12ms" or "-5" is not understood.
            const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), from);
            if (ec != std::errc() || end != n.data() + n.size() || from < 0)
                return MciResult::NotUnderstood;
        } else if (words.size() != 2) {
            return MciResult::NotUnderstood;
        }
        device_.Play(from, cue);
        return MciResult::Done;
    }
    if (SameWord(verb, "stop") && !all && words.size() == 2) {
        device_.Stop();
        return MciResult::Done;
    }
    if (SameWord(verb, "close") && words.size() == 2) {
        // "close all" with nothing open still reports Done.
        if (!name_.empty()) CloseOpen();
        return MciResult::Done;
    }
    return MciResult::NotUnderstood;
}

MciResult MediaControl::Open(const std::string& file, const std::string& name) {
    // Closing first means a failed open leaves nothing open, rather than the previous song.
    if (!name_.empty()) CloseOpen();
    if (!device_.Open(file)) return MciResult::CannotOpen;
    name_ = name;
    file_ = file;
    return MciResult::Done;
}

void MediaControl::CloseOpen() {
    // The device is stopped before it closes, so it stops playing before it gives up the file.
    device_.Stop();
    device_.Close();
    name_.clear();
    file_.clear();
}

}  // namespace korv
