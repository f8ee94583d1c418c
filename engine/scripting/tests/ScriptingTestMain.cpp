// The scripting-bridge tests run against one engine start-up (memory manager, static callbacks, the
// object-model classes and the test host class, message tables) and one runtime start with the test
// classes, with the scripting bridge installed.
#include <gtest/gtest.h>

#include "engine/objects/tests/support/EngineTestMain.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/scripting/LazyScriptCache.h"
#include "engine/scripting/ScriptingBridgeImpl.h"
#include "engine/scripting/tests/ScriptingTestClasses.h"
#include "engine/scripting/tests/ScriptingTestSupport.h"
#include "platform/runtime/Runtime.h"

namespace
{
void BeforeStart()
{
    RegisterLazyScriptCache();
}

void RegisterClasses()
{
    sctest::RegisterTestHostClass();
}

bool AfterStart()
{
    rt::RuntimeOptions options;
    options.finalizerThread = false;
    rt::RuntimeInit(options);
    sctest::RegisterScriptingTestClasses();
    InstallScriptingBridge();
    return true;
}

void BeforeStop()
{
    UninstallScriptingBridge();
    rt::RuntimeShutdown();
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.beforeStart = &BeforeStart;
    startup.registerClasses = &RegisterClasses;
    startup.afterStart = &AfterStart;
    startup.beforeStop = &BeforeStop;
    return startup;
}
