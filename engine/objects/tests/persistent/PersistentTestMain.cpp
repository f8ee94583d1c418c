// The persistent manager tests run against one engine start-up: memory manager,
// the static callback list, the class registry with the object-model classes
// and the test record class, and the message tables.
#include <gtest/gtest.h>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/Object.h"
#include "engine/objects/PersistentManager.h"

namespace persistent_test
{
void RegisterPersistentTestClasses();
}

int main(int argc, char** argv)
{
    CurrentThread::SetAsMainThread();
    MemoryManager::AttachThread(0x100000);
    GetStaticCallbackList().RunCreate();

    RegisterObjectModelClassCallbacks();
    persistent_test::RegisterPersistentTestClasses();
    Object::InitializeAllClasses();
    Object::CallClassInitializers();
    CreateMessageRegistry();
    Object::CallClassPostInitializers();
    BuildMessageTables();
    InitPersistentManager();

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
    Object::CallClassCleanups();
    GetStaticCallbackList().RunDestroy();
    return result;
}
