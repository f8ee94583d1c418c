// The GUI drawing tests: the engine core's start-up with the texture, material, mesh and text classes
// that the style drawing resolves by instance ID.
#include "engine/interfaces/TextureClasses.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/objects/transform/Transform.h"
#include "engine/shaders/Material.h"
#include "engine/text/TextClasses.h"

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.registerClasses = []
    {
        RegisterNamedObjectClassCallbacks();
        RegisterTransformClassCallbacks();
        RegisterBehaviourClassCallbacks();
        RegisterTextureClassCallbacks();
        RegisterShadersClassCallbacks();
        RegisterMeshesClassCallbacks();
        RegisterMeshClassCallbacks();
        RegisterTextClassCallbacks();
    };
    return startup;
}
