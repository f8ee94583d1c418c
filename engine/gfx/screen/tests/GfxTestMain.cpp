// The graphics-layer tests run against an engine start-up with the object model and the texture
// classes registered.
#include "engine/objects/tests/support/EngineTestMain.h"

#include "engine/objects/NamedObject.h"
#include "engine/textures/TextureClasses.h"

EngineTestStartup GetEngineTestStartup()
{
    EngineTestStartup startup;
    startup.registerClasses = []
    {
        RegisterNamedObjectClassCallbacks();
        RegisterTextureClassCallbacks();
    };
    return startup;
}
