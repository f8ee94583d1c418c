// torvo_scenario_check [--log FILE] [--timeout SECONDS] EXPECT_FILE -- COMMAND [ARGS...]: runs the command
// with its standard output and error in one stream and judges that output by the expectation file
// (tools/scenariocheck/ScenarioExpectation.h). Exits 0 when the run meets it; 1 when it does not, naming the
// step it was waiting for and printing the output's last 20 lines; 2 on bad input (a missing or damaged
// expectation file, no command). --log writes the whole output to FILE. --timeout stops the command's
// process group after SECONDS and judges what it printed until then, so a run that hangs still names the
// step it never reached.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tools/scenariocheck/ScenarioExpectation.h"

namespace
{

constexpr size_t kTailLines = 20;

int Usage()
{
    std::fprintf(stderr,
                 "usage: torvo_scenario_check [--log FILE] [--timeout SECONDS] EXPECT_FILE -- COMMAND [ARGS...]\n");
    return 2;
}

struct Run
{
    std::string output;
    std::optional<int32_t> status;  // nothing: killed by a signal
    bool timedOut = false;
    int32_t signal = 0;
};

pid_t g_child = 0;

void ForwardSignal(int signal)
{
    if (g_child > 0)
        kill(-g_child, signal);
}

bool RunCommand(char** argv, double timeoutSeconds, Run* run)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        setpgid(0, 0);
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        close(fds[1]);
        execvp(argv[0], argv);
        std::fprintf(stderr, "torvo_scenario_check: cannot run %s: %s\n", argv[0], std::strerror(errno));
        _exit(127);
    }
    setpgid(child, child);
    g_child = child;
    // A stop of the check (ctest's time limit, ^C) stops the whole run, not only this process.
    signal(SIGTERM, ForwardSignal);
    signal(SIGINT, ForwardSignal);
    close(fds[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    char buffer[65536];
    for (;;)
    {
        int waitMs = -1;
        if (timeoutSeconds > 0)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
            {
                run->timedOut = true;
                kill(-child, SIGKILL);
                break;
            }
            waitMs = static_cast<int>(left.count());
        }
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, waitMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            continue;
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        run->output.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    // Whatever the command left running in its group (a server, a second player) ends with it.
    kill(-child, SIGKILL);
    g_child = 0;
    if (WIFEXITED(status))
        run->status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        run->signal = WTERMSIG(status);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string logPath;
    double timeoutSeconds = 0;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
    {
        if (std::strcmp(argv[i], "--log") == 0 && i + 1 < argc)
            logPath = argv[++i];
        else if (std::strcmp(argv[i], "--timeout") == 0 && i + 1 < argc)
            timeoutSeconds = std::atof(argv[++i]);
        else
            break;
    }
    if (i + 2 >= argc || std::strcmp(argv[i + 1], "--") != 0)
        return Usage();
    const std::string expectationPath = argv[i];
    std::string error;
    const std::optional<scenariocheck::Expectation> expectation =
        scenariocheck::ReadExpectation(expectationPath, &error);
    if (!expectation)
    {
        std::fprintf(stderr, "torvo_scenario_check: %s\n", error.c_str());
        return 2;
    }
    Run run;
    if (!RunCommand(argv + i + 2, timeoutSeconds, &run))
    {
        std::fprintf(stderr, "torvo_scenario_check: cannot start %s: %s\n", argv[i + 2], std::strerror(errno));
        return 2;
    }
    if (!logPath.empty())
        std::ofstream(logPath, std::ios::binary) << run.output;
    const std::vector<std::string> lines = scenariocheck::SplitLines(run.output);
    scenariocheck::Verdict verdict = scenariocheck::Judge(*expectation, lines, run.status);
    if (run.timedOut)
    {
        // The steps reached so far say what the run never got to.
        scenariocheck::Verdict partial = scenariocheck::Judge(*expectation, lines, 0);
        verdict.passed = false;
        verdict.reason = "timed out after " + std::to_string(static_cast<int>(timeoutSeconds)) + " s; " +
                         (partial.passed ? std::string("every step was met") : partial.reason);
    }
    else if (run.signal != 0)
    {
        verdict.passed = false;
        verdict.reason = "the command was killed by signal " + std::to_string(run.signal);
    }
    if (verdict.skipped && !run.timedOut)
    {
        std::printf("scenario skipped: %s\n", verdict.reason.c_str());
        return 0;
    }
    if (verdict.passed)
    {
        std::printf("%s: %zu steps met in %zu lines of output\n", expectationPath.c_str(),
                    expectation->steps.size(), lines.size());
        return 0;
    }
    std::printf("%s: FAILED: %s\n", expectationPath.c_str(), verdict.reason.c_str());
    const size_t first = lines.size() > kTailLines ? lines.size() - kTailLines : 0;
    std::printf("--- the last %zu lines of the output%s%s:\n", lines.size() - first,
                logPath.empty() ? "" : " (all of it in ", logPath.empty() ? "" : (logPath + ")").c_str());
    for (size_t line = first; line < lines.size(); ++line)
        std::printf("%s\n", lines[line].c_str());
    return 1;
}
