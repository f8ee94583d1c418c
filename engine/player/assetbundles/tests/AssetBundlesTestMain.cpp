// The asset-bundle tests run against one engine start-up: memory manager, the static callback list, the
// class registry with the object-model classes, the asset bundle and the test asset classes, the message
// tables and the persistent manager.
#include <gtest/gtest.h>

#include "engine/objects/tests/support/EngineTestMain.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/player/assetbundles/AssetBundle.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/Object.h"
#include "engine/objects/PersistentManager.h"

namespace bundletest
{
void RegisterBundleTestClasses();
}

namespace
{
void RegisterClasses()
{
    RegisterNamedObjectClassCallbacks();
    RegisterAssetBundleClassCallbacks();
    bundletest::RegisterBundleTestClasses();
}

bool AfterStart()
{
    InitPersistentManager();
    return true;
}

void BeforeStop()
{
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
