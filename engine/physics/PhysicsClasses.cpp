#include "engine/physics/PhysicsClasses.h"

TORVO_PHYSICS_CLASSES(TORVO_PLACEHOLDER_IMPLEMENT)

void RegisterPhysicsClassCallbacks()
{
    TORVO_PHYSICS_CLASSES(TORVO_PLACEHOLDER_REGISTER)
}
