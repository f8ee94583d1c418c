#include "engine/physics/PhysicsClasses.h"

TORVO_PHYSICS_CLASSES(TORVO_PLACEHOLDER_IMPLEMENT)

void RegisterPhysicsClassCallbacks()
{
    RegisterRigidbodyClassCallbacks();
    RegisterColliderClassCallbacks();
    RegisterTerrainColliderClassCallbacks();
    RegisterConstantForceClassCallbacks();
    RegisterJointClassCallbacks();
    TORVO_PHYSICS_CLASSES(TORVO_PLACEHOLDER_REGISTER)
    RegisterPhysicsManagerClassCallbacks();
}
