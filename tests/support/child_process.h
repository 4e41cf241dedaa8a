// Runs a program as a child process, the way its users start it: an argument
// vector handed straight to exec, no shell between, so no quoting can go
// wrong. Standard output and error come back separately. Code of the test's
// own that must meet a limit or another user runs the same way, in a forked
// copy of the test, so that the limit or the user stays with the copy.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korv::test {

struct ChildOptions {
    // The child's working folder; empty keeps this process's own.
    std::filesystem::path workDir;
    // Variables added to (or replaced in) this process's environment, and
    // variables taken out of it, for the child only.
    std::vector<std::pair<std::string, std::string>> setEnv;
    std::vector<std::string> unsetEnv;
    // Standard input: this text, or the file inputFile when it is named.
    std::string input;
    std::filesystem::path inputFile;
    // A child still running then is killed, with its process group, so that a
    // hang fails its test instead of stopping the whole run.
    std::chrono::milliseconds timeout = std::chrono::minutes(5);
    // The largest file the child may write, in bytes. Writing past it fails
    // with EFBIG, as on a full disk, instead of raising SIGXFSZ.
    std::optional<uint64_t> fileSizeLimit;
    // False leaves SIGXFSZ as a shell leaves it, ending a program that writes
    // past the limit: to see that the program turns it into a failed write
    // itself.
    bool ignoreFileSizeSignal = true;
    // As the superuser, the child becomes the unprivileged user nobody, so
    // that the modes of files and folders apply to it. An ordinary user stays
    // who they are.
    bool asNobody = false;
};

struct ChildRun {
    int exitCode = -1;  // -1 unless the program exited by itself
    int signal = 0;     // the signal that ended it, else 0
    bool timedOut = false;
    std::string out, err;
};

// A child that has started and not yet been waited for: for a test that acts
// while the program runs (reads its first output, kills it).
class RunningChild {
  public:
    RunningChild(const std::vector<std::string>& argv, const ChildOptions& options = {});
    // Runs f instead of a program; what it returns is the standard output.
    explicit RunningChild(const std::function<std::string()>& f, const ChildOptions& options = {});
    RunningChild(const RunningChild&) = delete;
    RunningChild& operator=(const RunningChild&) = delete;
    // Kills a child still running, and waits for it.
    ~RunningChild();

    bool started() const { return pid_ > 0; }
    // Reads until the standard output holds at least `bytes` bytes or ends;
    // gives all of it read so far.
    const std::string& ReadOutput(size_t bytes);
    // Sends the signal to the child's process group.
    void Kill(int signal);
    // Reads to the end, waits for the child to stop, and gives the run.
    ChildRun Wait();

  private:
    void Start(const std::vector<std::string>& argv, const std::function<std::string()>* f,
               const ChildOptions& options);
    // Moves data through the pipes once, waiting at most waitMs (-1: until
    // something happens); false when no pipe is open any more.
    bool Pump(int waitMs);
    int RemainingMs() const;

    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
    std::string input_;
    size_t written_ = 0;
    std::chrono::steady_clock::time_point deadline_;
    ChildRun run_;
    bool waited_ = false;
};

// Runs the program to its end: argv[0] is its path.
ChildRun RunChild(const std::vector<std::string>& argv, const ChildOptions& options = {});
// Runs f to its end in a forked copy of this process; out is what f returned.
ChildRun RunInChild(const std::function<std::string()>& f, const ChildOptions& options = {});

}  // namespace korv::test
