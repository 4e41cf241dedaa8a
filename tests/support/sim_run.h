// Runs korvanthe-sim in an app folder and collects its transcript.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/transcript.h"

namespace korv::test {

struct SimRun : Transcript {
    int exitCode = -1;
    int signal = 0;   // the signal that ended the runner, else 0
    std::string err;  // the runner's standard error
};

// The script goes to a file in the app folder; extraArgs follow the runner's
// own --app-dir and --script. options set up the child (its environment,
// another user, a limit).
SimRun RunSim(const std::filesystem::path& appDir, const std::string& script,
              const std::vector<std::string>& extraArgs = {}, const ChildOptions& options = {});

}  // namespace korv::test
