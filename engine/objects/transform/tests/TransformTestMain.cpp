// The transform tests run against one engine start-up: memory manager, the static callback list, the
// class registry with the object-model classes, the transform and the test listener, and the message
// tables.
#include <gtest/gtest.h>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/objects/transform/tests/TransformWorld.h"

int main(int argc, char** argv)
{
    CurrentThread::SetAsMainThread();
    MemoryManager::AttachThread(0x100000);
    GetStaticCallbackList().RunCreate();

    RegisterObjectModelClassCallbacks();
    RegisterTransformClassCallbacks();
    RegisterTransformListenerClass();
    Object::InitializeAllClasses();
    Object::CallClassInitializers();
    CreateMessageRegistry();
    RegisterTransformListenerHandlers();
    Object::CallClassPostInitializers();
    BuildMessageTables();

    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();

    Object::CallClassCleanups();
    GetStaticCallbackList().RunDestroy();
    return result;
}
