#include "platform/appkit/testing/TestGroups.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/appkit/testing/TemporaryHome.h"

namespace ak::testing
{
namespace
{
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

std::vector<std::string_view> GroupFiles(const TestGroup& group)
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

struct EnvironmentRegistration
{
    const char* file;
    ::testing::Environment* (*make)();
};

std::vector<EnvironmentRegistration>& EnvironmentRegistrations()
{
    static std::vector<EnvironmentRegistration>* registrations = new std::vector<EnvironmentRegistration>();
    return *registrations;
}

struct PreparationRegistration
{
    const char* file;
    void (*prepare)();
};

std::vector<PreparationRegistration>& PreparationRegistrations()
{
    static std::vector<PreparationRegistration>* registrations = new std::vector<PreparationRegistration>();
    return *registrations;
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
// group in kTestGroups, -1 for the tests in files of no group. A listing (--gtest_list_tests) with it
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

int GroupOfFile(std::string_view file)
{
    int best = -1;
    size_t bestFolder = 0;
    for (int g = 0; g < kTestGroupCount; ++g)
    {
        for (std::string_view source : GroupFiles(kTestGroups[g]))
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

bool GroupListsFile(int group, std::string_view file)
{
    if (group < 0 || group >= kTestGroupCount)
        return false;
    for (std::string_view source : GroupFiles(kTestGroups[group]))
    {
        if (SameSourceFile(file, source))
            return true;
    }
    return false;
}

bool IsStartupOfGroup(int group, std::string_view file)
{
    if (group < 0 || group >= kTestGroupCount)
        return false;
    const std::string_view startup = kTestGroups[group].startup;
    if (!startup.empty())
        return SameSourceFile(file, startup);
    if (GroupListsFile(group, file))
        return true;
    // A shared start-up serves the groups that name or list it only, wherever its file lies.
    for (int g = 0; g < kTestGroupCount; ++g)
    {
        if (*kTestGroups[g].startup != '\0' && SameSourceFile(file, kTestGroups[g].startup))
            return false;
    }
    return GroupOfFile(file) == group;
}

bool RegisterGroupEnvironment(const char* file, ::testing::Environment* (*make)())
{
    EnvironmentRegistrations().push_back({file, make});
    return true;
}

bool RegisterGroupPreparation(const char* file, void (*prepare)())
{
    PreparationRegistrations().push_back({file, prepare});
    return true;
}

int RunTestGroups(int argc, char** argv, int (*run)(int group))
{
    const std::vector<std::string> arguments(argv, argv + argc);
    UseTemporaryHome(); // none of the tests sees the user's home or application root
    ::testing::InitGoogleTest(&argc, argv);

    // A process that RunGroupsApart (or a test runner) started runs, or lists, one group only.
    const char* onlyGroupText = std::getenv(kGroupVariable);
    const int onlyGroup = onlyGroupText != nullptr ? std::atoi(onlyGroupText) : -2;
    if (onlyGroup != -2 && (onlyGroup < -1 || onlyGroup >= kTestGroupCount))
    {
        std::fprintf(stderr, "torvo tests: %s=%s names no group of this program (it has %d)\n", kGroupVariable,
                     onlyGroupText, kTestGroupCount);
        return 1;
    }

    // The selected tests of each group (index 0: tests of no group), as a filter naming each of them.
    const std::string filter = GTEST_FLAG_GET(filter);
    std::vector<std::string> filters(kTestGroupCount + 1);
    int groups = 0;
    int group = -1;
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s)
    {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t)
        {
            const ::testing::TestInfo& test = *suite.GetTestInfo(t);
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
    // A listing starts nothing.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    if (groups > 1 && onlyGroup == -2)
        return RunGroupsApart(arguments, filters);
    // The preparations and environments of the group's files; gtest owns the environments.
    for (const PreparationRegistration& registration : PreparationRegistrations())
    {
        if (GroupListsFile(group, registration.file))
            registration.prepare();
    }
    for (const EnvironmentRegistration& registration : EnvironmentRegistrations())
    {
        if (GroupListsFile(group, registration.file))
            ::testing::AddGlobalTestEnvironment(registration.make());
    }
    return run(group);
}
} // namespace ak::testing
