/*
 * Works out each frame's pose afresh from the position and scale that Start took, so rounding
 * errors do not add up into a drift. Start copies the configured phases into running ones; Update
 * takes a step from StepTime, advances the running phases and writes the position, the children's
 * tilt and the scale. Update runs Start itself while no transform is held, so the base pose is
 * there before it is used.
 */
#include "game/level/FloatingMotion.h"

#include <algorithm>
#include <cmath>

#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;
using TE::Vector3;

namespace level
{
namespace
{
constexpr float kPi = 3.14159265f;

// A phase moved on by the step; above pi it goes round once (it only ever grows).
float Advance(float phase, float step)
{
    phase += step;
    // Taking off a full turn leaves the sine unchanged and keeps the phase small, where a float is
    // still precise: 3.2 becomes about -3.08.
    if (phase > kPi)
        phase -= 2.0f * kPi;
    return phase;
}
} // namespace

void FloatingMotion::Ctor()
{
    MonoBehaviour::Ctor();
    m_pulseAmplitude = 1.5f;
    m_pulsePhase = 1.0f;
}

void FloatingMotion::Start()
{
    m_transform = get_transform();
    m_startPosition = m_transform->get_position();
    m_startScale = m_transform->get_localScale();
    m_bob = m_bobPhase;
    m_sway = m_swayPhase;
    m_pulse = m_pulsePhase;
    m_lastRealtime = TE::Time::get_realtimeSinceStartup();
}

float FloatingMotion::StepTime()
{
    const float now = TE::Time::get_realtimeSinceStartup();
    float dt = TE::Time::get_deltaTime();
    if (m_useRealtime)
    {
        // A pause of 0.5 s would make the object jump, so it counts as 0.05 s; the negated test
        // also catches a step of zero or less.
        dt = now - m_lastRealtime;
        if (dt > kLongestStep || !(dt > 0.0f))
            dt = kFallbackStep;
    }
    // Kept in both modes, so turning m_useRealtime on later measures from the last frame.
    m_lastRealtime = now;
    return dt;
}

void FloatingMotion::Update()
{
    if (m_transform == nullptr)
        Start();
    const float dt = StepTime();
    m_bob = Advance(m_bob, dt * m_bobSpeed);
    m_sway = Advance(m_sway, dt * m_swaySpeed);
    m_pulse = Advance(m_pulse, dt * m_pulseSpeed);
    const Vector3 position = m_startPosition + m_transform->get_up() * (std::sin(m_bob) * m_bobAmplitude) +
                             m_transform->get_right() * (std::sin(m_sway) * m_swayAmplitude);
    // Must be read before set_position: the transform still holds the last frame's place, and a
    // new height below it means the object is sinking.
    const float tilt = m_transform->get_position().y > position.y ? kSinkTilt : 0.0f;
    m_transform->set_position(position);
    // A step of 0.02 s at speed 2 gives 0.04, so a child at 0 degrees leans 2 of the 50 degrees in
    // that frame.
    const float blend = std::clamp(dt * m_bobSpeed, 0.0f, 1.0f);
    for (int32_t i = 0; i < m_transform->get_childCount(); ++i)
    {
        TE::Transform* child = m_transform->GetChild(i);
        const float x = child->get_localEulerAngles().x;
        child->set_localRotation(TE::Quaternion::Euler(Vector3{TE::Mathf::Lerp(x, tilt, blend), 0.0f, 0.0f}));
    }
    // An amplitude of 0.1 swings the scale between 0.9 and 1.1 times the start scale.
    m_transform->set_localScale(m_startScale + m_startScale * (std::sin(m_pulse) * m_pulseAmplitude));
}

void FloatingMotion::RegisterClass(rt::Image* image)
{
    using F = FloatingMotion;
    constexpr uint32_t P = rt::FieldAttr::Public;
    constexpr uint32_t Kept = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<F, TE::MonoBehaviour>(image, kNamespace, "FloatingMotion",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(F, m_useRealtime, P)
        .TORVO_RT_FIELD(F, m_bobAmplitude, P)
        .TORVO_RT_FIELD(F, m_bobSpeed, P)
        .TORVO_RT_FIELD(F, m_swayAmplitude, P)
        .TORVO_RT_FIELD(F, m_swaySpeed, P)
        .TORVO_RT_FIELD(F, m_bobPhase, P)
        .TORVO_RT_FIELD(F, m_swayPhase, P)
        .TORVO_RT_FIELD(F, m_pulseAmplitude, P)
        .TORVO_RT_FIELD(F, m_pulseSpeed, P)
        .TORVO_RT_FIELD(F, m_pulsePhase, P)
        .TORVO_RT_FIELD(F, m_startPosition, Kept)
        .TORVO_RT_FIELD(F, m_startScale, Kept)
        .TORVO_RT_FIELD(F, m_bob, Kept)
        .TORVO_RT_FIELD(F, m_sway, Kept)
        .TORVO_RT_FIELD(F, m_pulse, Kept)
        .TORVO_RT_FIELD(F, m_lastRealtime, Kept)
        .TORVO_RT_FIELD(F, m_transform, Kept)
        .constructor<&F::Ctor>()
        .TORVO_RT_METHOD(F, Start)
        .TORVO_RT_METHOD(F, Update)
        .TORVO_RT_METHOD(F, StepTime);
}
} // namespace level
