// The manager tests run against one engine start-up: memory manager, the static callback list, the
// class registry with the object-model classes, the manager base classes and the stand-in managers,
// the message tables and the manager context's class-ID column.
#include <gtest/gtest.h>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/tests/ObjectsTestSupport.h"
#include "engine/objects/tests/managers/ManagersTestClasses.h"
#include "engine/objects/transform/Transform.h"

int main(int argc, char** argv)
{
    CurrentThread::SetAsMainThread();
    MemoryManager::AttachThread(0x100000);
    GetStaticCallbackList().RunCreate();

    RegisterObjectModelClassCallbacks();
    RegisterTransformClassCallbacks();
    RegisterGameManagerClassCallbacks();
    RegisterNamedObjectClassCallbacks();
    managers_test::RegisterManagerTestClassCallbacks();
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
