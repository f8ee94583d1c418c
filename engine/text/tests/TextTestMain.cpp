// The text layout tests: the engine core's start-up with the texture, material, mesh and font classes.
#include "engine/meshes/Mesh.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/shaders/Material.h"
#include "engine/text/Font.h"
#include "engine/textures/TextureClasses.h"

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.registerClasses = []
    {
        RegisterNamedObjectClassCallbacks();
        RegisterTextureClassCallbacks();
        RegisterShadersClassCallbacks();
        RegisterMeshClassCallbacks();
        RegisterFontClass();
    };
    return startup;
}
