/*
 * Splits program output into lines and picks lines out by verb, the word after each line's leading
 * time. The static helpers then take times and single words out of lines already picked.
 */
#include "support/transcript.h"

#include <sstream>

namespace korv::test {

namespace {

// The event of a line: everything after the time.
std::string_view EventOf(const std::string& line) {
    // The view points into line, which must outlive it; a line without a space has an empty event.
    const size_t space = line.find(' ');
    if (space == std::string::npos) return {};
    return std::string_view(line).substr(space + 1);
}

bool IsVerb(std::string_view event, const std::string& verb) {
    // The verb must be followed by a space: "sound" matches "sound wav/01.wav 1" but not "soundx
    // 1" or a bare "sound".
    return event.size() > verb.size() && event.compare(0, verb.size(), verb) == 0 &&
           event[verb.size()] == ' ';
}

}  // namespace

Transcript::Transcript(const std::string& text) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
}

std::vector<std::string> Transcript::Lines(const std::string& verb) const {
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (IsVerb(EventOf(l), verb)) out.push_back(l);
    return out;
}

std::vector<std::string> Transcript::Events(const std::string& verb) const {
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (const std::string_view e = EventOf(l); IsVerb(e, verb)) out.emplace_back(e);
    return out;
}

std::string Transcript::LastAfter(const std::string& prefix) const {
    // Each match overwrites found, so the last one wins; a prefix longer than an event never
    // matches it.
    std::string found;
    for (const std::string& l : lines)
        if (const std::string_view e = EventOf(l); e.compare(0, prefix.size(), prefix) == 0)
            found = e.substr(prefix.size());
    return found;
}

bool Transcript::Has(const std::string& line) const {
    for (const std::string& l : lines)
        if (l == line) return true;
    return false;
}

std::string Transcript::Text() const {
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    return all;
}

int64_t Transcript::TimeOf(const std::string& line) {
    // std::stoll throws when a line does not begin with a number.
    return std::stoll(line.substr(0, line.find(' ')));
}

std::vector<std::string> Transcript::Words(const std::vector<std::string>& lines, size_t index) {
    std::vector<std::string> out;
    for (const std::string& l : lines) {
        std::istringstream words(l);
        std::string w;
        // Reads at most index + 1 words; a line that runs out earlier adds nothing, so out can be
        // shorter than lines.
        for (size_t i = 0; i <= index && words >> w; ++i)
            if (i == index) out.push_back(w);
    }
    return out;
}

bool Has(const std::string& text, const std::string& part) {
    // A plain substring test, unlike the member Has, which needs an equal whole line.
    return text.find(part) != std::string::npos;
}

}  // namespace korv::test
