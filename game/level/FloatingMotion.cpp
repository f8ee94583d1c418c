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
        dt = now - m_lastRealtime;
        if (dt > kLongestStep || !(dt > 0.0f))
            dt = kFallbackStep;
    }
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
    const float tilt = m_transform->get_position().y > position.y ? kSinkTilt : 0.0f;
    m_transform->set_position(position);
    const float blend = std::clamp(dt * m_bobSpeed, 0.0f, 1.0f);
    for (int32_t i = 0; i < m_transform->get_childCount(); ++i)
    {
        TE::Transform* child = m_transform->GetChild(i);
        const float x = child->get_localEulerAngles().x;
        child->set_localRotation(TE::Quaternion::Euler(Vector3{TE::Mathf::Lerp(x, tilt, blend), 0.0f, 0.0f}));
    }
    m_transform->set_localScale(m_startScale + m_startScale * (std::sin(m_pulse) * m_pulseAmplitude));
}

void FloatingMotion::RegisterClass(rt::Image* image)
{
    using F = FloatingMotion;
    constexpr uint32_t P = rt::FieldAttr::Public;
    constexpr uint32_t Kept = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<F, TE::MonoBehaviour>(image, kNamespace, "FloatingMotion",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_useRealtime", &F::m_useRealtime, P)
        .field("m_bobAmplitude", &F::m_bobAmplitude, P)
        .field("m_bobSpeed", &F::m_bobSpeed, P)
        .field("m_swayAmplitude", &F::m_swayAmplitude, P)
        .field("m_swaySpeed", &F::m_swaySpeed, P)
        .field("m_bobPhase", &F::m_bobPhase, P)
        .field("m_swayPhase", &F::m_swayPhase, P)
        .field("m_pulseAmplitude", &F::m_pulseAmplitude, P)
        .field("m_pulseSpeed", &F::m_pulseSpeed, P)
        .field("m_pulsePhase", &F::m_pulsePhase, P)
        .field("m_startPosition", &F::m_startPosition, Kept)
        .field("m_startScale", &F::m_startScale, Kept)
        .field("m_bob", &F::m_bob, Kept)
        .field("m_sway", &F::m_sway, Kept)
        .field("m_pulse", &F::m_pulse, Kept)
        .field("m_lastRealtime", &F::m_lastRealtime, Kept)
        .field("m_transform", &F::m_transform, Kept)
        .constructor<&F::Ctor>()
        .method<&F::Start>("Start")
        .method<&F::Update>("Update")
        .method<&F::StepTime>("StepTime");
}
} // namespace level
