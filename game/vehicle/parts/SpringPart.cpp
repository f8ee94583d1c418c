/*
 * Drives a spring's whole cycle from one stored time. Trigger stamps the moment of an accepted
 * press, and FixedUpdate works out push and squash from the time gone since then. A press counts
 * only after UpdateLinkState has found the part linked, and only once the previous cycle has run
 * out. Start and OnDestroy keep a count shared by all springs, which SquashScale reads to choose
 * its timing.
 */
#include "game/vehicle/parts/SpringPart.h"

#include <algorithm>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameConstants.h"
#include "game/ui/GameData.h"
#include "game/vehicle/contraption/Contraption.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

void SpringPart::Ctor()
{
    m_pushDirection = Vector3{0.0f, 1.0f, 0.0f};
    m_pushForce = 10.0f;
    // Far enough in the past that the first press passes the cooldown check and FixedUpdate sees
    // an idle spring.
    m_lastTriggerTime = kIdleTime;
    NeighbourSupportedPart::Ctor();
}

float SpringPart::SquashScale(float x)
{
    const bool quick = get_AnyQuickCycle();
    const float cycle = quick ? kQuickCycle : kCycle;
    const float release = quick ? kQuickRelease : kRelease;
    float t = 0.0f;
    if (x < kPushWindow)
        t = 2.0f * x;
    else if (x < kHoldEnd)
        t = 1.0f;
    else if (x < cycle)
        t = 1.0f - (x - kPushWindow - kRelease) / release;
    return Mathf::Lerp(1.0f, kSquashed, t);
}

// Meant for times inside the push window only, since the curve turns negative beyond it. With a
// force of 10, 0.125 s gives e = 0.25, u = 0.5 and a push of 7.5.
float SpringPart::PushMagnitude(float elapsed, float force)
{
    // e runs from 0 to 1 over the push window: the force rises from 0 to full at its middle and falls
    // back to 0 at its end.
    const float e = elapsed / kPushWindow;
    const float u = 1.0f - 2.0f * e;
    return (1.0f - u * u) * force;
}

void SpringPart::Trigger()
{
    if (!m_isLinked)
        return;
    const float now = Time::get_time();
    if (now - m_lastTriggerTime < GetCycleLength())
        return;
    m_lastTriggerTime = now;
    auto* data = Deref(rt::As<GameData>(get_GameData()));
    GameAudioManager* audio = Deref(GameAudioManager::get_Instance());
    const Vector3 at = get_transform()->get_position();
    if (HasFeature(rt::StringNew(kFirstSoundFeature)))
        audio->SpawnRandomAt(data->m_springSoundsA, at);
    if (HasFeature(rt::StringNew(kSecondSoundFeature)))
        audio->SpawnRandomAt(data->m_springSoundsB, at);
    else
        audio->SpawnAudioSourceAt(data->m_springSound, at);
    Deref(m_burstParticles)->Emit(Random::Range(1, 2));
}

void SpringPart::FixedUpdate()
{
    const float elapsed = Time::get_time() - m_lastTriggerTime;
    if (elapsed > GetCycleLength())
    {
        // The flag is cleared here and not at the end of the push window, so IsActive stays true
        // through the hold and the release as well.
        m_isPushing = false;
        return;
    }
    if (elapsed < kPushWindow)
    {
        m_isPushing = true;
        Transform* own = get_transform();
        const Vector3 dir = own->TransformDirection(m_pushDirection);
        const Vector3 point = own->get_position() + dir * 0.5f;
        Deref(rt::As<Rigidbody>(GetCachedComponent()))
            ->AddForceAtPosition(dir * PushMagnitude(elapsed, m_pushForce), point, ForceMode::Force);
    }
    const float s = SquashScale(elapsed);
    // Without a separate visual the part's own transform is squashed. The x and z scales are
    // written as 1 each step.
    Transform* target = m_squashTarget != nullptr ? m_squashTarget : get_transform();
    target->set_localScale(Vector3{1.0f, s, 1.0f});
}

void SpringPart::Start()
{
    m_lastTriggerTime = kIdleTime;
    if (m_quickCycle)
        ++s_quickCycleCount;
}

// Mirrors Start, so m_quickCycle must keep its value in between or the shared count drifts.
void SpringPart::OnDestroy()
{
    if (m_quickCycle)
        --s_quickCycleCount;
}

// A part joined to nothing has a link count of 1, hence the test for more. The answer is stored,
// and presses go by it until the next call.
void SpringPart::UpdateLinkState()
{
    m_isLinked = IsLive(m_contraption) && m_contraption->GetPartLinkCount(m_assignedIndex) > 1;
}

void SpringPart::RegisterClass(rt::Image* image)
{
    using S = SpringPart;
    constexpr uint32_t F = rt::FieldAttr::Public;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<S, NeighbourSupportedPart>(image, game::kGameNamespace, "SpringPart",
                                                rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_pushDirection, F)
        .TORVO_RT_FIELD(S, m_isPushing, F)
        .TORVO_RT_FIELD(S, m_quickCycle, F)
        .TORVO_RT_FIELD(S, m_pushForce, F)
        .TORVO_RT_FIELD(S, m_burstParticles, F)
        .TORVO_RT_FIELD(S, m_squashTarget, F)
        .TORVO_RT_FIELD(S, m_lastTriggerTime, F)
        .TORVO_RT_FIELD(S, m_isLinked, F)
        .TORVO_RT_STATIC_FIELD(S, s_quickCycleCount, rt::FieldAttr::Private)
        .constructor<&S::Ctor>()
        .method<&S::TriggerBody>("OnPress", V)
        .method<&S::UpdateLinkStateBody>("OnVehicleBuilt", V)
        .method<&S::CanBeActivatedBody>("CanBeActivated", V)
        .method<&S::IsActiveBody>("IsActive", V)
        .method<&S::GetFacingDirectionBody>("GetFacingDirection", V)
        .method<&S::IsToggleBody>("IsToggle", V)
        .TORVO_RT_METHOD(S, Trigger)
        .TORVO_RT_METHOD(S, FixedUpdate)
        .TORVO_RT_METHOD(S, Start)
        .TORVO_RT_METHOD(S, OnDestroy)
        .TORVO_RT_METHOD(S, UpdateLinkState)
        .TORVO_RT_METHOD(S, get_IsLinked)
        .TORVO_RT_METHOD(S, get_IsPushing)
        .TORVO_RT_METHOD(S, GetReleaseTime)
        .TORVO_RT_METHOD(S, GetRotationSteps)
        .TORVO_RT_METHOD(S, get_AnyQuickCycle, St)
        .TORVO_RT_METHOD(S, SquashScale, St);
}

void RegisterSpringClasses(rt::Image* image)
{
    SpringPart::RegisterClass(image);
}
