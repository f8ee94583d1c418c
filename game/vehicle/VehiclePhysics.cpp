#include "game/vehicle/VehiclePhysics.h"

#include "engine/scripting/api/core/InternalCalls.h"

namespace vehicle::physics
{
int32_t NameToLayer(const char* name)
{
    return TorvoEngine::icall::Call<TorvoEngine::icall::Id::LayerMask_NameToLayer>(rt::StringNew(name));
}

// The script side has no FixedJoint, HingeJoint or Physics.IgnoreCollision binding yet.
TorvoEngine::Component* CreateFixedJoint(TorvoEngine::Component*, TorvoEngine::Component*, float, bool)
{
    return nullptr;
}

TorvoEngine::Component* CreateHingeJoint(TorvoEngine::Component*, TorvoEngine::Component*,
                                         TorvoEngine::Vector3, TorvoEngine::Vector3, float, float, bool)
{
    return nullptr;
}

void SetBreakForce(TorvoEngine::Component*, float) {}

bool IsStandardJoint(TorvoEngine::Component*)
{
    return false;
}

void IgnoreCollision(TorvoEngine::Component*, TorvoEngine::Component*) {}

TorvoEngine::Component* AddBoxCollider(TorvoEngine::GameObject*, TorvoEngine::Vector3)
{
    return nullptr;
}

TorvoEngine::Component* AddSphereCollider(TorvoEngine::GameObject*, float)
{
    return nullptr;
}
} // namespace vehicle::physics
