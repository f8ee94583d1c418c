// The render-loop tests run against an engine start-up with the object model and the texture
// classes registered.
#include <gtest/gtest.h>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/NamedObject.h"
#include "engine/textures/TextureClasses.h"

int main(int argc, char** argv)
{
    CurrentThread::SetAsMainThread();
    MemoryManager::AttachThread(0x100000);
    GetStaticCallbackList().RunCreate();
    RegisterObjectModelClassCallbacks();
    RegisterNamedObjectClassCallbacks();
    RegisterTextureClassCallbacks();
    Object::InitializeAllClasses();
    Object::CallClassInitializers();
    CreateMessageRegistry();
    Object::CallClassPostInitializers();
    BuildMessageTables();

    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    Object::CallClassCleanups();
    GetStaticCallbackList().RunDestroy();
    return result;
}
