/*
 * Runs a thruster through one timed sequence: fuse, burn, fade and, if set, an explosion. Fire
 * stamps m_ignitionTime, and FixedUpdate, Update and IsBurning work out the current phase from the
 * time passed since then, while coroutines time the attached prop and the sound fade. FixedUpdate
 * pushes the body with a force shaped by StrengthAt and LimitThrust, and clears m_ignited at the
 * end. m_fired stays set until the part is initialised again, so a spent part cannot be fired
 * twice.
 */
#include "game/vehicle/parts/ThrustPart.h"

#include <algorithm>

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Physics.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameConstants.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/flow/EffectManager.h"
#include "game/level/PropController.h"
#include "game/ui/GameData.h"
#include "game/vehicle/common/CoroutineRunner.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/ExplosivePart.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

void ThrustPart::Ctor()
{
    BasePart::Ctor();
    m_thrustDirection = Vector3{0.0f, 1.0f, 0.0f};
    m_thrustForce = 10.0f;
    // With these times the push is full from 1 s to 3 s after firing, fades until 3.5 s and then
    // ends.
    m_fuseTime = 1.0f;
    m_burnTime = 2.0f;
    m_fadeTime = 0.5f;
    m_ignitionTime = kNoIgnition;
    m_alphaA = 1.0f;
    m_alphaB = 1.0f;
}

Rigidbody* ThrustPart::Body()
{
    return rt::As<Rigidbody>(GetCachedComponent());
}

void ThrustPart::InitializeComponentBody()
{
    BasePart::InitializeComponentBody();
    m_attachVisuals = rt::NewArray<GameObject*>(4);
    for (int32_t i = 0; i < 4; ++i)
    {
        // A child that is not found still takes its slot, so index i keeps matching bit i of
        // AttachVisualMask.
        GameObject* visual = FindChildObject(kAttachNames[i]);
        (*m_attachVisuals)[i] = visual;
        if (IsLive(visual))
            visual->SetActive(false);
    }
    m_shakeObject = FindChildObject(kShakeObjectName);
    m_baseScale = get_transform()->get_localScale();
    m_ignitionTime = kNoIgnition;
    m_fired = false;
    m_alphaA = 1.0f;
    m_alphaB = 1.0f;
    m_ignited = false;
    // Starts fully transparent; Update fades it in after firing.
    if (IsLive(m_fadeRendererB))
        rt::Cast<Renderer>(m_fadeRendererB)->get_material()->set_color(Color{0, 0, 0, 0});
}

// Counts the part as ready to fire. Fire takes it off again under the same type and facing, so
// neither may change in between or the count will not balance.
void ThrustPart::OnAssembledBody()
{
    if (IsLive(m_contraption))
        m_contraption->AddActiveCount(m_partType, GetFacing(), 1);
}

// Chooses which of the four visuals show, one bit each: bit 0 for c2, bit 1 for c0, bit 2 for c1
// and bit 3 for c3. With no connection at all bit 3 is set as well, so the part still shows one
// visual. For example, c1 and c2 give 4 + 1 = 5, visuals 0 and 2; c0 alone gives 2, visual 1; none
// gives 8, visual 3.
uint32_t ThrustPart::AttachVisualMask(bool c1, bool c3, bool c2, bool c0)
{
    bool combined = c3;
    if (!c1 && !c3 && !c2)
        combined = !c0;
    else if (c2 && !c1 && !c3)
        combined = false;
    return (c2 ? 1u : 0u) | (c0 ? 2u : 0u) | (c1 ? 4u : 0u) | (combined ? 8u : 0u);
}

void ThrustPart::UpdateAttachVisuals()
{
    if (m_attachVisuals == nullptr)
        return;
    const int32_t r = GetFacing();
    // k is counted from the part's own facing: facing 3 with k = 2 asks about direction 5 % 4 = 1.
    auto connected = [&](int32_t k)
    { return IsLive(m_contraption) && m_contraption->CanConnectToNeighbour(this, (r + k) % 4); };
    // The arguments follow the parameter order 1, 3, 2, 0. All are bool, so a swapped pair would
    // still compile and show the wrong visuals.
    const uint32_t mask = AttachVisualMask(connected(1), connected(3), connected(2), connected(0));
    for (int32_t i = 0; i < m_attachVisuals->Length(); ++i)
    {
        GameObject* visual = (*m_attachVisuals)[i];
        if (!IsLive(visual))
            continue;
        visual->SetActive((mask & (1u << i)) != 0);
        // Read after SetActive, so the collider is solid only while its visual is really active;
        // one under an inactive parent counts as hidden.
        if (auto* collider = visual->GetComponent<Collider>(); IsLive(collider))
            collider->set_isTrigger(!visual->get_activeInHierarchy());
    }
}

// True during the fuse and the fade as well as the burn, since it goes by the clock and not by
// m_ignited.
bool ThrustPart::IsBurning()
{
    return Time::get_time() - m_ignitionTime < m_fuseTime + m_burnTime + m_fadeTime;
}

void ThrustPart::Fire()
{
    if (m_fired)
        return;
    // Initialisation leaves m_ignited false and the check above lets this run once, so the toggle
    // turns it on.
    m_ignited = !m_ignited;
    if (IsLive(m_fuseParticles))
        m_fuseParticles->Play();
    m_ignitionTime = Time::get_time();
    m_fired = true;
    if (IsLive(m_contraption))
        m_contraption->AddActiveCount(m_partType, GetFacing(), -1);
    StartCoroutine(RunBurnProp());

    // The thrust is already under way here, so a missing audio manager costs only the sound.
    GameAudioManager* audio = GameAudioManager::get_Instance();
    if (!IsLive(audio))
        return;
    if (IsLive(m_loopSoundPrefab))
    {
        GameObject* timing = IsLive(m_fuseSound) ? m_fuseSound : m_igniteSound;
        if (IsLive(m_fuseSound))
            audio->SpawnOneShotAttached(m_fuseSound, get_transform());
        // The loop waits for the length of the fuse clip, or of the ignite clip when there is no
        // fuse sound: a 1.5 s clip delays the loop by 1.5 s. With no source or clip the delay
        // stays 0.
        float delay = 0.0f;
        if (IsLive(timing))
        {
            auto* source = timing->GetComponent<AudioSource>();
            AudioClip* clip = IsLive(source) ? source->get_clip() : nullptr;
            delay = IsLive(clip) ? clip->get_length() : 0.0f;
        }
        CoroutineRunner* runner = CoroutineRunner::get_Instance();
        if (IsLive(runner))
            runner->StartDelayedCall(rt::NewDelegate<GameAction, &ThrustPart::StartLoopSound>(this), false,
                                     delay);
        else
            StartLoopSound();
    }
    else if (IsLive(m_igniteSound))
    {
        audio->SpawnOneShotAttached(m_igniteSound, get_transform());
    }
}

// Switches the prop on for the burn and the fade: with the constructor's times, on at 1 s and off
// at 3.5 s. The prop is checked again after each wait because it may have been destroyed
// meanwhile.
rt::Iterator ThrustPart::RunBurnProp()
{
    m_explosionProp = get_gameObject()->GetComponentInChildren<PropController>();
    if (!IsLive(m_explosionProp))
        co_return;
    co_yield rt::NewObject<WaitForSeconds>(m_fuseTime);
    if (IsLive(m_explosionProp))
        m_explosionProp->SetActiveState(true);
    co_yield rt::NewObject<WaitForSeconds>(m_burnTime + m_fadeTime);
    if (IsLive(m_explosionProp))
        m_explosionProp->SetActiveState(false);
}

void ThrustPart::StartLoopSound()
{
    // The delay runs on the persistent runner, which outlives the part: a part that exploded or left
    // with its level meanwhile starts nothing.
    if (!IsLive(this) || !IsLive(m_loopSoundPrefab))
        return;
    GameAudioManager* audio = GameAudioManager::get_Instance();
    if (IsLive(audio))
        m_loopSound = audio->GetOrCreateSourceObject(m_loopSoundPrefab, get_transform());
    // Without a fade time the loop keeps its volume until OnDestroy stops it.
    if (!IsLive(m_loopSound) || !(m_loopFadeTime > 0.0f))
        return;
    auto* source = m_loopSound->GetComponent<AudioSource>();
    if (IsLive(source))
        StartCoroutine(FadeLoopSound(source, source->get_volume()));
}

// Scales from the starting volume, not the current one, which keeps the fade linear: from 0.8 over
// 2 s, with 0.5 s left, it sets 0.8 * 0.5 / 2 = 0.2. A last step that overshoots sets exactly 0.
rt::Iterator ThrustPart::FadeLoopSound(AudioSource* source, float volume)
{
    float remaining = m_loopFadeTime;
    while (remaining > 0.0f)
    {
        remaining -= Time::get_deltaTime();
        if (!IsLive(source))
            co_return;
        source->set_volume(remaining > 0.0f ? volume * remaining / m_loopFadeTime : 0.0f);
        co_yield nullptr;
    }
}

// The manager stops the loop before its object is destroyed; with no manager the object is still
// removed.
void ThrustPart::OnDestroy()
{
    if (!IsLive(m_loopSound))
        return;
    GameAudioManager* audio = GameAudioManager::get_Instance();
    if (IsLive(audio))
        audio->StopLoop(m_loopSound);
    Object::Destroy(m_loopSound);
}

float ThrustPart::StrengthAt(float t)
{
    if (!(t > m_fuseTime + m_burnTime))
        return 1.0f;
    // A fade time of 0 ends the push at once; past the total the strength stays 0, never negative.
    if (!(m_fadeTime > 0.0f))
        return 0.0f;
    return std::clamp(1.0f - (t - m_burnTime - m_fuseTime) / m_fadeTime, 0.0f, 1.0f);
}

// Weakens the push only when the body already moves along w faster than m_maxSpeed. The added 1
// makes the divisor 1 right at the limit, so the force falls without a jump: force 10, limit 5 and
// a speed of 7 along w give 10 / (7 + 1 - 5) = 3.33. Moving across or against w leaves the force
// whole. w must be of unit length for the speed to come out right.
float ThrustPart::LimitThrust(float force, Vector3 w)
{
    Rigidbody* body = Body();
    if (!IsLive(body))
        return force;
    const Vector3 v = body->get_velocity();
    const float e = Vector3::Dot(v.get_normalized(), w);
    const float along = v.get_magnitude() * e;
    if (e > 0.0f && along > m_maxSpeed)
        return force / (along + 1.0f - m_maxSpeed);
    return force;
}

void ThrustPart::FixedUpdate()
{
    if (!m_ignited)
        return;
    const float t = Time::get_time() - m_ignitionTime;
    const float total = m_fuseTime + m_burnTime + m_fadeTime;
    if (t < m_fuseTime)
    {
        if (IsLive(m_shakeObject))
        {
            const Vector2 p = Random::get_pointInUnitCircle();
            // The offset is set afresh around the local origin, not added to the last one, so the
            // shaking never drifts.
            m_shakeObject->get_transform()->set_localPosition(Vector3{p.x, p.y, 0.0f} * kShakeAmplitude);
        }
        return;
    }
    if (t > m_fuseTime)
    {
        if (m_fired && IsLive(m_fuseParticles) && m_fuseParticles->get_isPlaying())
            m_fuseParticles->Stop();
        if (t < total)
        {
            if (IsLive(m_flameParticles) && !m_flameParticles->get_isPlaying())
                m_flameParticles->Play();
        }
        else if (IsLive(m_flameParticles))
        {
            m_flameParticles->Stop();
        }
    }
    // Clearing m_ignited makes this final step run once. At t exactly equal to the total the
    // flames are stopped above, but the clean-up waits for the next step.
    if (t > total)
    {
        if (IsLive(m_fuseParticles))
            Object::Destroy(m_fuseParticles->get_gameObject());
        if (IsLive(m_flameParticles))
            Object::Destroy(m_flameParticles->get_gameObject());
        m_ignited = false;
        // An exploded part is gone: its last push (at strength 0) is left out.
        if (m_explodeAtEnd)
        {
            Explode();
            return;
        }
    }
    const float s = StrengthAt(t);
    Rigidbody* body = Body();
    if (!IsLive(body))
        return;
    // The direction is turned into world space on each step, so the push follows the part as it
    // rotates. It acts at the part's position, so it also turns a body whose centre of mass lies
    // off that line.
    const Vector3 w = get_transform()->TransformDirection(m_thrustDirection);
    const float f = LimitThrust(s * m_thrustForce, w);
    body->AddForceAtPosition(w * f, get_transform()->get_position(), ForceMode::Force);
}

void ThrustPart::Update()
{
    BasePart::Update();
    if (!m_fired)
        return;
    // Alpha falls by the frame time, so A fades out over one second while B fades in as its
    // complement: at 0.3 for A, B is at 0.7.
    if (IsLive(m_fadeRendererA) && m_alphaA > 0.0f)
    {
        m_alphaA = std::max(0.0f, m_alphaA - Time::get_deltaTime());
        const float a = m_alphaA;
        rt::Cast<Renderer>(m_fadeRendererA)->get_material()->set_color(Color{a, a, a, a});
        if (IsLive(m_fadeRendererB))
        {
            const float b = 1.0f - a;
            rt::Cast<Renderer>(m_fadeRendererB)->get_material()->set_color(Color{b, b, b, b});
        }
    }
    // After the fuse B fades out over a second of its own. Coming second, this colour wins if both
    // blocks run in the same frame.
    if (Time::get_time() - m_ignitionTime >= m_fuseTime && IsLive(m_fadeRendererB) && m_alphaB > 0.0f)
    {
        m_alphaB = std::max(0.0f, m_alphaB - Time::get_deltaTime());
        const float b = m_alphaB;
        rt::Cast<Renderer>(m_fadeRendererB)->get_material()->set_color(Color{b, b, b, b});
    }
}

void ThrustPart::Explode()
{
    const Vector3 at = get_transform()->get_position();
    rt::Array<Collider*>* colliders = Physics::OverlapSphere(at, m_explosionRadius);
    for (int32_t i = 0; colliders != nullptr && i < colliders->Length(); ++i)
    {
        Collider* collider = (*colliders)[i];
        if (!IsLive(collider))
            continue;
        GameObject* owner = ExplosivePart::FindBodyOwner(collider->get_gameObject());
        // The sphere query lists colliders, not bodies, so a body with four colliders in range is
        // met four times, and each push is given a share of 1/4. A count of 0 is skipped, which
        // also avoids dividing by zero.
        const int32_t n = owner != nullptr ? ExplosivePart::CountColliders(owner, 0) : 0;
        if (n > 0)
        {
            const Vector3 d = owner->get_transform()->get_position() - at;
            auto* body = owner->GetComponent<Rigidbody>();
            const float impulse = ExplosivePart::BlastForce(m_explosionForce, 1.0f / static_cast<float>(n),
                                                            d.get_magnitude(), body->get_mass());
            body->AddForce(d.get_normalized() * impulse, ForceMode::Impulse);
        }
        // Looked up on the collider's own object, so something without a body can still react.
        auto* reactor = collider->get_gameObject()->GetComponent<ExplosionReactor>();
        if (IsLive(reactor))
            reactor->OnExplosion();
    }
    auto* effects = rt::As<EffectManager>(get_EffectManager());
    if (IsLive(effects) && IsLive(m_explosionEffect))
    {
        // Shifted along the world's forward axis, so the part's rotation does not change the
        // effect's depth.
        const Vector3 shown = at - Vector3::get_forward() * kEffectDepth;
        effects->SpawnObject(m_explosionEffect, true, shown.x, shown.y, shown.z);
    }
    auto* data = rt::As<GameData>(get_GameData());
    GameAudioManager* audio = GameAudioManager::get_Instance();
    if (data != nullptr && IsLive(audio))
        audio->SpawnAudioSourceAt(data->m_explosionSound, at);
    ReportExplosion();
    Component* renderer = get_CachedRenderer();
    // The part is hidden and leaves the vehicle now, but its object has to live on for the
    // coroutine below, which sees to its removal.
    if (IsLive(renderer))
        rt::Cast<Renderer>(renderer)->set_enabled(false);
    if (IsLive(m_contraption))
        m_contraption->RemovePart(this);
    StartCoroutine(RemoveAfterExplosion());
}

rt::Iterator ThrustPart::RemoveAfterExplosion()
{
    auto* prop = get_gameObject()->GetComponentInChildren<PropController>();
    if (!IsLive(prop))
    {
        Object::Destroy(get_gameObject());
        co_return;
    }
    prop->m_activeRadius = kExplosionPropRadius;
    // Subscribed before the prop is switched on, so its deactivation cannot be missed. From here
    // the object is destroyed by RemoveSelf when the prop reports that it is off, not by this
    // coroutine.
    rt::EventAdd(prop->m_onDeactivated, rt::NewDelegate<GameAction, &ThrustPart::RemoveSelf>(this));
    prop->SetActiveState(true);
    // Gives the prop its whole grow time before it is switched off.
    co_yield rt::NewObject<WaitForSeconds>(prop->GetGrowTime());
    if (IsLive(prop))
        prop->SetActiveState(false);
}

void ThrustPart::RemoveSelf()
{
    // The prop's event may arrive after the part has already been destroyed.
    if (IsLive(this))
        Object::Destroy(get_gameObject());
}

// Passes to ExplosivePart's count, so a thruster's explosion is counted there and not separately.
void ThrustPart::ReportExplosion()
{
    ExplosivePart::CountExplosion();
}

// The names given here are the ones the runtime sees: InitializeComponentBody is registered as the
// virtual InitializeComponent. The coroutines and Body are left out, as they are reached directly
// from C++.
void ThrustPart::RegisterClass(rt::Image* image)
{
    using P = ThrustPart;
    constexpr uint32_t F = rt::FieldAttr::Public;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<P, BasePart>(image, game::kGameNamespace, "ThrustPart",
                                  rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, m_thrustDirection, F)
        .TORVO_RT_FIELD(P, m_ignited, F)
        .TORVO_RT_FIELD(P, m_explodeAtEnd, F)
        .TORVO_RT_FIELD(P, m_thrustForce, F)
        .TORVO_RT_FIELD(P, m_fuseTime, F)
        .TORVO_RT_FIELD(P, m_burnTime, F)
        .TORVO_RT_FIELD(P, m_fadeTime, F)
        .TORVO_RT_FIELD(P, m_maxSpeed, F)
        .TORVO_RT_FIELD(P, m_explosionForce, F)
        .TORVO_RT_FIELD(P, m_explosionRadius, F)
        .TORVO_RT_FIELD(P, m_loopFadeTime, F)
        .TORVO_RT_FIELD(P, m_loopSoundPrefab, F)
        .TORVO_RT_FIELD(P, m_igniteSound, F)
        .TORVO_RT_FIELD(P, m_fuseSound, F)
        .TORVO_RT_FIELD(P, m_explosionEffect, F)
        .TORVO_RT_FIELD(P, m_fired, F)
        .TORVO_RT_FIELD(P, m_baseScale, F)
        .TORVO_RT_FIELD(P, m_ignitionTime, F)
        .TORVO_RT_FIELD(P, m_fuseParticles, F)
        .TORVO_RT_FIELD(P, m_flameParticles, F)
        .TORVO_RT_FIELD(P, m_shakeObject, F)
        .TORVO_RT_FIELD(P, m_loopSound, F)
        .TORVO_RT_FIELD(P, m_attachVisuals, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(P, m_fadeRendererA, F)
        .TORVO_RT_FIELD(P, m_fadeRendererB, F)
        .TORVO_RT_FIELD(P, m_alphaA, F)
        .TORVO_RT_FIELD(P, m_alphaB, F)
        .TORVO_RT_FIELD(P, m_explosionProp, rt::FieldAttr::Private)
        .constructor<&P::Ctor>()
        .method<&P::InitializeComponentBody>("InitializeComponent", V)
        .method<&P::OnAssembledBody>("OnAssembled", V)
        .method<&P::OnPressBody>("OnPress", V)
        .method<&P::CanBeActivatedBody>("CanBeActivated", V)
        .method<&P::IsActiveBody>("IsActive", V)
        .method<&P::GetFacingDirectionBody>("GetFacingDirection", V)
        .TORVO_RT_METHOD(P, Fire)
        .TORVO_RT_METHOD(P, FixedUpdate)
        .TORVO_RT_METHOD(P, Update)
        .TORVO_RT_METHOD(P, OnDestroy)
        .TORVO_RT_METHOD(P, IsBurning)
        .TORVO_RT_METHOD(P, GetFacing)
        .TORVO_RT_METHOD(P, AcceptsDirection, S)
        .TORVO_RT_METHOD(P, StrengthAt)
        .TORVO_RT_METHOD(P, LimitThrust)
        .TORVO_RT_METHOD(P, Explode)
        .TORVO_RT_METHOD(P, ReportExplosion, S)
        .TORVO_RT_METHOD(P, UpdateAttachVisuals)
        .TORVO_RT_METHOD(P, RemoveSelf)
        .method<&P::OnConnectionChangedBody>("OnConnectionChanged", V)
        .TORVO_RT_METHOD(P, StartLoopSound);
}

void RegisterThrustClasses(rt::Image* image)
{
    ThrustPart::RegisterClass(image);
}
