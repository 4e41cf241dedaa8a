/*
 * Runs a program, or a function of the test's own, in a forked child whose standard input, output
 * and error are pipes held by a RunningChild. Start builds the argument vector and environment
 * before the fork, and the child then sets its process group, signals, file size limit, folder and
 * user before it execs or runs the function. Pump makes one poll round, writing pending input and
 * reading both outputs. ReadOutput and Wait loop on Pump against one deadline, kill the process
 * group when it passes, and give up on the pipes after a grace period. Wait then reaps the child,
 * and the destructor kills and reaps any child not yet waited for.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

// Read to copy this process's variables for the child, and set in a function child so that getenv
// there sees the options.
extern char** environ;

namespace korv::test {

namespace {

using Clock = std::chrono::steady_clock;

// Used as both the user and the group id that a superuser child switches to.
constexpr uid_t kNobody = 65534;
// How long a killed child's pipes may stay open (held by a process that left
// its group) before they are given up.
constexpr auto kGraceAfterKill = std::chrono::seconds(5);

// Setting -1 makes a second call do nothing, and lets every `>= 0` check elsewhere treat the
// descriptor as closed.
void CloseFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// An entry with no '=' gives npos, so the whole entry is its name.
std::string NameOf(const std::string& entry) {
    return entry.substr(0, entry.find('='));
}

// Any inherited variable named in unsetEnv or setEnv is dropped, and the setEnv pairs are then
// appended. An inherited KORV_RUN_CHANGED=old thus ends as a single KORV_RUN_CHANGED=new.
std::vector<std::string> ChildEnvironment(const ChildOptions& o) {
    auto replaced = [&](const std::string& name) {
        return std::find(o.unsetEnv.begin(), o.unsetEnv.end(), name) != o.unsetEnv.end() ||
               std::any_of(o.setEnv.begin(), o.setEnv.end(),
                           [&](const auto& kv) { return kv.first == name; });
    };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (!replaced(NameOf(*e))) env.emplace_back(*e);
    for (const auto& [name, value] : o.setEnv) env.push_back(name + "=" + value);
    return env;
}

// The pointers point into `strings`, which must stay alive and unresized while they are used; the
// trailing null ends the list as execve expects.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (std::string& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// Between fork and exec only async-signal-safe calls: the parent may have
// threads, and their locks stay taken in the child.
void Disposition(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

// Writes with write(2) and leaves with _exit, so no stdio buffers or exit handlers copied from the
// parent run. The parent sees exit code 127 and this message on its error output.
[[noreturn]] void Fail(const char* what, const char* path) {
    const char* parts[] = {what, " ", path, "\n"};
    for (const char* s : parts) (void)!write(STDERR_FILENO, s, std::strlen(s));
    _exit(127);
}

}  // namespace

// The deadline is set before Start, so the timeout counts from construction.
RunningChild::RunningChild(const std::vector<std::string>& argv, const ChildOptions& o)
    : deadline_(Clock::now() + o.timeout) {
    Start(argv, nullptr, o);
}

RunningChild::RunningChild(const std::function<std::string()>& f, const ChildOptions& o)
    : deadline_(Clock::now() + o.timeout) {
    // This label takes argv[0]'s place only in Fail's messages.
    Start({"a function in a child"}, &f, o);
}

void RunningChild::Start(const std::vector<std::string>& argv,
                         const std::function<std::string()>* f, const ChildOptions& o) {
    // A child that exits before it has read all of its input must not take
    // the test with it: the write fails with EPIPE instead.
    static const bool ignoringSigpipe = [] {
        // The static is initialised once per process, so SIGPIPE is set to ignored once, on the
        // first child.
        Disposition(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)ignoringSigpipe;
    // With no program, pid_ stays -1, so Wait returns at once with exit code -1 and this message.
    if (argv.empty()) {
        run_.err = "no program to run\n";
        return;
    }
    // Copies and pointer arrays are built before the fork so that the child needs no allocation
    // before exec.
    std::vector<std::string> args = argv, env = ChildEnvironment(o);
    std::vector<char*> argp = Pointers(args), envp = Pointers(env);
    const std::string workDir = o.workDir.string();
    // Soft and hard limits are the same; the value is applied only when fileSizeLimit is set.
    const rlimit fileSize{o.fileSizeLimit.value_or(0), o.fileSizeLimit.value_or(0)};

    // With an input file, inFds[1] stays -1, so there is no write end and the cleanup below closes
    // nothing extra.
    int inFds[2] = {-1, -1}, outFds[2], errFds[2];
    if (!o.inputFile.empty()) {
        inFds[0] = open(o.inputFile.c_str(), O_RDONLY | O_CLOEXEC);
        if (inFds[0] < 0) {
            run_.err = "cannot open " + o.inputFile.string() + ": " + std::strerror(errno) + "\n";
            return;
        }
    } else if (pipe2(inFds, O_CLOEXEC) != 0) {
        run_.err = std::string("no pipe: ") + std::strerror(errno) + "\n";
        return;
    }
    // Every end is close-on-exec, so only the dup2 copies on descriptors 0 to 2, which lack that
    // flag, reach the program.
    if (pipe2(outFds, O_CLOEXEC) != 0 || pipe2(errFds, O_CLOEXEC) != 0) {
        run_.err = std::string("no pipe: ") + std::strerror(errno) + "\n";
        CloseFd(inFds[0]);
        CloseFd(inFds[1]);
        return;
    }

    pid_ = fork();
    if (pid_ == 0) {
        // Its own process group, so that a kill reaches whatever it started.
        setpgid(0, 0);
        dup2(inFds[0], STDIN_FILENO);
        dup2(outFds[1], STDOUT_FILENO);
        dup2(errFds[1], STDERR_FILENO);
        // An ignored signal stays ignored across exec, and this process
        // ignores SIGPIPE (above).
        Disposition(SIGPIPE, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        // A blocked signal mask survives fork and exec, so the child starts with nothing blocked.
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (o.fileSizeLimit) {
            // When SIGXFSZ is ignored, a write past the limit returns EFBIG instead of ending the
            // child.
            Disposition(SIGXFSZ, o.ignoreFileSizeSignal ? SIG_IGN : SIG_DFL);
            if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0) Fail("cannot limit", argp[0]);
        }
        if (!workDir.empty() && chdir(workDir.c_str()) != 0) Fail("cannot enter", workDir.c_str());
        // Only an effective root switches. The groups are dropped and the gid is set before
        // setuid, because after setuid the process may no longer change them.
        if (o.asNobody && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
            Fail("cannot become nobody for", argp[0]);
        if (f) {
            environ = envp.data();
            const std::string result = (*f)();
            // Loops over partial writes; a failed write ends the child with status 1.
            for (size_t done = 0; done < result.size();) {
                const ssize_t w = write(STDOUT_FILENO, result.data() + done, result.size() - done);
                if (w <= 0) _exit(1);
                done += static_cast<size_t>(w);
            }
            // _exit skips the destructors and exit handlers of the copied test process.
            _exit(0);
        }
        // execve does no PATH search, so argv[0] must be a path.
        execve(argp[0], argp.data(), envp.data());
        Fail("cannot start", argp[0]);
    }
    // The parent closes the child's ends; an open write end here would keep out_ and err_ from
    // ever reaching end of file.
    CloseFd(inFds[0]);
    CloseFd(outFds[1]);
    CloseFd(errFds[1]);
    in_ = inFds[1];
    out_ = outFds[0];
    err_ = errFds[0];
    if (pid_ < 0) {
        run_.err = std::string("cannot fork: ") + std::strerror(errno) + "\n";
        CloseFd(in_);
        CloseFd(out_);
        CloseFd(err_);
        return;
    }
    // Set from the parent too, so that a Kill right after the fork reaches the group whichever
    // process ran setpgid first.
    setpgid(pid_, pid_);
    input_ = o.input;
    // With no input, the write end closes at once and the child reads end of file.
    if (input_.empty()) CloseFd(in_);
    // Non-blocking, so Pump writes only what the pipe takes and never stalls while the child waits
    // on a full output pipe.
    if (in_ >= 0) fcntl(in_, F_SETFL, fcntl(in_, F_GETFL) | O_NONBLOCK);
}

RunningChild::~RunningChild() {
    if (pid_ > 0 && !waited_) {
        Kill(SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    CloseFd(in_);
    CloseFd(out_);
    CloseFd(err_);
}

void RunningChild::Kill(int signal) {
    if (pid_ <= 0 || waited_) return;
    // Signals the group first, and falls back to the single process if that kill fails.
    if (kill(-pid_, signal) != 0) kill(pid_, signal);
}

int RunningChild::RemainingMs() const {
    // Rounding up turns 0.3 ms left into 1, not a busy 0. The clamp to 0..1000 makes the caller
    // recheck the clock at least once a second.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now());
    return static_cast<int>(std::clamp<int64_t>(left.count(), 0, 1000));
}

bool RunningChild::Pump(int waitMs) {
    pollfd fds[3];
    int* owners[3];
    nfds_t n = 0;
    for (int* fd : {&out_, &err_})
        if (*fd >= 0) {
            fds[n] = {*fd, POLLIN, 0};
            owners[n++] = fd;
        }
    if (in_ >= 0) {
        fds[n] = {in_, POLLOUT, 0};
        owners[n++] = &in_;
    }
    if (n == 0) return false;
    // A failed poll, such as EINTR, still counts as pipes open, so the caller just loops.
    if (poll(fds, n, waitMs) < 0) return true;
    for (nfds_t i = 0; i < n; ++i) {
        if (fds[i].revents == 0) continue;
        int& fd = *owners[i];
        if (&fd == &in_) {
            // Writes from written_ onwards whatever the pipe accepts; a 3 MiB input goes out over
            // many rounds.
            const ssize_t w = write(fd, input_.data() + written_, input_.size() - written_);
            if (w > 0) written_ += static_cast<size_t>(w);
            // A child that stops reading early leaves the rest unread (EPIPE).
            if (written_ == input_.size() || (w < 0 && errno != EAGAIN && errno != EINTR))
                CloseFd(fd);
            continue;
        }
        char buf[65536];
        const ssize_t r = read(fd, buf, sizeof buf);
        if (r > 0)
            (&fd == &out_ ? run_.out : run_.err).append(buf, static_cast<size_t>(r));
        else if (r == 0 || (errno != EAGAIN && errno != EINTR))
            CloseFd(fd);
    }
    return true;
}

const std::string& RunningChild::ReadOutput(size_t bytes) {
    while (run_.out.size() < bytes && out_ >= 0) {
        if (!run_.timedOut && Clock::now() >= deadline_) {
            run_.timedOut = true;
            Kill(SIGKILL);
        }
        if (run_.timedOut && Clock::now() >= deadline_ + kGraceAfterKill) break;
        // After the kill it polls in 100 ms rounds until the grace period ends.
        Pump(run_.timedOut ? 100 : RemainingMs());
    }
    return run_.out;
}

ChildRun RunningChild::Wait() {
    // A second Wait, or a child that never started, gives the stored run.
    if (pid_ <= 0 || waited_) return run_;
    int status = 0;
    bool reaped = false;
    for (;;) {
        const bool timeUp = Clock::now() >= deadline_;
        if (timeUp && !run_.timedOut) {
            run_.timedOut = true;
            Kill(SIGKILL);
        }
        // A process that left the group may still hold the pipes; after the grace period they are
        // closed so the loop can end.
        if (run_.timedOut && Clock::now() >= deadline_ + kGraceAfterKill) {
            CloseFd(in_);
            CloseFd(out_);
            CloseFd(err_);
        }
        if (Pump(run_.timedOut ? 100 : RemainingMs())) continue;
        // Every pipe is closed; the child may still be on its way out.
        const pid_t done = waitpid(pid_, &status, run_.timedOut ? 0 : WNOHANG);
        reaped = done == pid_;
        if (reaped || (done < 0 && errno != EINTR)) break;
        // A 2 ms pause between non-blocking checks keeps the loop from spinning.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    waited_ = true;
    if (!reaped) {
        run_.err += "the child was lost\n";
        return run_;
    }
    // A child ended by a signal keeps exitCode -1 and fills signal instead.
    if (WIFEXITED(status)) run_.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run_.signal = WTERMSIG(status);
    return run_;
}

ChildRun RunChild(const std::vector<std::string>& argv, const ChildOptions& options) {
    // Wait sets waited_, so the temporary's destructor neither kills nor waits again.
    return RunningChild(argv, options).Wait();
}

ChildRun RunInChild(const std::function<std::string()>& f, const ChildOptions& options) {
    return RunningChild(f, options).Wait();
}

}  // namespace korv::test
