#include "game/vehicle/VehiclePhysics.h"

#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Joints.h"
#include "engine/scripting/api/physics/Physics.h"

#include <string>
#include <vector>

using namespace TorvoEngine;

namespace vehicle::physics
{
namespace
{
bool IsLive(Object* o)
{
    return Object::op_Implicit(o);
}

// The settings every standard joint ends with, in the order the engine applies them: the
// connected body, preprocessing, then the break force.
void Connect(Joint* joint, Component* connectedBody, float breakForce, bool preprocessing)
{
    joint->set_connectedBody(rt::As<Rigidbody>(connectedBody));
    joint->set_enablePreprocessing(preprocessing);
    joint->set_breakForce(breakForce);
}
} // namespace

namespace
{
// Every body of a vehicle asks for the same few names: their strings are made once per thread and
// kept. The answers are kept only while a lookup scope is open (the assembly of a vehicle), as the
// layers may change between two assemblies.
struct LayerName
{
    const char* address; // the constant the name was first asked by
    std::string text;
    uint32_t handle = 0;
    bool known = false;
    int32_t layer = -1;
};
thread_local std::vector<LayerName> t_layerNames;
thread_local int32_t t_layerScopes = 0;
} // namespace

LayerLookupScope::LayerLookupScope()
{
    ++t_layerScopes;
}

LayerLookupScope::~LayerLookupScope()
{
    if (--t_layerScopes == 0)
        for (LayerName& n : t_layerNames)
            n.known = false;
}

namespace
{
// The kept entry of a name: by the constant's address first, by its text otherwise.
LayerName* KeptLayerName(const char* name)
{
    for (LayerName& n : t_layerNames)
        if (n.address == name)
            return &n;
    for (LayerName& n : t_layerNames)
        if (n.text == name)
            return &n;
    return nullptr;
}
} // namespace

int32_t NameToLayer(const char* name)
{
    if (LayerName* n = KeptLayerName(name))
    {
        if (n->known)
            return n->layer;
        const int32_t layer = icall::Call<icall::Id::LayerMask_NameToLayer>(
            static_cast<rt::String*>(rt::GCHandleGetTarget(n->handle)));
        n->known = t_layerScopes > 0;
        n->layer = layer;
        return layer;
    }
    rt::String* text = rt::StringNew(name);
    const int32_t layer = icall::Call<icall::Id::LayerMask_NameToLayer>(text);
    if (t_layerNames.size() < 8)
        t_layerNames.push_back(LayerName{name, name, rt::GCHandleNew(text), t_layerScopes > 0, layer});
    return layer;
}

Component* CreateFixedJoint(Component* owner, Component* connectedBody, float breakForce, bool preprocessing)
{
    auto* joint = owner->get_gameObject()->AddComponent<FixedJoint>();
    Connect(joint, connectedBody, breakForce, preprocessing);
    return joint;
}

Component* CreateHingeJoint(Component* owner, Component* connectedBody, Vector3 anchor,
                            Vector3 connectedAnchor, float limitDegrees, float breakForce, bool preprocessing)
{
    auto* hinge = owner->get_gameObject()->AddComponent<HingeJoint>();
    // Without the automatic configuration the connected anchor stays where it is written.
    hinge->set_autoConfigureConnectedAnchor(false);
    hinge->set_anchor(anchor);
    hinge->set_connectedAnchor(connectedAnchor);
    JointLimits limits = hinge->get_limits();
    limits.set_min(-limitDegrees);
    limits.set_max(limitDegrees);
    hinge->set_limits(limits);
    hinge->set_axis(Vector3{0.0f, 0.0f, 1.0f});
    hinge->set_useLimits(true);
    Connect(hinge, connectedBody, breakForce, preprocessing);
    return hinge;
}

void SetBreakForce(Component* joint, float breakForce)
{
    auto* j = rt::As<Joint>(joint);
    if (IsLive(j))
        j->set_breakForce(breakForce);
}

bool IsStandardJoint(Component* joint)
{
    if (joint == nullptr)
        return false;
    rt::Class* klass = rt::ObjectGetClass(joint);
    return klass == rt::ClassOf<FixedJoint>() || klass == rt::ClassOf<HingeJoint>();
}

void IgnoreCollision(Component* colliderA, Component* colliderB)
{
    auto* a = rt::As<Collider>(colliderA);
    auto* b = rt::As<Collider>(colliderB);
    if (IsLive(a) && IsLive(b))
        Physics::IgnoreCollision(a, b);
}

Component* AddBoxCollider(GameObject* go, Vector3 size)
{
    auto* box = go->AddComponent<BoxCollider>();
    box->set_size(size);
    return box;
}

Component* AddSphereCollider(GameObject* go, float radius)
{
    auto* sphere = go->AddComponent<SphereCollider>();
    sphere->set_radius(radius);
    return sphere;
}
} // namespace vehicle::physics
