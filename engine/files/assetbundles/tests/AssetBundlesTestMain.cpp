// The asset-bundle tests run against one engine start-up: memory manager, the static callback list, the
// class registry with the object-model classes, the asset bundle and the test asset classes, the message
// tables and the persistent manager.
#include <gtest/gtest.h>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/files/assetbundles/AssetBundle.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/Object.h"
#include "engine/objects/PersistentManager.h"

namespace bundletest
{
void RegisterBundleTestClasses();
}

int main(int argc, char** argv)
{
    CurrentThread::SetAsMainThread();
    MemoryManager::AttachThread(0x100000);
    GetStaticCallbackList().RunCreate();

    RegisterObjectModelClassCallbacks();
    RegisterNamedObjectClassCallbacks();
    RegisterAssetBundleClassCallbacks();
    bundletest::RegisterBundleTestClasses();
    Object::InitializeAllClasses();
    Object::CallClassInitializers();
    CreateMessageRegistry();
    Object::CallClassPostInitializers();
    BuildMessageTables();
    InitPersistentManager();

    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();

    CleanupPersistentManager();
    Object::CallClassCleanups();
    GetStaticCallbackList().RunDestroy();
    return result;
}
