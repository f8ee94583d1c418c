#include "engine/physics2d/Physics2DClasses.h"

#include "engine/physics2d/Physics2DSettings.h"
#include "engine/physics2d/Rigidbody2D.h"

TORVO_IMPLEMENT_CLASS(PolygonCollider2D, "PolygonCollider2D")

void RegisterPhysics2DClassCallbacks()
{
    RegisterPhysics2DSettingsClassCallbacks();
    RegisterRigidbody2DClassCallbacks();
    RegisterCollider2DClassCallbacks();
    RegisterClassCallbacks(PolygonCollider2D::kClassID, &PolygonCollider2D::RegisterClassInfoStatic, nullptr,
                           nullptr, nullptr);
    RegisterJoint2DClassCallbacks();
}
