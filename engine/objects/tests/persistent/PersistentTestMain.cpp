// The persistent manager tests run against one engine start-up: memory manager,
// the static callback list, the class registry with the object-model classes
// and the test record class, and the message tables.
#include <gtest/gtest.h>

#include "engine/objects/tests/support/EngineTestMain.h"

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

namespace
{
void RegisterClasses()
{
    persistent_test::RegisterPersistentTestClasses();
}

bool AfterStart()
{
    InitPersistentManager();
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
