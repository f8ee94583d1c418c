// The preload tests run against one engine start-up in the player's order: memory manager, static
// callbacks, classes (object model, managers, the player's settings managers, preload data, the test
// classes), message tables, the manager context, the persistent manager with the built-in resource
// paths. The preload manager is released before the persistent manager.
#include <gtest/gtest.h>

#include "engine/objects/tests/support/EngineTestMain.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/BuiltinResources.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/PreloadData.h"
#include "engine/player/preload/PreloadManager.h"
#include "engine/player/preload/tests/PreloadTestFiles.h"
#include "engine/interfaces/BuildSettings.h"
#include "engine/interfaces/InputManager.h"
#include "engine/interfaces/PlayerSettings.h"
#include "engine/player/RuntimeInitializeOnLoadManager.h"

namespace preload_test
{
void RegisterSettingsStandIns();
}

namespace
{
void RegisterClasses()
{
    RegisterGameManagerClassCallbacks();
    RegisterPlayerSettingsClassCallbacks();
    RegisterInputManagerClassCallbacks();
    RegisterBuildSettingsClassCallbacks();
    RegisterRuntimeInitializeOnLoadManagerClassCallbacks();
    RegisterPreloadDataClassCallbacks();
    preload_test::RegisterSettingsStandIns();
    preload_test::RegisterPreloadTestClasses();
}

bool AfterStart()
{
    InitPersistentManager();
    RegisterBuiltinResourcePaths(preload_test::DataFolder());
    GetPersistentManager().SetDataFolder(preload_test::DataFolder());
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
    ReleasePreloadManager();
    CleanupPersistentManager();
    preload_test::RemoveWrittenFiles();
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
