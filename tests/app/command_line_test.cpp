// The three installed programs answer --help and --version, and refuse an
// option they do not know with a message and status 2, without starting.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/build_paths.h"
#include "support/temp_folder.h"

namespace korv::test {
namespace {

namespace fs = std::filesystem;

struct ProgramRun {
    int exitCode = -1;
    std::string out, err;
};

// Runs a program of the build with no display, so that one which tried to
// start the game instead of answering would fail rather than open a window.
ProgramRun RunProgram(const std::string& name, const std::vector<std::string>& args) {
    const TempFolder folder("cli");
    const fs::path outFile = folder.path() / "out", errFile = folder.path() / "err";
    const std::string program = (BinDir() / name).string();
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ProgramRun run;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    run.out = ReadBytes(outFile);
    run.err = ReadBytes(errFile);
    return run;
}

bool StartsWith(const std::string& text, const std::string& part) {
    return text.compare(0, part.size(), part) == 0;
}

TEST(CommandLine, EveryProgramAnswersHelpAndVersionAndRefusesUnknownOptions) {
    for (const std::string name : {"korvanthe", "korvanthe-chart", "korvanthe-save"}) {
        SCOPED_TRACE(name);
        const ProgramRun help = RunProgram(name, {"--help"});
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_TRUE(StartsWith(help.out, "usage: " + name + " ")) << help.out;
        EXPECT_NE(help.out.find(name + " --help | --version\n"), std::string::npos) << help.out;
        EXPECT_EQ(help.err, "");

        const ProgramRun version = RunProgram(name, {"--version"});
        EXPECT_EQ(version.exitCode, 0);
        const std::string text = "Lumo Korvanthe Q.D.R. Ver1.00";
        EXPECT_TRUE(version.out == text + "\n" || version.out == name + " (" + text + ")\n")
            << version.out;
        EXPECT_EQ(version.err, "");

        const ProgramRun unknown = RunProgram(name, {"--no-such-option"});
        EXPECT_EQ(unknown.exitCode, 2);
        EXPECT_NE(unknown.err.find(name + ": unknown option --no-such-option"), std::string::npos)
            << unknown.err;
        EXPECT_EQ(unknown.out, "");
    }
    // The game's own help mentions the window scale and where records go.
    const ProgramRun help = RunProgram("korvanthe", {"--help"});
    EXPECT_NE(help.out.find("--scale N"), std::string::npos);
    EXPECT_NE(help.out.find("$XDG_DATA_HOME/lumo-korvanthe/"), std::string::npos);
}

}  // namespace
}  // namespace korv::test
