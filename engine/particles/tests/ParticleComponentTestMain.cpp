// The particle component tests: the engine core's start-up with the transform, behaviour, renderer and
// particle classes.
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/objects/transform/Transform.h"
#include "engine/particles/ParticleClasses.h"

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.registerClasses = []
    {
        RegisterNamedObjectClassCallbacks();
        RegisterTransformClassCallbacks();
        RegisterBehaviourClassCallbacks();
        RegisterMeshesClassCallbacks();
        RegisterParticlesClassCallbacks();
    };
    return startup;
}
