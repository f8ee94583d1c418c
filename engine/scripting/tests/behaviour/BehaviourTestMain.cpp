// The behaviour tests run against one engine start-up (memory manager, static callbacks, the object
// model's classes with Behaviour, the managers and the script component class, message tables) and one
// runtime start with the test scripts, with the scripting bridge installed.
#include <gtest/gtest.h>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/scripting/LazyScriptCache.h"
#include "engine/scripting/ScriptingBridgeImpl.h"
#include "engine/scripting/tests/behaviour/BehaviourTestClasses.h"
#include "engine/scripting/tests/behaviour/BehaviourTestSupport.h"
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
    bhtest::RegisterEngineClasses();
    Object::InitializeAllClasses();
    InitializeManagerContext();
    Object::CallClassInitializers();
    CreateMessageRegistry();
    Object::CallClassPostInitializers();
    BuildMessageTables();

    rt::RuntimeOptions options;
    options.finalizerThread = false;
    rt::RuntimeInit(options);
    bhtest::RegisterBehaviourTestClasses();
    InstallScriptingBridge();
    bhtest::CreateScriptManager();

    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();

    bhtest::DestroyScriptManager();
    UninstallScriptingBridge();
    rt::RuntimeShutdown();
    Object::CallClassCleanups();
    GetStaticCallbackList().RunDestroy();
    return result;
}
