// The script-field serialization tests run against one engine start-up (memory manager, static
// callbacks, the object-model classes, the script component and script asset classes and the test
// assets, message tables, the persistent manager) and one runtime start with the test classes, with the
// scripting bridge installed.
#include <gtest/gtest.h>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/PersistentManager.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/ScriptingBridgeImpl.h"
#include "engine/scripting/TextAsset.h"
#include "engine/scripting/serialization/tests/FieldTestSupport.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "platform/runtime/Runtime.h"

int main(int argc, char** argv)
{
    CurrentThread::SetAsMainThread();
    MemoryManager::AttachThread(0x100000);
    GetStaticCallbackList().RunCreate();

    RegisterObjectModelClassCallbacks();
    RegisterBehaviourClassCallbacks();
    RegisterTextAssetClassCallbacks();
    RegisterMonoScriptClassCallbacks();
    RegisterMonoBehaviourClassCallbacks();
    ftest::RegisterFieldTestEngineClasses();
    Object::InitializeAllClasses();
    Object::CallClassInitializers();
    CreateMessageRegistry();
    Object::CallClassPostInitializers();
    BuildMessageTables();
    InitPersistentManager();

    rt::RuntimeOptions options;
    options.finalizerThread = false;
    rt::RuntimeInit(options);
    ftest::RegisterFieldTestClasses();
    InstallScriptingBridge();
    ftest::ConnectFieldTestWrappers();
    SetFieldSerializationClasses(ftest::MakeFieldTestClasses());
    RegisterDefaultSafeBinaryConversions();

    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();

    // Objects the tests loaded are still registered: delete them before the registry goes.
    {
        dynamic_array<int32_t, alignof(int32_t)> ids;
        Object::FindObjectIdsOfType(0, ids, false);
        for (int32_t id : ids)
            if (Object* object = Object::IDToPointer(id))
                Object::DeleteInstance(object);
    }
    CleanupPersistentManager();
    UninstallScriptingBridge();
    rt::RuntimeShutdown();
    Object::CallClassCleanups();
    GetStaticCallbackList().RunDestroy();
    return result;
}
