// The vehicle's one seam to the 3D physics members of the script side: layer lookup by name, the
// joints between two part bodies, the colliders of part templates and per-pair collision filtering.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/math/Vector3.h"

namespace vehicle::physics
{
inline constexpr const char* kBuildingLayer = "Contraption";
inline constexpr const char* kVehicleLayer = "ContraptionRunning";

// The layer of a name, -1 when none has it. Pass a named constant (a string literal or a constant
// of static storage): a name is known again by its address, so a buffer whose text changes at the
// same address must not be passed.
int32_t NameToLayer(const char* name);
// While one lives (on this thread), NameToLayer answers a name it has answered before from memory:
// the assembly of a vehicle asks for the same layers for every body, and they do not change
// meanwhile.
class LayerLookupScope
{
public:
    LayerLookupScope();
    ~LayerLookupScope();
    LayerLookupScope(const LayerLookupScope&) = delete;
    LayerLookupScope& operator=(const LayerLookupScope&) = delete;
};
// A fixed joint on the owner's game object to the connected body; breakForce +inf never breaks.
TorvoEngine::Component* CreateFixedJoint(TorvoEngine::Component* owner, TorvoEngine::Component* connectedBody,
                                         float breakForce, bool preprocessing);
// A hinge on the owner's game object about the forward axis, anchors in each part's local space
// (the connected anchor kept as given), limited to +-limitDegrees.
TorvoEngine::Component* CreateHingeJoint(TorvoEngine::Component* owner, TorvoEngine::Component* connectedBody,
                                         TorvoEngine::Vector3 anchor, TorvoEngine::Vector3 connectedAnchor,
                                         float limitDegrees, float breakForce, bool preprocessing);
// Sets the break force of a live joint; anything that is not a joint is left alone.
void SetBreakForce(TorvoEngine::Component* joint, float breakForce);
// Whether the joint is exactly one of the two kinds the standard joining makes (a fixed joint or a
// hinge; joints of other classes, custom part joints among them, are not).
bool IsStandardJoint(TorvoEngine::Component* joint);
// Colliders of part templates: a box of the given size or a sphere of the given radius.
TorvoEngine::Component* AddBoxCollider(TorvoEngine::GameObject* go, TorvoEngine::Vector3 size);
TorvoEngine::Component* AddSphereCollider(TorvoEngine::GameObject* go, float radius);
// Stops the two colliders from touching each other; a missing or destroyed collider does nothing.
void IgnoreCollision(TorvoEngine::Component* colliderA, TorvoEngine::Component* colliderB);
} // namespace vehicle::physics
