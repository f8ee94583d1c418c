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
    BasePart* holder = BasePart::IsLive(m_part) ? m_part->get_LinkedBy() : nullptr;
    return BasePart::IsLive(holder) ? m_heldLift : m_freeLift;
}

void LiftForce::FixedUpdate()
{
    auto* body = rt::As<Rigidbody>(GetCachedComponent());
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
        .field("m_freeLift", &L::m_freeLift, F)
        .field("m_heldLift", &L::m_heldLift, F)
        .field("m_part", &L::m_part, rt::FieldAttr::Private)
        .method<&L::Awake>("Awake")
        .method<&L::FixedUpdate>("FixedUpdate")
        .method<&L::CurrentLift>("CurrentLift");
}
