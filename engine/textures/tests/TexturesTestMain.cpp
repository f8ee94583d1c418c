// The texture unit tests: the engine core's start-up with the texture classes registered.
#include "engine/objects/NamedObject.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/textures/TextureClasses.h"

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.registerClasses = []
    {
        RegisterNamedObjectClassCallbacks();
        RegisterTextureClassCallbacks();
    };
    return startup;
}
