// Runs korvanthe-sim in an app folder of its own and collects its transcript.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace korv::test {

// A fresh folder laid out like the game's: data/ and wav/ copied from the build.
std::filesystem::path MakeAppDir(const std::string& name);

struct SimRun {
    int exitCode = -1;
    std::vector<std::string> lines;  // the transcript, one event a line
    // Lines that start with "T verb" (T being any time), in order.
    std::vector<std::string> Lines(const std::string& verb) const;
    bool Has(const std::string& line) const;
    std::string Text() const;
};

SimRun RunSim(const std::filesystem::path& appDir, const std::string& script,
              const std::vector<std::string>& extraArgs = {});

}  // namespace korv::test
