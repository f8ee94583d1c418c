/*
 * Moves an object up and down by rewriting its local position each frame from a base that Awake
 * records once. Awake must run before Update, since it also sets the period that the phase is
 * divided by.
 */
#include "game/ui/Bobbing.h"

#include <cmath>

#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void Bobbing::Awake()
{
    m_transform = get_transform();
    m_basePosition = m_transform->get_localPosition();
    m_period = 6.2831855f;
}

void Bobbing::Update()
{
    // Wrapping keeps the phase small, so float precision holds over a long session: 6.2 + 0.1 =
    // 6.3 becomes about 0.017.
    m_phase = std::fmod(m_phase + TE::Time::get_unscaledDeltaTime() * m_speed, m_period);
    // Adding to the recorded base, not to the current position, keeps rounding errors from
    // building up into drift.
    m_transform->set_localPosition(m_basePosition + TE::Vector3{0.0f, std::sin(m_phase) * m_amplitude, 0.0f});
}

void Bobbing::RegisterClass(rt::Image* image)
{
    using B = Bobbing;
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<B, GameBehaviour>(image, game::kGameNamespace, "Bobbing",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(B, m_amplitude, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(B, m_speed, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(B, m_basePosition, H)
        .TORVO_RT_FIELD(B, m_transform, H)
        .TORVO_RT_FIELD(B, m_phase, H)
        .TORVO_RT_FIELD(B, m_period, H)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, Awake)
        .TORVO_RT_METHOD(B, Update);
}
