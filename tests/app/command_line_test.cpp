// The programs answer --help and --version, and refuse an option they do not
// know with a message and their usage status, without starting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/build_paths.h"
#include "support/child_process.h"

namespace korv::test {
namespace {

// Runs a program of the build with no display, so that one which tried to
// start the game instead of answering would fail rather than open a window.
ChildRun RunBuilt(const std::string& name, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {(BinDir() / name).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildOptions noDisplay;
    noDisplay.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY"};
    return RunChild(argv, noDisplay);
}

bool StartsWith(const std::string& text, const std::string& part) {
    return text.compare(0, part.size(), part) == 0;
}

TEST(CommandLine, EveryProgramAnswersHelpAndVersionAndRefusesUnknownOptions) {
    const struct {
        std::string name;
        int refusalStatus;
        std::string refusal;
    } programs[] = {
        {"korvanthe", 2, "unknown option"},
        {"korvanthe-chart", 2, "unknown option"},
        {"korvanthe-save", 2, "unknown option"},
        // The runner ends every failure of its own with status 1, a bad argument too.
        {"korvanthe-sim", 1, "unknown argument"},
    };
    for (const auto& [name, refusalStatus, refusal] : programs) {
        SCOPED_TRACE(name);
        const ChildRun help = RunBuilt(name, {"--help"});
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_TRUE(StartsWith(help.out, "usage: " + name + " ")) << help.out;
        EXPECT_NE(help.out.find(name + " --help | --version\n"), std::string::npos) << help.out;
        EXPECT_EQ(help.err, "");

        const ChildRun version = RunBuilt(name, {"--version"});
        EXPECT_EQ(version.exitCode, 0);
        const std::string text = "Lumo Korvanthe Q.D.R. Ver1.00";
        EXPECT_TRUE(version.out == text + "\n" || version.out == name + " (" + text + ")\n")
            << version.out;
        EXPECT_EQ(version.err, "");

        const ChildRun unknown = RunBuilt(name, {"--no-such-option"});
        EXPECT_EQ(unknown.exitCode, refusalStatus);
        EXPECT_NE(unknown.err.find(name + ": " + refusal + " --no-such-option"), std::string::npos)
            << unknown.err;
        EXPECT_EQ(unknown.out, "");
    }
    // The game's own help mentions the window scale and where records go.
    const ChildRun help = RunBuilt("korvanthe", {"--help"});
    EXPECT_NE(help.out.find("--scale N"), std::string::npos);
    EXPECT_NE(help.out.find("$XDG_DATA_HOME/lumo-korvanthe/"), std::string::npos);
}

}  // namespace
}  // namespace korv::test
