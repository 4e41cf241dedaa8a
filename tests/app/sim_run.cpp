/*
 * Starts the simulator as a child process through the shell, with the script written to script.txt
 * in the app folder, and reads everything it prints as the transcript, one event a line.
 * MakeAppDir gives each test a fresh folder with data and wav copied from the build. The SimRun
 * accessors only search the collected lines.
 */
#include "sim_run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace korv::test {

namespace fs = std::filesystem;

fs::path MakeAppDir(const std::string& name) {
    const fs::path dir = fs::path(testing::TempDir()) / ("korv-app-" + name);
    // Removing the folder first means files or saves left by an earlier run under the same name
    // cannot leak into this one.
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const char* sub : {"data", "wav"})
        fs::copy(fs::path(KORVANTHE_BIN_DIR) / sub, dir / sub, fs::copy_options::recursive);
    return dir;
}

std::vector<std::string> SimRun::Lines(const std::string& verb) const {
    std::vector<std::string> out;
    for (const std::string& l : lines) {
        const size_t space = l.find(' ');
        // Compares the text after the first space, so for the verb "print" the line "3100 print
        // ..." matches. The added space keeps "printx" from matching.
        if (space != std::string::npos && l.compare(space + 1, verb.size() + 1, verb + " ") == 0)
            out.push_back(l);
    }
    return out;
}

bool SimRun::Has(const std::string& line) const {
    for (const std::string& l : lines)
        if (l == line) return true;
    return false;
}

std::string SimRun::Text() const {
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    return all;
}

SimRun RunSim(const fs::path& appDir, const std::string& script,
              const std::vector<std::string>& extraArgs) {
    const fs::path scriptFile = appDir / "script.txt";
    std::ofstream(scriptFile) << script;
    // Each path and argument is wrapped in single quotes so that spaces cannot split it.
    std::string command = std::string("'") + KORVANTHE_SIM + "' --app-dir '" + appDir.string() +
                          "' --script '" + scriptFile.string() + "'";
    for (const std::string& a : extraArgs) command += " '" + a + "'";
    SimRun run;
    FILE* pipe = popen(command.c_str(), "r");
    // If the child cannot be started, the run comes back with no lines and exitCode -1.
    if (!pipe) return run;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) text.append(buf, n);
    const int status = pclose(pipe);
    // A child ended by a signal also reports -1, so it never matches the 0, 1 or 3 that the tests
    // expect.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) run.lines.push_back(line);
    return run;
}

}  // namespace korv::test
