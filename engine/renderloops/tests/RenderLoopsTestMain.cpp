// The render-loop tests run against an engine start-up with the object model, the texture classes and
// the camera registered.
#include <gtest/gtest.h>

#include "engine/objects/tests/support/EngineTestMain.h"

#include "engine/camera/Camera.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/NamedObject.h"
#include "engine/textures/TextureClasses.h"

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.registerClasses = []
    {
        RegisterNamedObjectClassCallbacks();
        RegisterTextureClassCallbacks();
        RegisterCameraClass();
    };
    return startup;
}
