/*
 * Joins one vehicle part to a chosen target part once the body is assembled. OnAssembledBody makes
 * the joint, hands it to the vehicle as a connection and then lets IgnoreCollidersBelow walk the
 * target's transform tree, so that two bodies held together do not push against each other. The
 * runtime knows the method as OnAssembled.
 */
#include "game/flow/JointAttachPart.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "game/core/GameConstants.h"
#include "game/vehicle/VehiclePhysics.h"
#include "game/vehicle/contraption/Contraption.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
// The part's collider ignores every collider of the target's objects. Inactive children are still
// searched, so an active object below one counts; only the colliders of objects that are themselves
// active are ignored.
void IgnoreCollidersBelow(TorvoEngine::Component* own, TorvoEngine::Transform* node)
{
    TorvoEngine::GameObject* object = node->get_gameObject();
    if (object->get_activeSelf())
    {
        // The null test sits in the loop condition, so a null array means no pass through the
        // loop.
        rt::Array<TorvoEngine::Collider*>* colliders = object->GetComponents<TorvoEngine::Collider>();
        for (int32_t i = 0; colliders != nullptr && i < colliders->Length(); ++i)
            if (TorvoEngine::Object::op_Equality((*colliders)[i]->get_gameObject(), object))
                vehicle::physics::IgnoreCollision(own, (*colliders)[i]);
    }
    // Depth-first walk that ends at nodes without children.
    for (int32_t i = 0; i < node->get_childCount(); ++i)
        IgnoreCollidersBelow(own, node->GetChild(i));
}
} // namespace

void JointAttachPart::OnAssembledBody()
{
    rt::Frame frame;
    // The target may be unset or already destroyed; the lines below dereference it without another
    // test.
    if (!IsLive(m_target))
        return;
    Contraption* vehicle = TorvoEngine::Deref(get_Contraption());
    // Each strength is converted to a force before the two are added: forces of 50 and 30 give a
    // joint that breaks at 80.
    const float breakForce =
        Contraption::GetBreakForce(GetJointStrength()) + Contraption::GetBreakForce(m_target->GetJointStrength());
    TorvoEngine::Component* joint =
        vehicle::physics::CreateFixedJoint(m_target, GetCachedComponent(), breakForce, false);
    vehicle->AddJointConnection(this, m_target, joint);
    // GetComponent yields a single collider, and that one is paired with the whole target tree.
    IgnoreCollidersBelow(GetComponent<TorvoEngine::Collider>(), m_target->get_transform());
}

void JointAttachPart::RegisterClass(rt::Image* image)
{
    using J = JointAttachPart;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<J, BasePart>(image, game::kGameNamespace, "JointAttachPart",
                                  rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(J, m_target, rt::FieldAttr::Public)
        .constructor<&J::Ctor>()
        .TORVO_RT_METHOD(J, get_Target)
        .TORVO_RT_METHOD(J, set_Target)
        .method<&J::OnAssembledBody>("OnAssembled", V);
}
