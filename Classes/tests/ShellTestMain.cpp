// The shell tests run against one engine start-up: memory manager, the static callback list, the
// class registry with the manager classes and the manager context.
#include <gtest/gtest.h>

#include "engine/objects/tests/support/EngineTestMain.h"

#include "engine/camera/CameraClasses.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/interfaces/BuildSettings.h"
#include "engine/interfaces/InputManager.h"
#include "engine/interfaces/PlayerSettings.h"
#include "engine/interfaces/TimeManager.h"

namespace
{
void RegisterClasses()
{
    RegisterGameManagerClassCallbacks();
    RegisterTimeManagerClassCallbacks();
    RegisterInputManagerClassCallbacks();
    RegisterDelayedCallManagerClassCallbacks();
    RegisterBuildSettingsClassCallbacks();
    RegisterPlayerSettingsClassCallbacks();
    // Native messages find game objects by their transforms.
    RegisterNamedObjectClassCallbacks();
    RegisterTransformClassCallbacks();
    RegisterCameraClassCallbacks();
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.registerClasses = &RegisterClasses;
    return startup;
}
