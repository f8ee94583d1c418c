// The settings tests run against one engine start-up: memory manager, static callbacks, the class
// registry with the object-model classes, the manager base classes and the four settings managers.
#include <gtest/gtest.h>

#include "engine/objects/tests/support/EngineTestMain.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/interfaces/BuildSettings.h"
#include "engine/interfaces/PlayerSettings.h"
#include "engine/player/ResourceManager.h"
#include "engine/player/RuntimeInitializeOnLoadManager.h"

namespace
{
void RegisterClasses()
{
    RegisterTransformClassCallbacks();
    RegisterGameManagerClassCallbacks();
    RegisterBuildSettingsClassCallbacks();
    RegisterPlayerSettingsClassCallbacks();
    RegisterResourceManagerClassCallbacks();
    RegisterRuntimeInitializeOnLoadManagerClassCallbacks();
    // The textures the player settings refer to.
    RegisterNamedObjectClassCallbacks();
    RegisterTextureClassCallbacks();
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.registerClasses = &RegisterClasses;
    return startup;
}
