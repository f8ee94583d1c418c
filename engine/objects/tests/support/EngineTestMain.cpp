/*
 * Runs a test program's groups, each with the engine parts it asked for. Registrations pair a
 * source file with a function that returns its startup settings; main passes RunEngineGroup to the
 * group runner, which finds the settings for a group number. RunEngineTests then brings the engine
 * up, runs the tests and takes it down, calling the optional hooks around those steps.
 */
#include "engine/objects/tests/support/EngineTestMain.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/threads/Thread.h"
#include "platform/appkit/MainThread.h"
#include "platform/appkit/testing/TestGroups.h"

#include "engine/objects/BatchDelete.h"
#include "engine/objects/GameObject.h"
#include "engine/player/startup/EngineStartup.h"

namespace
{
// Carries the group's own callback to RegisterTestProgramClasses, which takes no arguments, so it
// must be set before StartEngineCore.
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
    // Built on first use, so static initializers in other files can register in any order; never
    // deleted, so it outlives static destruction.
    static std::vector<StartupRegistration>* registrations = new std::vector<StartupRegistration>();
    return *registrations;
}

EngineTestStartup StartupOfGroup(int group)
{
    if (group >= 0)
    {
        for (const StartupRegistration& registration : StartupRegistrations())
        {
            // The first matching registration wins, and its startup function runs only now, not at
            // registration.
            if (ak::testing::IsStartupOfGroup(group, registration.file))
                return registration.startup();
        }
    }
    // A negative or unmatched group runs without pre-initialization or engine core.
    EngineTestStartup none;
    none.preInitialize = false;
    none.engineCore = false;
    return none;
}

int RunEngineGroup(int group)
{
    return RunEngineTests(StartupOfGroup(group));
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
    // A false result yields exit code 1 before any test runs.
    if (startup.afterStart != nullptr && !startup.afterStart())
        return 1;

    const int result = RUN_ALL_TESTS();

    if (startup.beforeStop != nullptr)
        startup.beforeStop();
    if (startup.engineCore)
    {
        // batchDelete has effect only together with engineCore, and its cleanup comes before the
        // core stops.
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
    return ak::testing::RunTestGroups(argc, argv, &RunEngineGroup);
}
