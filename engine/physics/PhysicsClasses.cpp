#include "engine/physics/PhysicsClasses.h"

#include "engine/physics/PhysicsManager.h"

TORVO_PHYSICS_CLASSES(TORVO_PLACEHOLDER_IMPLEMENT)

void RegisterPhysicsClassCallbacks()
{
    TORVO_PHYSICS_CLASSES(TORVO_PLACEHOLDER_REGISTER)
    RegisterPhysicsManagerClassCallbacks();
}
