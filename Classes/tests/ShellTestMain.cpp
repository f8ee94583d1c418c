// The shell tests run against one engine start-up: memory manager, the static callback list, the
// class registry with the manager classes and the manager context.
#include <gtest/gtest.h>

#include "platform/appkit/testing/TemporaryHome.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/player/BuildSettings.h"
#include "engine/player/InputManager.h"
#include "engine/player/PlayerSettings.h"
#include "engine/player/TimeManager.h"

int main(int argc, char** argv)
{
    ak::testing::UseTemporaryHome(); // none of the tests sees the user's home or application root
    CurrentThread::SetAsMainThread();
    MemoryManager::AttachThread(0x100000);
    GetStaticCallbackList().RunCreate();

    RegisterObjectModelClassCallbacks();
    RegisterGameManagerClassCallbacks();
    RegisterTimeManagerClassCallbacks();
    RegisterInputManagerClassCallbacks();
    RegisterDelayedCallManagerClassCallbacks();
    RegisterBuildSettingsClassCallbacks();
    RegisterPlayerSettingsClassCallbacks();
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
