// The scene tests run against an engine start-up with the object model, transforms, the game-manager
// classes, build settings and a stand-in render-settings class for the per-scene managers.
#include <gtest/gtest.h>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/player/BuildSettings.h"
#include "engine/player/tests/scenes/ScenesTestClasses.h"

int main(int argc, char** argv)
{
    CurrentThread::SetAsMainThread();
    MemoryManager::AttachThread(0x100000);
    GetStaticCallbackList().RunCreate();
    RegisterObjectModelClassCallbacks();
    RegisterTransformClassCallbacks();
    RegisterBehaviourClassCallbacks();
    RegisterNamedObjectClassCallbacks();
    RegisterGameManagerClassCallbacks();
    RegisterBuildSettingsClassCallbacks();
    scenes_test::RegisterTestRenderSettings();
    Object::InitializeAllClasses();
    Object::CallClassInitializers();
    CreateMessageRegistry();
    Object::CallClassPostInitializers();
    BuildMessageTables();
    InitializeManagerContext();

    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    Object::CallClassCleanups();
    GetStaticCallbackList().RunDestroy();
    return result;
}
