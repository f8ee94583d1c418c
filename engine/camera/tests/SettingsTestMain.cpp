// The settings-manager tests run against an engine start-up with the game-manager classes and the
// two settings classes registered, and a private preferences folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/QualitySettings.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/Preferences.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"

int main(int argc, char** argv)
{
    char scratch[] = "/tmp/torvo-camera-tests-XXXXXX";
    if (mkdtemp(scratch) == nullptr)
        return 1;
    setenv("TORVO_APP_ROOT", scratch, 1);
    ReloadPreferencesForTests();

    CurrentThread::SetAsMainThread();
    MemoryManager::AttachThread(0x100000);
    GetStaticCallbackList().RunCreate();
    RegisterObjectModelClassCallbacks();
    RegisterGameManagerClassCallbacks();
    RegisterQualitySettingsClassCallbacks();
    RegisterGraphicsSettingsClassCallbacks();
    Object::InitializeAllClasses();
    Object::CallClassInitializers();
    CreateMessageRegistry();
    Object::CallClassPostInitializers();
    BuildMessageTables();

    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    Object::CallClassCleanups();
    GetStaticCallbackList().RunDestroy();
    std::system((std::string("rm -rf ") + scratch).c_str());
    return result;
}
