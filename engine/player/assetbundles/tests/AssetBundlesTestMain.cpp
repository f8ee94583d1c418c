// The asset-bundle tests run against one engine start-up: memory manager, the static callback list, the
// class registry with the object-model classes, the delayed-call manager, the asset bundle and the test asset
// classes, the message tables and the persistent manager.
#include <gtest/gtest.h>

#include "engine/objects/tests/support/EngineTestMain.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/Object.h"
#include "engine/objects/PersistentManager.h"
#include "engine/player/assetbundles/AssetBundle.h"

namespace bundletest
{
void RegisterBundleTestClasses();
}

namespace
{
void RegisterClasses()
{
    RegisterNamedObjectClassCallbacks();
    RegisterGameManagerClassCallbacks();
    RegisterDelayedCallManagerClassCallbacks(); // the download's completion hook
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
