// The 3D physics tests run against one engine start-up with the manager classes and the physics
// classes registered, so the kit starts as the physics manager's class initialisation does.
#include "engine/objects/tests/support/EngineTestMain.h"

#include "engine/meshes/Mesh.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics/PhysicsClasses.h"
#include "engine/physics/tests/PhysicsRecorder.h"
#include "engine/interfaces/TimeManager.h"

namespace
{
void RegisterClasses()
{
    RegisterGameManagerClassCallbacks();
    RegisterTransformClassCallbacks();
    RegisterMeshClassCallbacks();
    RegisterMeshesClassCallbacks();
    RegisterTimeManagerClassCallbacks();
    RegisterPhysicsClassCallbacks();
    RegisterPhysicsRecorderClass();
    RegisterDelayedCallManagerClassCallbacks();
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.registerClasses = &RegisterClasses;
    return startup;
}
