#include "engine/objects/tests/support/EngineTestMain.h"

#include <gtest/gtest.h>

#include "platform/appkit/testing/TemporaryHome.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"

int RunEngineTests(int argc, char** argv, void (*registerClasses)())
{
    ak::testing::UseTemporaryHome(); // none of the tests sees the user's home or application root
    CurrentThread::SetAsMainThread();
    MemoryManager::AttachThread(0x100000);
    GetStaticCallbackList().RunCreate();
    RegisterObjectModelClassCallbacks();
    if (registerClasses != nullptr)
        registerClasses();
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
