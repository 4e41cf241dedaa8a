#include "support/sim_run.h"

#include <sys/wait.h>

#include <cstdio>
#include <fstream>

#include "support/build_paths.h"

namespace korv::test {

namespace fs = std::filesystem;

namespace {

std::string Quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace

SimRun RunSim(const fs::path& appDir, const std::string& script,
              const std::vector<std::string>& extraArgs) {
    const fs::path scriptFile = appDir / "script.txt";
    std::ofstream(scriptFile) << script;
    std::string command = Quoted(SimProgram().string()) + " --app-dir " + Quoted(appDir.string()) +
                          " --script " + Quoted(scriptFile.string());
    for (const std::string& a : extraArgs) command += " " + Quoted(a);
    SimRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) text.append(buf, n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    static_cast<Transcript&>(run) = Transcript(text);
    return run;
}

}  // namespace korv::test
