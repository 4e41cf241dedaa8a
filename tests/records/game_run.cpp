#include "game_run.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "app/main_flow.h"
#include "platform/errors.h"
#include "platform/headless/sim_script.h"
#include "support/build_paths.h"
#include "support/test_platform.h"

namespace korv::test {

namespace fs = std::filesystem;

namespace {
constexpr uid_t kNobody = 65534;
}  // namespace

GameRun RunInGame(const fs::path& app, const GameRunOptions& options,
                  const std::function<void(Game&)>& screen) {
    std::istringstream script(options.script);
    HeadlessOptions o = TestOptions(ParseScript(script));
    o.appDir = app.string();
    o.untilMs = options.untilMs;
    o.shots = options.shots;
    std::ostringstream transcript;
    GameRun run;
    {
        TestPlatform p(o, transcript);
        Game g(p);
        try {
            StartUp(g);
            if (options.prepare) options.prepare(g);
            screen(g);
        } catch (const GameExit&) {
            run.exited = true;
        } catch (const RunnerTimeout&) {
            run.timedOut = true;
        }
        p.FinishShots();
        run.songs = g.songs;
    }
    static_cast<Transcript&>(run) = Transcript(transcript.str());
    return run;
}

void BecomeNobodyIfRoot() {
    if (geteuid() != 0) return;
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(125);
}

ChildRun RunChild(const std::vector<std::string>& argv, const std::function<void()>& inChild) {
    ChildRun run;
    int fds[2];
    if (pipe(fds) != 0) return run;
    const pid_t pid = fork();
    if (pid < 0) return run;
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        close(fds[1]);
        if (inChild) inChild();
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(fds[1]);
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) run.out.append(buf, n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

SimChildRun RunSimChild(const fs::path& app, const std::string& script,
                        const std::vector<std::string>& extraArgs,
                        const std::function<void()>& inChild) {
    const fs::path scriptFile = app / "script.txt";
    std::ofstream(scriptFile) << script;
    std::vector<std::string> argv = {SimProgram().string(), "--app-dir", app.string(), "--script",
                                     scriptFile.string()};
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    const ChildRun child = RunChild(argv, inChild);
    SimChildRun run;
    static_cast<Transcript&>(run) = Transcript(child.out);
    run.exitCode = child.exitCode;
    return run;
}

}  // namespace korv::test
