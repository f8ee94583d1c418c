// The behaviour tests run against one engine start-up: memory manager, the static callback list, the
// class registry with the object-model classes, Behaviour and the test classes, and the message tables.
#include <gtest/gtest.h>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/TagManager.h"
#include "engine/objects/tests/behaviours/BehavioursTestSupport.h"
#include "engine/objects/transform/Transform.h"

int main(int argc, char** argv)
{
    CurrentThread::SetAsMainThread();
    MemoryManager::AttachThread(0x100000);
    GetStaticCallbackList().RunCreate();

    RegisterObjectModelClassCallbacks();
    RegisterTransformClassCallbacks();
    RegisterBehaviourClassCallbacks();
    RegisterGameManagerClassCallbacks();
    RegisterDelayedCallManagerClassCallbacks();
    RegisterTagManagerClassCallbacks();
    behaviours_test::RegisterTestClasses();
    Object::InitializeAllClasses();
    InitializeManagerContext();
    Object::CallClassInitializers();
    CreateMessageRegistry();
    behaviours_test::RegisterTestMessageHandlers();
    Object::CallClassPostInitializers();
    BuildMessageTables();

    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();

    Object::CallClassCleanups();
    GetStaticCallbackList().RunDestroy();
    return result;
}
