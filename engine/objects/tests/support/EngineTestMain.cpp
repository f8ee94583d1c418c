#include "engine/objects/tests/support/EngineTestMain.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/threads/Thread.h"
#include "platform/appkit/MainThread.h"
#include "platform/appkit/testing/TemporaryHome.h"

#include "engine/objects/BatchDelete.h"
#include "engine/objects/GameObject.h"
#include "engine/player/startup/EngineStartup.h"

namespace
{
void (*s_RegisterClasses)() = nullptr;

void RegisterTestProgramClasses()
{
    RegisterObjectModelClassCallbacks();
    if (s_RegisterClasses != nullptr)
        s_RegisterClasses();
}

struct StartupRegistration
{
    const char* file;
    EngineTestStartup (*startup)();
};

std::vector<StartupRegistration>& StartupRegistrations()
{
    static std::vector<StartupRegistration>* registrations = new std::vector<StartupRegistration>();
    return *registrations;
}

// Whether a compiled file name (absolute, or relative to the build folder) names the source file given
// relative to the source root.
bool SameSourceFile(std::string_view compiled, std::string_view source)
{
    if (compiled.size() < source.size() || compiled.substr(compiled.size() - source.size()) != source)
        return false;
    return compiled.size() == source.size() || compiled[compiled.size() - source.size() - 1] == '/';
}

std::string_view Folder(std::string_view file)
{
    const size_t slash = file.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : file.substr(0, slash);
}

std::vector<std::string_view> GroupFiles(const EngineTestGroup& group)
{
    std::vector<std::string_view> files;
    std::string_view rest = group.files;
    while (!rest.empty())
    {
        const size_t end = rest.find('\n');
        files.push_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return files;
}

// The group a test's file belongs to: the group that lists the file, or else the group with a file in
// the longest folder that holds it (a test written in a header next to the group's sources); -1 for none.
int GroupOfFile(std::string_view file)
{
    int best = -1;
    size_t bestFolder = 0;
    for (int g = 0; g < kEngineTestGroupCount; ++g)
    {
        for (std::string_view source : GroupFiles(kEngineTestGroups[g]))
        {
            if (SameSourceFile(file, source))
                return g;
            const std::string_view folder = Folder(source);
            if (folder.size() > bestFolder && SameSourceFile(Folder(file), folder))
            {
                best = g;
                bestFolder = folder.size();
            }
        }
    }
    return best;
}

EngineTestStartup StartupOfGroup(int group)
{
    if (group >= 0)
    {
        for (const StartupRegistration& registration : StartupRegistrations())
        {
            if (GroupOfFile(registration.file) == group)
                return registration.startup();
        }
    }
    EngineTestStartup none;
    none.preInitialize = false;
    none.engineCore = false;
    return none;
}

// gtest's filter rule: "*" and "?" wildcards.
bool MatchesPattern(const char* pattern, const char* text)
{
    if (*pattern == '\0')
        return *text == '\0';
    if (*pattern == '*')
        return MatchesPattern(pattern + 1, text) || (*text != '\0' && MatchesPattern(pattern, text + 1));
    return *text != '\0' && (*pattern == '?' || *pattern == *text) && MatchesPattern(pattern + 1, text + 1);
}

bool MatchesAny(std::string_view patterns, const std::string& name)
{
    while (true)
    {
        const size_t end = patterns.find(':');
        const std::string pattern(patterns.substr(0, end));
        if (MatchesPattern(pattern.c_str(), name.c_str()))
            return true;
        if (end == std::string_view::npos)
            return false;
        patterns = patterns.substr(end + 1);
    }
}

// gtest's filter: "positive patterns[-negative patterns]", an empty positive part meaning every test.
bool Selected(const std::string& filter, const std::string& name)
{
    const size_t dash = filter.find('-');
    const std::string positive = filter.substr(0, dash);
    if (!MatchesAny(positive.empty() ? std::string_view("*") : std::string_view(positive), name))
        return false;
    return dash == std::string::npos || !MatchesAny(std::string_view(filter).substr(dash + 1), name);
}

// The variable that tells a process started by RunGroupsApart which group's tests it runs: the index of the
// group in kEngineTestGroups, -1 for the tests in files of no group. A listing (--gtest_list_tests) with it
// lists that group's tests only; the build's test entries (cmake/run-test-group.sh) run each group so.
const char kGroupVariable[] = "TORVO_TEST_GROUP";

// Runs the program again for each group that has selected tests, one process after the other, with the
// same arguments; fails when one of them fails.
int RunGroupsApart(const std::vector<std::string>& arguments, const std::vector<std::string>& filters)
{
    std::vector<char*> args;
    for (const std::string& argument : arguments)
        args.push_back(const_cast<char*>(argument.c_str()));
    args.push_back(nullptr);
    int result = 0;
    for (size_t g = 0; g < filters.size(); ++g)
    {
        if (filters[g].empty())
            continue;
        std::fflush(stdout);
        std::fflush(stderr);
        const pid_t child = ::fork();
        if (child == 0)
        {
            ::setenv(kGroupVariable, std::to_string(static_cast<int>(g) - 1).c_str(), 1);
            // Each group gets a temporary home of its own, as its own program had.
            ::unsetenv("TORVO_TEST_HOME_OWNER");
            ::execv("/proc/self/exe", args.data());
            std::perror("torvo tests: cannot run the program again");
            std::_Exit(127);
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            result = 1;
    }
    return result;
}
} // namespace

bool RegisterEngineTestStartup(const char* file, EngineTestStartup (*startup)())
{
    StartupRegistrations().push_back({file, startup});
    return true;
}

int RunEngineTests(const EngineTestStartup& startup)
{
    if (startup.beforeStart != nullptr)
        startup.beforeStart();
    if (startup.preInitialize)
        PreInitializeEngine();
    if (startup.engineCore)
    {
        s_RegisterClasses = startup.registerClasses;
        EngineCoreStart core;
        core.registerClasses = &RegisterTestProgramClasses;
        core.registerMessageHandlers = startup.registerMessageHandlers;
        if (startup.batchDelete)
            core.startBatchDelete = &InitializeBatchDelete;
        StartEngineCore(core);
        BuildEngineClassTables();
    }
    if (startup.afterStart != nullptr && !startup.afterStart())
        return 1;

    const int result = RUN_ALL_TESTS();

    if (startup.beforeStop != nullptr)
        startup.beforeStop();
    if (startup.engineCore)
    {
        if (startup.batchDelete)
            CleanupBatchDelete();
        StopEngineCore();
    }
    if (startup.afterStop != nullptr)
        startup.afterStop();
    return result;
}

int main(int argc, char** argv)
{
    // The thread that runs main is the main thread, whichever thread asks first.
    ak::MarkCurrentThreadAsMain();
    CurrentThread::SetAsMainThread();
    const std::vector<std::string> arguments(argv, argv + argc);
    ak::testing::UseTemporaryHome(); // none of the tests sees the user's home or application root
    testing::InitGoogleTest(&argc, argv);

    // A process that RunGroupsApart (or a test runner) started runs, or lists, one group only.
    const char* onlyGroupText = std::getenv(kGroupVariable);
    const int onlyGroup = onlyGroupText != nullptr ? std::atoi(onlyGroupText) : -2;
    if (onlyGroup != -2 && (onlyGroup < -1 || onlyGroup >= kEngineTestGroupCount))
    {
        std::fprintf(stderr, "torvo tests: %s=%s names no group of this program (it has %d)\n",
                     kGroupVariable, onlyGroupText, kEngineTestGroupCount);
        return 1;
    }

    // The selected tests of each group (index 0: tests of no group), as a filter naming each of them.
    const std::string filter = GTEST_FLAG_GET(filter);
    std::vector<std::string> filters(kEngineTestGroupCount + 1);
    int groups = 0;
    int group = -1;
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s)
    {
        const testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t)
        {
            const testing::TestInfo& test = *suite.GetTestInfo(t);
            const std::string name = std::string(suite.name()) + "." + test.name();
            const int g = GroupOfFile(test.file());
            if (!Selected(filter, name) || (onlyGroup != -2 && g != onlyGroup))
                continue;
            std::string& groupFilter = filters[g + 1];
            if (groupFilter.empty())
            {
                ++groups;
                group = g;
            }
            else
            {
                groupFilter += ':';
            }
            groupFilter += name;
        }
    }
    if (onlyGroup != -2)
    {
        group = onlyGroup;
        GTEST_FLAG_SET(filter, filters[group + 1].empty() ? std::string("-*") : filters[group + 1]);
    }
    // A listing starts nothing of the engine.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    if (groups > 1 && onlyGroup == -2)
        return RunGroupsApart(arguments, filters);
    return RunEngineTests(StartupOfGroup(group));
}
