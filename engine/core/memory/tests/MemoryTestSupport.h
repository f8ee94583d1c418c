#pragma once
// Helpers of the memory tests: console capture and running a test body in a child process
// (the memory manager's state is process-wide, so tests that activate or tear it down run alone).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/utilities/Logging.h"

// Collects every console line (log reports and LogConsolePrintf) while it exists and keeps
// them off standard output.
class ConsoleCapture
{
public:
    struct Line
    {
        LogType type;
        std::string text;
    };

    ConsoleCapture()
    {
        Lines().clear();
        m_Previous = GetConsoleHook();
        SetConsoleHook(&Hook);
    }
    ~ConsoleCapture() { SetConsoleHook(m_Previous); }

    static std::vector<Line>& Lines()
    {
        static std::vector<Line> s_Lines;
        return s_Lines;
    }
    static std::string All()
    {
        std::string all;
        for (const Line& line : Lines())
            all += line.text;
        return all;
    }
    static int Count(const std::string& needle)
    {
        int count = 0;
        for (const Line& line : Lines())
            if (line.text.find(needle) != std::string::npos)
                ++count;
        return count;
    }
    static void Clear() { Lines().clear(); }

private:
    static bool Hook(LogType type, const char* format, va_list args)
    {
        std::vector<char> buffer(65536);
        vsnprintf(buffer.data(), buffer.size(), format, args);
        Lines().push_back(Line{type, std::string(buffer.data())});
        return false;
    }

    ConsoleHook m_Previous;
};

// Runs body in a forked child and expects it to end normally without test failures.
template <class Body> void RunInChild(Body body)
{
    fflush(stdout);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        body();
        fflush(stdout);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal "
                                   << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child reported failures (see above)";
}

// Runs body in a forked child and answers the signal that ended it (0 when it exited). The child
// takes the default action for SIGSEGV (a sanitizer's handler would turn it into an exit).
template <class Body> int SignalOfChild(Body body)
{
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0)
    {
        signal(SIGSEGV, SIG_DFL);
        signal(SIGBUS, SIG_DFL);
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}
