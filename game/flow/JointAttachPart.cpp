#include "game/flow/JointAttachPart.h"

#include "game/core/GameConstants.h"
#include "game/vehicle/VehiclePhysics.h"
#include "game/vehicle/contraption/Contraption.h"
#include "platform/runtime/ClassBuilder.h"

void JointAttachPart::OnAssembledBody()
{
    rt::Frame frame;
    if (!IsLive(m_target))
        return;
    Contraption* vehicle = TorvoEngine::Deref(get_Contraption());
    const float breakForce =
        Contraption::GetBreakForce(GetJointStrength()) + Contraption::GetBreakForce(m_target->GetJointStrength());
    TorvoEngine::Component* joint =
        vehicle::physics::CreateFixedJoint(m_target, GetCachedComponent(), breakForce, false);
    vehicle->AddJointConnection(this, m_target, joint);
}

void JointAttachPart::RegisterClass(rt::Image* image)
{
    using J = JointAttachPart;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<J, BasePart>(image, game::kGameNamespace, "JointAttachPart",
                                  rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_target", &J::m_target, rt::FieldAttr::Public)
        .constructor<&J::Ctor>()
        .method<&J::get_Target>("get_Target")
        .method<&J::set_Target>("set_Target")
        .method<&J::OnAssembledBody>("OnAssembled", V);
}
