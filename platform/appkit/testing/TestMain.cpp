/*
 * Supplies main for grouped test programs and runs the chosen group's start-up around its tests.
 * Registrations collect in one list; RunTestGroups picks the group and calls RunGroup, which finds
 * the matching start-up by the file that registered it.
 */
#include "platform/appkit/testing/TestMain.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/appkit/testing/TestGroups.h"

namespace
{
struct StartupRegistration
{
    const char* file;
    TestStartup (*startup)();
};

std::vector<StartupRegistration>& StartupRegistrations()
{
    static std::vector<StartupRegistration>* registrations = new std::vector<StartupRegistration>();
    return *registrations;
}

int RunGroup(int group)
{
    TestStartup startup;
    // The first match in registration order wins; with no match, the default TestStartup applies.
    for (const StartupRegistration& registration : StartupRegistrations())
    {
        if (ak::testing::IsStartupOfGroup(group, registration.file))
        {
            startup = registration.startup();
            break;
        }
    }
    if (startup.beforeTests != nullptr)
        startup.beforeTests();
    const int result = RUN_ALL_TESTS();
    if (startup.afterTests != nullptr)
        startup.afterTests();
    return result;
}
} // namespace

bool RegisterTestStartup(const char* file, TestStartup (*startup)())
{
    StartupRegistrations().push_back({file, startup});
    return true;
}

int main(int argc, char** argv)
{
    return ak::testing::RunTestGroups(argc, argv, &RunGroup);
}
