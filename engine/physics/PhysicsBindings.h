#pragma once
// Native bodies of the script-side 3D physics classes (Physics, ContactPoint, Rigidbody, the joints and
// the colliders), registered against the one internal-call list; the table of script classes they
// create; and the script Collision made from a reported contact pair for the collision messages.
//
// Every body that acts on a component turns its script wrapper into the native component through
// ScriptingWrapperToNative first: a null or destroyed wrapper raises NullReferenceException with an
// empty message before anything runs. Object parameters other than the receiver (connected body,
// material, mesh) travel as instance IDs, 0 for null or destroyed.
#include "engine/scripting/ScriptingTypes.h"

struct CollisionReport;
class Object;

// The script classes the bindings create or fill, looked up in "TorvoEngine.dll", namespace
// "TorvoEngine". "Collision" and "ControllerColliderHit" are required (a missing one is reported by the
// lookup); the others stay null silently.
struct PhysicsScriptingClasses
{
    ScriptingClassPtr clothSphereColliderPair = nullptr;
    ScriptingClassPtr collision = nullptr;
    ScriptingClassPtr contactPoint = nullptr;
    ScriptingClassPtr controllerColliderHit = nullptr;
    ScriptingClassPtr raycastHit = nullptr;
};
// Created and filled on first use; the runtime's tear-down frees it and its next set-up fills it again.
PhysicsScriptingClasses& GetPhysicsScriptingClasses();
// Whether the table exists now (no lookup).
bool HasPhysicsScriptingClasses();

// The native object behind a script wrapper; a null wrapper, or one whose native object is gone,
// raises NullReferenceException (empty message) and does not return.
Object* ScriptingWrapperToNativeObject(const void* wrapper);
template <class T> T* ScriptingWrapperToNative(const void* wrapper)
{
    return static_cast<T*>(ScriptingWrapperToNativeObject(wrapper));
}

// The script Collision of the report's receiving side (side 0: colliderA receives, side 1: colliderB);
// null while the script classes it needs are missing.
ScriptingObjectPtr ConvertCollisionToScript(const CollisionReport& report);

void RegisterPhysicsBindings();
// Adds RegisterPhysicsBindings to the runtime start's internal-call registration lists (once).
void InstallPhysicsBindings();
// The scripting bridge's physics module (collision message arguments through the physics module);
// installed while the physics module object exists.
void InstallScriptPhysicsModule();
void UninstallScriptPhysicsModule();
