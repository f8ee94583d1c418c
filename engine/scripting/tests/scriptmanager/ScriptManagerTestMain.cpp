// The script-manager tests run against one engine start-up (memory manager, static callbacks, the
// object-model classes with TextAsset, MonoScript and MonoManager, message tables) and one start of the
// script runtime through StartScriptingRuntime with the test classes.
#include <clocale>

#include <gtest/gtest.h>

#include "engine/objects/tests/support/EngineTestMain.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/transform/RectTransform.h"
#include "engine/objects/transform/Transform.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/TextAsset.h"
#include "engine/scripting/tests/scriptmanager/ScriptManagerTestClasses.h"
#include "platform/runtime/Runtime.h"

namespace
{
void RegisterClasses()
{
    RegisterGameManagerClassCallbacks();
    RegisterBehaviourClassCallbacks();
    RegisterTransformClassCallbacks();
    RegisterRectTransformClassCallbacks();
    RegisterDelayedCallManagerClassCallbacks();
    smtest::RegisterScriptComponentStandIn();
    RegisterTextAssetClassCallbacks();
    RegisterMonoScriptClassCallbacks();
    RegisterMonoManagerClassCallbacks();
}

bool AfterStart()
{
    // The start keeps numbers in the "C" form whatever the locale was before.
    std::setlocale(LC_NUMERIC, "C.UTF-8");
    rt::RuntimeAddStartupRegistration(&smtest::RegisterScriptManagerTestClasses);
    SetScriptingRuntimeUsesFinalizerThread(false);
    const char* const runtimeArgs[] = {""};
    if (!StartScriptingRuntime("Data/Managed", "Data/Managed", 1, runtimeArgs))
        return false;
    return true;
}

void BeforeStop()
{
    ShutdownScriptingRuntime();
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.registerClasses = &RegisterClasses;
    startup.afterStart = &AfterStart;
    startup.beforeStop = &BeforeStop;
    return startup;
}
