/*
 * Runs the simulator as a child process. The script is written to script.txt in the app folder,
 * replacing any earlier one, and the program gets --app-dir and --script ahead of the extra
 * arguments. Its standard output becomes the SimRun's transcript lines, and the exit code, signal
 * and standard error are copied beside them.
 */
#include "support/sim_run.h"

#include <fstream>
#include <iostream>

#include "support/build_paths.h"

namespace korv::test {

namespace fs = std::filesystem;

SimRun RunSim(const fs::path& appDir, const std::string& script,
              const std::vector<std::string>& extraArgs, const ChildOptions& options) {
    const fs::path scriptFile = appDir / "script.txt";
    std::ofstream(scriptFile) << script;
    std::vector<std::string> argv = {SimProgram().string(), "--app-dir", appDir.string(),
                                     "--script", scriptFile.string()};
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    const ChildRun child = RunChild(argv, options);
    SimRun run;
    static_cast<Transcript&>(run) = Transcript(child.out);
    run.exitCode = child.exitCode;
    run.signal = child.signal;
    run.err = child.err;
    // The runner's complaints belong in the test's log, where a failure shows them.
    std::cerr << child.err;
    return run;
}

}  // namespace korv::test
