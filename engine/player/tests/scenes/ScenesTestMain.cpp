// The scene tests run against an engine start-up with the object model, transforms, the game-manager
// classes, build settings and a stand-in render-settings class for the per-scene managers.
#include <gtest/gtest.h>

#include "engine/objects/tests/support/EngineTestMain.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/interfaces/BuildSettings.h"
#include "engine/player/tests/scenes/ScenesTestClasses.h"

namespace
{
void RegisterClasses()
{
    RegisterTransformClassCallbacks();
    RegisterBehaviourClassCallbacks();
    RegisterNamedObjectClassCallbacks();
    RegisterGameManagerClassCallbacks();
    RegisterBuildSettingsClassCallbacks();
    scenes_test::RegisterTestRenderSettings();
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.registerClasses = &RegisterClasses;
    return startup;
}
