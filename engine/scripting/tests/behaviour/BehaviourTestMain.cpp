// The behaviour tests run against one engine start-up (memory manager, static callbacks, the object
// model's classes with Behaviour, the managers and the script component class, message tables) and one
// runtime start with the test scripts, with the scripting bridge and the runtime's start-up hooks
// installed.
#include <gtest/gtest.h>

#include "engine/objects/tests/support/EngineTestMain.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/scripting/LazyScriptCache.h"
#include "engine/scripting/ScriptingBridgeImpl.h"
#include "engine/scripting/tests/behaviour/BehaviourTestClasses.h"
#include "engine/scripting/tests/behaviour/BehaviourTestSupport.h"
#include "platform/runtime/Runtime.h"

namespace
{
void BeforeStart()
{
    RegisterLazyScriptCache();
}

void RegisterClasses()
{
    RegisterTransformClassCallbacks();
    RegisterBehaviourClassCallbacks();
    RegisterGameManagerClassCallbacks();
    RegisterDelayedCallManagerClassCallbacks();
    bhtest::RegisterEngineClasses();
}

bool AfterStart()
{
    rt::RuntimeOptions options;
    options.finalizerThread = false;
    rt::RuntimeInit(options);
    bhtest::RegisterBehaviourTestClasses();
    InstallScriptingBridge();
    // What the player installs when its runtime starts.
    InstallScriptRuntimeHooks();
    bhtest::CreateScriptManager();
    return true;
}

void BeforeStop()
{
    bhtest::DestroyScriptManager();
    UninstallScriptRuntimeHooks();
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
