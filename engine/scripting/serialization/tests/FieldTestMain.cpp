// The script-field serialization tests run against one engine start-up (memory manager, static
// callbacks, the object-model classes, the script component and script asset classes and the test
// assets, message tables, the persistent manager) and one runtime start with the test classes, with the
// scripting bridge installed.
#include <gtest/gtest.h>

#include "engine/objects/tests/support/EngineTestMain.h"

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

namespace
{
void RegisterClasses()
{
    RegisterBehaviourClassCallbacks();
    RegisterTextAssetClassCallbacks();
    RegisterMonoScriptClassCallbacks();
    RegisterMonoBehaviourClassCallbacks();
    ftest::RegisterFieldTestEngineClasses();
}

bool AfterStart()
{
    InitPersistentManager();

    rt::RuntimeOptions options;
    options.finalizerThread = false;
    rt::RuntimeInit(options);
    ftest::RegisterFieldTestClasses();
    InstallScriptingBridge();
    ftest::ConnectFieldTestWrappers();
    SetFieldSerializationClasses(ftest::MakeFieldTestClasses());
    RegisterDefaultSafeBinaryConversions();
    return true;
}

void BeforeStop()
{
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
