// Runs korvanthe-sim in an app folder and collects its transcript.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/transcript.h"

namespace korv::test {

struct SimRun : Transcript {
    int exitCode = -1;
};

// The script goes to a file in the app folder; extraArgs follow the runner's
// own --app-dir and --script.
SimRun RunSim(const std::filesystem::path& appDir, const std::string& script,
              const std::vector<std::string>& extraArgs = {});

}  // namespace korv::test
