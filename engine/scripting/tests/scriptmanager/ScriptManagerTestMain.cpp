// The script-manager tests run against one engine start-up (memory manager, static callbacks, the
// object-model classes with TextAsset, MonoScript and MonoManager, message tables) and one start of the
// script runtime through StartScriptingRuntime with the test classes.
#include <clocale>

#include <gtest/gtest.h>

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

int main(int argc, char** argv)
{
    CurrentThread::SetAsMainThread();
    MemoryManager::AttachThread(0x100000);
    GetStaticCallbackList().RunCreate();

    RegisterObjectModelClassCallbacks();
    RegisterGameManagerClassCallbacks();
    RegisterBehaviourClassCallbacks();
    RegisterTransformClassCallbacks();
    RegisterRectTransformClassCallbacks();
    RegisterDelayedCallManagerClassCallbacks();
    smtest::RegisterScriptComponentStandIn();
    RegisterTextAssetClassCallbacks();
    RegisterMonoScriptClassCallbacks();
    RegisterMonoManagerClassCallbacks();
    Object::InitializeAllClasses();
    Object::CallClassInitializers();
    CreateMessageRegistry();
    Object::CallClassPostInitializers();
    BuildMessageTables();

    // The start keeps numbers in the "C" form whatever the locale was before.
    std::setlocale(LC_NUMERIC, "C.UTF-8");
    rt::RuntimeAddStartupRegistration(&smtest::RegisterScriptManagerTestClasses);
    SetScriptingRuntimeUsesFinalizerThread(false);
    const char* const runtimeArgs[] = {""};
    if (!StartScriptingRuntime("Data/Managed", "Data/Managed", 1, runtimeArgs))
        return 1;

    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();

    ShutdownScriptingRuntime();
    Object::CallClassCleanups();
    GetStaticCallbackList().RunDestroy();
    return result;
}
