/*
 * Gathers the class callback registrations of the 2D settings, bodies, colliders and joints behind
 * a single call.
 */
#include "engine/physics2d/Physics2DClasses.h"

#include "engine/physics2d/Physics2DSettings.h"
#include "engine/physics2d/Rigidbody2D.h"

void RegisterPhysics2DClassCallbacks()
{
    RegisterPhysics2DSettingsClassCallbacks();
    RegisterRigidbody2DClassCallbacks();
    RegisterCollider2DClassCallbacks();
    RegisterPolygonCollider2DClassCallbacks();
    RegisterJoint2DClassCallbacks();
}
