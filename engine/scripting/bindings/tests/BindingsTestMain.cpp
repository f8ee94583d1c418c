// The binding tests run against one engine start-up (memory manager, static callbacks, the object
// model's classes with transforms, behaviours, script components, script assets, the tag manager and
// the managers, message tables), one runtime start with the script-side engine classes, the core
// bodies and the game classes, and a MonoManager in context slot 5 whose class maps know them.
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
#include "engine/objects/TagManager.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/transform/Transform.h"
#include "engine/scripting/LazyScriptCache.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/ScriptingManager.h"
#include "engine/scripting/ScriptingObjectOperations.h"
#include "engine/scripting/api/core/EngineApi.h"
#include "engine/scripting/bindings/CoreBindings.h"
#include "engine/scripting/bindings/tests/BindingsTestClasses.h"
#include "platform/runtime/Runtime.h"

// Brings the engine up, then the script runtime, then the managers, runs the tests and takes it
// all down in roughly the opposite order. The tests share this one process-wide state, so whatever
// a test leaves behind is seen by those after it.
int main(int argc, char** argv)
{
    CurrentThread::SetAsMainThread();
    MemoryManager::AttachThread(0x100000);
    RegisterLazyScriptCache();
    GetStaticCallbackList().RunCreate();

    // Class registrations come before InitializeAllClasses so that it covers them; a class added
    // to these tests needs its registration in this group.
    RegisterObjectModelClassCallbacks();
    RegisterTransformClassCallbacks();
    RegisterBehaviourClassCallbacks();
    RegisterGameManagerClassCallbacks();
    RegisterDelayedCallManagerClassCallbacks();
    RegisterTagManagerClassCallbacks();
    RegisterMonoBehaviourClassCallbacks();
    RegisterMonoScriptClassCallbacks();
    RegisterMonoManagerClassCallbacks();
    Object::InitializeAllClasses();
    InitializeManagerContext();
    Object::CallClassInitializers();
    CreateMessageRegistry();
    Object::CallClassPostInitializers();
    BuildMessageTables();
    InitializeBatchDelete();

    // The bindings, the engine's script API and the test classes are handed over before the
    // runtime starts, since the last is a start-up registration.
    InstallCoreBindings();
    TorvoEngine::InstallEngineScriptingApi();
    rt::RuntimeAddStartupRegistration(&bindtest::RegisterBindingsTestClasses);
    SetScriptingRuntimeUsesFinalizerThread(false);
    const char* const runtimeArgs[] = {""};
    // A failed start ends the process with code 1 before a test has run, skipping the teardown
    // below.
    if (!StartScriptingRuntime("Data/Managed", "Data/Managed", 1, runtimeArgs))
        return 1;

    MonoManager* monoManager = CreateObjectOfClass<MonoManager>();
    SetManagerPtrInContext(kMonoManager, monoManager);
    monoManager->FillCoreScriptingClasses();
    monoManager->RebuildClassIDMap();
    {
        // The braces limit the log capture to this one lookup; messages from the tests themselves
        // are not held back.
        objects_test::LogCapture quiet;
        GetCommonScriptingClasses();
    }
    InstallComponentScriptHooks();
    DelayedCallManager* delayedCalls = CreateObjectOfClass<DelayedCallManager>();
    SetManagerPtrInContext(kDelayedCallManager, delayedCalls);
    TagManager* tags = CreateObjectOfClass<TagManager>();
    SetManagerPtrInContext(kTagManager, tags);

    testing::InitGoogleTest(&argc, argv);
    // The result is kept rather than returned at once, so the teardown runs after failed tests
    // too.
    const int result = RUN_ALL_TESTS();
    // Script-side coroutine handles release their engine records when finalised.
    rt::GCWaitForPendingFinalizers();
    // A second wait gives finalisers that became due during the first a chance to run while the
    // engine is still up.
    rt::GCWaitForPendingFinalizers();

    // Managers go in the reverse of their creation order, and each slot is cleared before its
    // object is deleted so that the context does not hold a dangling pointer.
    SetManagerPtrInContext(kTagManager, nullptr);
    Object::DeleteInstance(tags);
    SetManagerPtrInContext(kDelayedCallManager, nullptr);
    Object::DeleteInstance(delayedCalls);
    UninstallComponentScriptHooks();
    SetManagerPtrInContext(kMonoManager, nullptr);
    Object::DeleteInstance(monoManager);
    ShutdownScriptingRuntime();
    CleanupBatchDelete();
    Object::CallClassCleanups();
    GetStaticCallbackList().RunDestroy();
    return result;
}
