// The mesh data tests: the engine core's start-up with the mesh class registered.
#include "engine/objects/tests/support/EngineTestMain.h"

#include "engine/meshes/Mesh.h"

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.registerClasses = [] { RegisterMeshClassCallbacks(); };
    return startup;
}
