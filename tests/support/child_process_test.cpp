// Running a program as a child: what it is given (arguments, input, folder,
// environment, limits) and what comes back (status, signal, both outputs),
// also when it writes much more than a pipe holds, dies, hangs or never
// starts. The children are small system programs.
#include "support/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.h"

namespace korv::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kShell = "/bin/sh";

TEST(RunChild, GivesTheStatusAndEachOutputApart) {
    const struct {
        const char* label;
        std::vector<std::string> argv;
        int exitCode, signal;
        std::string out, err;
    } cases[] = {
        {"both outputs and a status",
         {kShell, "-c", "printf 'to out'; printf 'to err' >&2; exit 3"},
         3,
         0,
         "to out",
         "to err"},
        // Each argument reaches the program whole: no shell splits or expands it.
        {"arguments as they are",
         {kShell, "-c", "printf '%s|' \"$@\"", "sh", "two words", "$HOME", "it's", "*", ""},
         0,
         0,
         "two words|$HOME|it's|*||",
         ""},
        {"a signal ends it", {kShell, "-c", "kill -TERM $$"}, -1, SIGTERM, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const ChildRun run = RunChild(c.argv);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.signal, c.signal);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
}

// Far more than a pipe holds, on both outputs and on the input at once: a
// runner that reads one output to its end before the other, or writes all of
// the input before reading, waits for ever.
TEST(RunChild, MuchOutputOnBothStreamsAndMuchInputDoNotStall) {
    constexpr size_t kSize = 3 << 20;
    const ChildRun run = RunChild(
        {kShell, "-c", "head -c 3145728 /dev/zero | tr '\\0' e >&2; head -c 3145728 /dev/zero"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, std::string(kSize, 'e'));
    EXPECT_EQ(run.out, std::string(kSize, '\0'));

    std::string input(kSize, 'x');
    for (size_t i = 0; i < input.size(); i += 4097) input[i] = static_cast<char>('a' + i % 26);
    ChildOptions o;
    o.input = input;
    const ChildRun echoed = RunChild({kShell, "-c", "tee /dev/stderr"}, o);
    EXPECT_EQ(echoed.exitCode, 0);
    EXPECT_TRUE(echoed.out == input) << "the input comes back whole on the output";
    EXPECT_TRUE(echoed.err == input) << "and on the error output";
}

TEST(RunChild, AChildThatReadsNoInputEndsNormally) {
    ChildOptions o;
    o.input = std::string(1 << 20, 'x');
    const ChildRun run = RunChild({kShell, "-c", "exit 0"}, o);
    EXPECT_EQ(run.exitCode, 0) << "the test process lives on: no SIGPIPE";
    EXPECT_EQ(run.signal, 0);
}

TEST(RunChild, InputFromAFileAndAWorkingFolder) {
    const TempFolder folder("run");
    WriteBytes(folder.path() / "in.txt", "line one\nline two\n");
    ChildOptions o;
    o.workDir = folder.path();
    o.inputFile = folder.path() / "in.txt";
    const ChildRun run = RunChild({kShell, "-c", "pwd; cat; cat in.txt"}, o);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out,
              fs::canonical(folder.path()).string() + "\nline one\nline two\nline one\nline two\n");

    o.inputFile = folder.path() / "none.txt";
    const ChildRun missing = RunChild({kShell, "-c", "exit 0"}, o);
    EXPECT_EQ(missing.exitCode, -1) << "nothing ran";
    EXPECT_NE(missing.err.find("none.txt"), std::string::npos) << missing.err;
}

TEST(RunChild, TheEnvironmentGainsAndLosesVariablesForTheChildOnly) {
    setenv("KORV_RUN_KEPT", "kept", 1);
    setenv("KORV_RUN_GONE", "gone", 1);
    setenv("KORV_RUN_CHANGED", "old", 1);
    ChildOptions o;
    o.setEnv = {{"KORV_RUN_NEW", "a=b c"}, {"KORV_RUN_CHANGED", "new"}};
    o.unsetEnv = {"KORV_RUN_GONE"};
    const ChildRun run =
        RunChild({kShell, "-c",
                  "echo \"$KORV_RUN_KEPT|${KORV_RUN_GONE-unset}|$KORV_RUN_CHANGED|$KORV_RUN_NEW\"; "
                  "env | grep -c '^KORV_RUN_CHANGED='"},
                 o);
    EXPECT_EQ(run.out, "kept|unset|new|a=b c\n1\n") << "one value a name, the new one";
    EXPECT_STREQ(getenv("KORV_RUN_GONE"), "gone") << "this process keeps its own";
    EXPECT_STREQ(getenv("KORV_RUN_CHANGED"), "old");
    EXPECT_EQ(getenv("KORV_RUN_NEW"), nullptr);
    for (const char* name : {"KORV_RUN_KEPT", "KORV_RUN_GONE", "KORV_RUN_CHANGED"}) unsetenv(name);
}

// A write past the limit fails as on a full disk, and the program goes on to
// say so instead of being killed by SIGXFSZ.
TEST(RunChild, AFileSizeLimitMakesWritesFail) {
    const TempFolder folder("limit");
    ChildOptions o;
    o.workDir = folder.path();
    o.fileSizeLimit = 512;
    const ChildRun run =
        RunChild({kShell, "-c", "head -c 2000 /dev/zero > big || echo refused"}, o);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.out, "refused\n");
    EXPECT_EQ(fs::file_size(folder.path() / "big"), 512u);

    o.fileSizeLimit.reset();
    const ChildRun unlimited =
        RunChild({kShell, "-c", "head -c 2000 /dev/zero > big || echo refused"}, o);
    EXPECT_EQ(unlimited.out, "");
    EXPECT_EQ(fs::file_size(folder.path() / "big"), 2000u);
}

TEST(RunChild, AsNobodyTheSuperuserGivesUpItsRights) {
    ChildOptions o;
    o.asNobody = true;
    const ChildRun run = RunChild({"/usr/bin/id", "-u"}, o);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const uid_t expected = geteuid() == 0 ? 65534 : geteuid();
    EXPECT_EQ(run.out, std::to_string(expected) + "\n");
}

// Whether a process is still alive (neither gone nor a zombie).
bool Alive(pid_t pid) {
    std::string stat;
    try {
        stat = ReadBytes("/proc/" + std::to_string(pid) + "/stat");
    } catch (const std::exception&) {
        return false;
    }
    const size_t end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z';
}

// The child's own children go with it: a sleep the shell started, holding
// the same pipes, would otherwise outlive the kill. The time allowed is long
// enough for a busy machine to let the shell print its sleep's number first.
TEST(RunChild, AChildPastItsTimeIsKilledWithWhatItStarted) {
    ChildOptions o;
    o.timeout = std::chrono::seconds(2);
    const ChildRun run = RunChild({kShell, "-c", "sleep 600 & echo $!; wait; echo never"}, o);
    EXPECT_TRUE(run.timedOut);
    EXPECT_EQ(run.signal, SIGKILL);
    EXPECT_EQ(run.exitCode, -1);
    ASSERT_EQ(run.out.find("never"), std::string::npos) << run.out;
    ASSERT_FALSE(run.out.empty()) << "the shell printed its sleep's number";
    const pid_t sleeper = std::stoi(run.out);
    // A signal is delivered, not obeyed on the spot: give the sleep a moment
    // to go, far less than the 600 s it would stay.
    for (int i = 0; i < 100 && Alive(sleeper); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(Alive(sleeper)) << "the shell's sleep outlived the kill";
}

TEST(RunChild, AProgramThatCannotStartSaysSo) {
    const TempFolder folder("none");
    const struct {
        const char* label;
        std::vector<std::string> argv;
        fs::path workDir;
        std::string says;
    } cases[] = {
        {"no such program", {(folder.path() / "none").string()}, {}, "cannot start"},
        {"no such folder", {kShell, "-c", "exit 0"}, folder.path() / "no", "cannot enter"},
        {"nothing to run", {}, {}, "no program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ChildOptions o;
        o.workDir = c.workDir;
        const ChildRun run = RunChild(c.argv, o);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// The test's own code in a forked copy: the options hold for it as for a
// program, and leave this process as it was.
TEST(RunInChild, GivesWhatTheFunctionReturnsUnderTheOptions) {
    const TempFolder folder("copy");
    const fs::path big = folder.path() / "big";
    const std::string self = std::to_string(geteuid());
    const struct {
        const char* label;
        ChildOptions options;
        std::function<std::string()> f;
        std::string expected;
    } cases[] = {
        {"a working folder",
         [&] {
             ChildOptions o;
             o.workDir = folder.path();
             return o;
         }(),
         [] { return fs::current_path().string(); }, fs::canonical(folder.path()).string()},
        {"a variable",
         [] {
             ChildOptions o;
             o.setEnv = {{"KORV_IN_CHILD", "set"}};
             return o;
         }(),
         [] { return std::string(getenv("KORV_IN_CHILD") ? getenv("KORV_IN_CHILD") : "unset"); },
         "set"},
        {"a file size limit",
         [] {
             ChildOptions o;
             o.fileSizeLimit = 100;
             return o;
         }(),
         // Part of a write goes through, the rest fails as on a full disk.
         [&] {
             const int fd = open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
             const std::string bytes(1000, 'x');
             const ssize_t first = write(fd, bytes.data(), bytes.size());
             const bool refused = write(fd, bytes.data(), bytes.size()) < 0 && errno == EFBIG;
             close(fd);
             return std::to_string(first) + (refused ? " then EFBIG" : " then more");
         },
         "100 then EFBIG"},
        {"another user",
         [] {
             ChildOptions o;
             o.asNobody = true;
             return o;
         }(),
         [] { return std::to_string(geteuid()); }, geteuid() == 0 ? "65534" : self},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const ChildRun run = RunInChild(c.f, c.options);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, c.expected);
    }
    EXPECT_EQ(getenv("KORV_IN_CHILD"), nullptr) << "this process keeps its own";
    EXPECT_EQ(std::to_string(geteuid()), self);
    EXPECT_NE(fs::current_path(), fs::canonical(folder.path()));
}

TEST(RunningChild, ActsOnAChildWhileItRuns) {
    RunningChild child({kShell, "-c", "echo ready; exec sleep 600"});
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.ReadOutput(6), "ready\n");
    child.Kill(SIGKILL);
    const ChildRun run = child.Wait();
    EXPECT_EQ(run.signal, SIGKILL);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.out, "ready\n");
}

TEST(RunningChild, ReadingStopsWhereTheOutputEnds) {
    RunningChild child({kShell, "-c", "printf short"});
    EXPECT_EQ(child.ReadOutput(1000), "short");
    EXPECT_EQ(child.Wait().exitCode, 0);
}

}  // namespace
}  // namespace korv::test
