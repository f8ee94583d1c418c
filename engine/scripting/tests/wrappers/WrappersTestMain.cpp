// The wrapper tests run against one engine start-up (memory manager, static callbacks, the object
// model's classes with Behaviour, MonoBehaviour, TextAsset, MonoScript, the managers and the
// run-time-initialise-on-load manager, message tables), one runtime start with the test classes, and a
// MonoManager in context slot 5 whose class maps know the test classes.
#include <gtest/gtest.h>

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

int main(int argc, char** argv)
{
    CurrentThread::SetAsMainThread();
    MemoryManager::AttachThread(0x100000);
    RegisterLazyScriptCache();
    GetStaticCallbackList().RunCreate();

    RegisterObjectModelClassCallbacks();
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
    Object::InitializeAllClasses();
    InitializeManagerContext();
    Object::CallClassInitializers();
    CreateMessageRegistry();
    Object::CallClassPostInitializers();
    BuildMessageTables();
    InitializeBatchDelete();

    rt::RuntimeAddStartupRegistration(&wrtest::RegisterWrappersTestClasses);
    SetScriptingRuntimeUsesFinalizerThread(false);
    const char* const runtimeArgs[] = {""};
    if (!StartScriptingRuntime("Data/Managed", "Data/Managed", 1, runtimeArgs))
        return 1;

    MonoManager* monoManager = CreateObjectOfClass<MonoManager>();
    SetManagerPtrInContext(kMonoManager, monoManager);
    monoManager->FillCoreScriptingClasses();
    monoManager->RebuildClassIDMap();
    {
        // The test image lacks most entries of the common table; their reports stay off the console.
        objects_test::LogCapture quiet;
        GetCommonScriptingClasses();
    }
    DelayedCallManager* delayedCalls = CreateObjectOfClass<DelayedCallManager>();
    SetManagerPtrInContext(kDelayedCallManager, delayedCalls);

    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();

    SetManagerPtrInContext(kDelayedCallManager, nullptr);
    Object::DeleteInstance(delayedCalls);
    SetManagerPtrInContext(kMonoManager, nullptr);
    Object::DeleteInstance(monoManager);
    ShutdownScriptingRuntime();
    CleanupBatchDelete();
    Object::CallClassCleanups();
    GetStaticCallbackList().RunDestroy();
    return result;
}
