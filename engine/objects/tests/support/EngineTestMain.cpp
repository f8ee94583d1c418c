#include "engine/objects/tests/support/EngineTestMain.h"

#include <gtest/gtest.h>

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
} // namespace

int RunEngineTests(int argc, char** argv, const EngineTestStartup& startup)
{
    ak::testing::UseTemporaryHome(); // none of the tests sees the user's home or application root
    if (startup.beforeStart != nullptr)
        startup.beforeStart();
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

    testing::InitGoogleTest(&argc, argv);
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
    return RunEngineTests(argc, argv, GetEngineTestStartup());
}
