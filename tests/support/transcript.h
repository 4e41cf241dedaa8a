// Reading what programs print: the headless platform's transcript, one event
// a line, "T verb ..." with T the virtual time in milliseconds, and the
// messages of the tools.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korv::test {

class Transcript {
  public:
    Transcript() = default;
    explicit Transcript(const std::string& text);

    std::vector<std::string> lines;

    // Lines of one verb, in order, with their times: "3100 sound wav/01.wav 1".
    std::vector<std::string> Lines(const std::string& verb) const;
    // The same without the times: "sound wav/01.wav 1".
    std::vector<std::string> Events(const std::string& verb) const;
    // The rest of the last event that begins with prefix, or "" when none does:
    // LastAfter("print 50 10 ") gives "18 00FF00 RESULT - RANK SSS".
    std::string LastAfter(const std::string& prefix) const;
    bool Has(const std::string& line) const;
    std::string Text() const;

    // The time of a line.
    static int64_t TimeOf(const std::string& line);
    // Blank-separated word `index` of each line (0 is the time); lines too
    // short for it are left out.
    static std::vector<std::string> Words(const std::vector<std::string>& lines, size_t index);
};

// Whether part occurs anywhere in text: a message in a program's output.
bool Has(const std::string& text, const std::string& part);

}  // namespace korv::test
