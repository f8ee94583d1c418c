// The wrapper tests run against one engine start-up (memory manager, static callbacks, the object
// model's classes with Behaviour, MonoBehaviour, TextAsset, MonoScript, the managers and the
// run-time-initialise-on-load manager, message tables), one runtime start with the test classes, and a
// MonoManager in context slot 5 whose class maps know the test classes.
#include <gtest/gtest.h>

#include "engine/objects/tests/support/EngineTestMain.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/BatchDelete.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/transform/Transform.h"
#include "engine/player/RuntimeInitializeOnLoadManager.h"
#include "engine/scripting/LazyScriptCache.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/ScriptingManager.h"
#include "engine/scripting/TextAsset.h"
#include "engine/scripting/tests/wrappers/WrappersTestClasses.h"
#include "platform/runtime/Runtime.h"

namespace
{
MonoManager* s_MonoManager = nullptr;
DelayedCallManager* s_DelayedCalls = nullptr;

void RegisterClasses()
{
    RegisterTransformClassCallbacks();
    RegisterBehaviourClassCallbacks();
    RegisterGameManagerClassCallbacks();
    RegisterDelayedCallManagerClassCallbacks();
    RegisterMonoBehaviourClassCallbacks();
    RegisterTextAssetClassCallbacks();
    RegisterMonoScriptClassCallbacks();
    RegisterMonoManagerClassCallbacks();
    RegisterRuntimeInitializeOnLoadManagerClassCallbacks();
    wrtest::RegisterWrappersTestEngineClasses();
}

bool AfterStart()
{
    rt::RuntimeAddStartupRegistration(&wrtest::RegisterWrappersTestClasses);
    SetScriptingRuntimeUsesFinalizerThread(false);
    const char* const runtimeArgs[] = {""};
    if (!StartScriptingRuntime("Data/Managed", "Data/Managed", 1, runtimeArgs))
        return false;

    s_MonoManager = CreateObjectOfClass<MonoManager>();
    SetManagerPtrInContext(kMonoManager, s_MonoManager);
    s_MonoManager->FillCoreScriptingClasses();
    s_MonoManager->RebuildClassIDMap();
    {
        // The test image lacks most entries of the common table; their reports stay off the console.
        objects_test::LogCapture quiet;
        GetCommonScriptingClasses();
    }
    s_DelayedCalls = CreateObjectOfClass<DelayedCallManager>();
    SetManagerPtrInContext(kDelayedCallManager, s_DelayedCalls);
    return true;
}

void BeforeStop()
{
    SetManagerPtrInContext(kDelayedCallManager, nullptr);
    Object::DeleteInstance(s_DelayedCalls);
    SetManagerPtrInContext(kMonoManager, nullptr);
    Object::DeleteInstance(s_MonoManager);
    ShutdownScriptingRuntime();
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.beforeStart = [] { RegisterLazyScriptCache(); };
    startup.registerClasses = &RegisterClasses;
    startup.batchDelete = true;
    startup.afterStart = &AfterStart;
    startup.beforeStop = &BeforeStop;
    return startup;
}
