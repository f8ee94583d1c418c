// The script-field serialization tests run against one engine start-up (memory manager, static
// callbacks, the object-model classes and the test assets, message tables) and one runtime start with
// the test classes, with the scripting bridge installed.
#include <gtest/gtest.h>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/scripting/ScriptingBridgeImpl.h"
#include "engine/scripting/serialization/tests/FieldTestSupport.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "platform/runtime/Runtime.h"

int main(int argc, char** argv)
{
    CurrentThread::SetAsMainThread();
    MemoryManager::AttachThread(0x100000);
    GetStaticCallbackList().RunCreate();

    RegisterObjectModelClassCallbacks();
    ftest::RegisterFieldTestEngineClasses();
    Object::InitializeAllClasses();
    Object::CallClassInitializers();
    CreateMessageRegistry();
    Object::CallClassPostInitializers();
    BuildMessageTables();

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

    UninstallScriptingBridge();
    rt::RuntimeShutdown();
    Object::CallClassCleanups();
    GetStaticCallbackList().RunDestroy();
    return result;
}
