/*
 * Applies a force along world up to the cached rigid body in each physics step, choosing its
 * strength afresh from whether the part found in Awake is linked by another live part.
 */
#include "game/vehicle/parts/LiftForce.h"

#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/core/GameConstants.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

void LiftForce::Awake()
{
    m_part = GetComponent<BasePart>();
}

float LiftForce::CurrentLift()
{
    // A missing part and a part without a holder both give a null holder, so the free strength is
    // the fallback.
    BasePart* holder = BasePart::IsLive(m_part) ? m_part->get_LinkedBy() : nullptr;
    return BasePart::IsLive(holder) ? m_heldLift : m_freeLift;
}

void LiftForce::FixedUpdate()
{
    auto* body = rt::As<Rigidbody>(GetCachedComponent());
    // The body is looked up anew each time; a step without a live one applies nothing.
    if (!BasePart::IsLive(body))
        return;
    body->AddForce(Vector3::get_up() * CurrentLift(), ForceMode::Force);
}

void LiftForce::RegisterClass(rt::Image* image)
{
    using L = LiftForce;
    constexpr uint32_t F = rt::FieldAttr::Public;
    rt::ClassBuilder<L, GameBehaviour>(image, game::kGameNamespace, "LiftForce",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(L, m_freeLift, F)
        .TORVO_RT_FIELD(L, m_heldLift, F)
        .TORVO_RT_FIELD(L, m_part, rt::FieldAttr::Private)
        .TORVO_RT_METHOD(L, Awake)
        .TORVO_RT_METHOD(L, FixedUpdate)
        .TORVO_RT_METHOD(L, CurrentLift);
}
