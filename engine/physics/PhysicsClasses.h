#pragma once
// The 3D physics components as registered engine classes, with their class IDs and bases, so the add,
// remove and conflict rules and loading know them. The rigid body, the colliders and the constant force
// have their own files, as have the joints (engine/physics/Joints.h).
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/PlaceholderClasses.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ConstantForce.h"
#include "engine/physics/Joints.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/TerrainCollider.h"

// X(class, base, class ID, declaration, implementation): see engine/objects/PlaceholderClasses.h.
// No rows left: every 3D physics class has its own behaviour now.
#define TORVO_PHYSICS_CLASSES(X)

TORVO_PHYSICS_CLASSES(TORVO_PLACEHOLDER_DECLARE)

// Registers the class callbacks of the classes above (before Object::InitializeAllClasses).
void RegisterPhysicsClassCallbacks();
