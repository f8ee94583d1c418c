// The vehicle's one seam to the physics members its script side does not bind yet: layer lookup by
// name, the joints between two part bodies and per-pair collision filtering. Each call goes to the
// engine's internal call when the script side offers it; the joint calls answer null until the
// joint bindings exist, so the vehicle's data side (records, components, layout) runs without them.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/math/Vector3.h"

namespace vehicle::physics
{
inline constexpr const char* kBuildingLayer = "Contraption";
inline constexpr const char* kVehicleLayer = "ContraptionRunning";

int32_t NameToLayer(const char* name);
// A fixed joint on the owner's game object to the connected body; breakForce +inf never breaks.
TorvoEngine::Component* CreateFixedJoint(TorvoEngine::Component* owner, TorvoEngine::Component* connectedBody,
                                         float breakForce, bool preprocessing);
// A hinge on the owner's game object about the forward axis, anchors in each part's local space,
// limited to +-limitDegrees.
TorvoEngine::Component* CreateHingeJoint(TorvoEngine::Component* owner, TorvoEngine::Component* connectedBody,
                                         TorvoEngine::Vector3 anchor, TorvoEngine::Vector3 connectedAnchor,
                                         float limitDegrees, float breakForce, bool preprocessing);
void SetBreakForce(TorvoEngine::Component* joint, float breakForce);
// Whether the joint is one of the two kinds the standard joining makes.
bool IsStandardJoint(TorvoEngine::Component* joint);
// Colliders of part templates (the script side has no collider classes yet; null until it does).
TorvoEngine::Component* AddBoxCollider(TorvoEngine::GameObject* go, TorvoEngine::Vector3 size);
TorvoEngine::Component* AddSphereCollider(TorvoEngine::GameObject* go, float radius);
void IgnoreCollision(TorvoEngine::Component* colliderA, TorvoEngine::Component* colliderB);
} // namespace vehicle::physics
