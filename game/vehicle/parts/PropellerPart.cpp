/*
 * Turns a power factor into thrust, top speed and blade spin, and pushes the vehicle's body while
 * the propeller is on. OnAssembled records the blade's rest pose and the lift direction;
 * OnVehicleBuilt then fetches the power factor, without which SetPowered refuses to switch on.
 * FixedUpdate advances the blade angle and applies the force, and Update only draws the angle it
 * finds. m_targetSpin doubles as the sign of being powered: anything not above 0 counts as
 * unpowered.
 */
#include "game/vehicle/parts/PropellerPart.h"

#include <cmath>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/physics/Physics.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameConstants.h"
#include "game/ui/GameData.h"
#include "game/vehicle/contraption/Contraption.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

Rigidbody* PropellerPart::Body()
{
    return rt::As<Rigidbody>(GetCachedComponent());
}

Vector3 PropellerPart::WorldThrustDirection()
{
    // The direction index is relative to the part, so the thrust turns along with the part as the
    // vehicle tilts.
    return get_transform()->TransformDirection(DirectionVector(m_directionIndex));
}

void PropellerPart::InitializeComponentBody()
{
    BasePart::InitializeComponentBody();
    m_isOn = false;
}

void PropellerPart::OnAssembledBody()
{
    m_bladeRestRotation = Deref(m_blade)->get_localRotation();
    m_isOn = false;
    m_liftDirection = WorldThrustDirection();
    // A downward direction gets an upward y, so (0, -1, 0) becomes (0, 1, 0). FixedUpdate blends a
    // rotor's thrust towards this vector.
    if (m_liftDirection.y < 0.0f)
        m_liftDirection.y = 1.0f;
}

void PropellerPart::OnVehicleBuiltBody()
{
    // A part without a live vehicle gets a factor of 0 and so stays unpowered.
    ApplyPowerFactor(IsLive(m_contraption) ? m_contraption->GetPowerFactor(this) : 0.0f);
}

void PropellerPart::ApplyPowerFactor(float p)
{
    m_powerFactor = p;
    // Power above 1 pays off less and less: a factor of 16 counts as 8, while factors up to 1 are
    // used as they are.
    if (p > 1.0f)
    {
        p = std::pow(p, 0.75f);
        m_powerFactor = p;
    }
    m_maxSpeed = p * m_baseMaxSpeed;
    m_force = m_baseForce * p;
    m_targetSpin = p * kSpinPerPower;
    // The base spin is added only to a positive value, so a factor of 0 keeps a target of exactly
    // 0.
    if (m_targetSpin > 0.0f)
        m_targetSpin += kPoweredSpinBase;
    // Written as a negated comparison so that a value that is not a number also lands here and
    // switches a running propeller off.
    if (!(m_targetSpin > 0.0f))
    {
        m_bladeAngle = 0.0f;
        if (m_isOn)
            SetPowered(false);
    }
}

void PropellerPart::SetPoweredBody(bool on)
{
    // Refreshing the group below may lead back into this method; such a nested call returns here
    // and does not start a second switch.
    if (m_switching)
        return;
    if (on)
    {
        // An unpowered propeller cannot be switched on; neither can one whose power factor was not a
        // number (a negative engine power), which would push its body with a force that is none.
        if (!(m_targetSpin > 0.0f))
            return;
        m_isOn = true;
        if (IsLive(m_particles))
            m_particles->Play();
    }
    else
    {
        m_isOn = false;
        // The blades coast down from a fixed spin, whatever speed they had; FixedUpdate reduces it
        // from here.
        m_spin = kSpinDownStart;
        m_bladeAngle = kSwitchOffAngle;
        if (IsLive(m_particles))
            m_particles->Stop();
    }
    m_switching = true;
    if (IsLive(m_contraption))
        m_contraption->RefreshGroupState(m_assignedIndex);
    m_switching = false;
    // The sound is handled after the group refresh and follows m_isOn. The prefab stored when the
    // loop started is needed to stop it.
    if (m_isOn)
        StartLoopSound();
    else if (m_loopSound != nullptr)
    {
        GameAudioManager* audio = GameAudioManager::get_Instance();
        if (IsLive(audio))
            audio->StopTracked(m_loopSoundPrefab, m_loopSound);
    }
    // The marker is optional and is enabled exactly while the propeller is off.
    auto* marker = GetComponent<PropellerIdleMarker>();
    if (IsLive(marker))
        marker->set_enabled(!m_isOn);
}

void PropellerPart::StartLoopSound()
{
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    GameAudioManager* audio = GameAudioManager::get_Instance();
    if (!IsLive(data) || !IsLive(audio))
        return;
    if (m_partType == kBrakedType)
        m_loopSoundPrefab = data->m_propellerLoopA;
    else if (m_partType == 4)
        m_loopSoundPrefab = data->m_propellerLoopB;
    else
        m_loopSoundPrefab = data->m_propellerLoopC;
    m_loopSound = audio->PlayTracked(m_loopSoundPrefab, get_transform());
}

float PropellerPart::LimitForceBySpeed(float force, Vector3 direction)
{
    // k is the cosine between the motion and the thrust, so s is the speed along the thrust. With
    // a top speed of 10 and s = 14 the force is divided by 5; at s = 10 the divisor would be 1, so
    // the force does not jump at the limit. Moving against the thrust leaves it in full.
    const Vector3 velocity = Deref(Body())->get_velocity();
    const float k = Vector3::Dot(velocity.get_normalized(), direction);
    if (k > 0.0f)
    {
        const float s = (velocity * k).get_magnitude();
        if (s > m_maxSpeed)
            return force / (s + 1.0f - m_maxSpeed);
    }
    return force;
}

void PropellerPart::FixedUpdate()
{
    if (!IsLive(m_contraption) || !m_contraption->get_StateFlag())
        return;
    // Switched off, the spin fades by 2 percent a step while at 450 or more and by 10 percent
    // below: 500 drops to 490, 400 to 360.
    if (m_isOn)
        m_spin = m_targetSpin;
    else
        m_spin *= m_spin >= 450.0f ? 0.98f : 0.9f;
    // The angle is kept from growing without bound: 190 becomes -170, which is the same pose.
    m_bladeAngle += m_spin * Time::get_deltaTime();
    if (m_bladeAngle > 180.0f)
        m_bladeAngle -= 360.0f;

    Rigidbody* body = Deref(Body());
    if (!m_isOn)
    {
        if (m_isRotor)
            body->set_angularDrag(kRotorDragOff);
        return;
    }
    if (m_isRotor)
        body->set_angularDrag(kRotorDragOn);
    Vector3 dir = WorldThrustDirection();
    const Vector3 position = get_transform()->get_position();
    // The force acts half a unit out along the thrust, not at the centre, so it can also turn the
    // body. The point is taken before the rotor blend changes the direction.
    const Vector3 point = position + dir * 0.5f;
    // A rotor that still points partly upwards is pulled halfway back to its lift direction. The
    // average is not normalized, so tilting costs thrust: two unit vectors 60 degrees apart give a
    // length of about 0.87.
    if (m_isRotor && Vector3::Dot(dir, m_liftDirection) > 0.0f)
        dir = 0.5f * (dir + m_liftDirection);
    const float f = LimitForceBySpeed(m_force, dir);

    // Blowing backwards against a surface right behind the blades pushes harder, the more so the
    // faster the part moves towards it: g runs from 1 to 5.
    float g = 1.0f;
    if (m_directionIndex == 2)
    {
        // c is the speed towards the surface, held between -2 and 2. A hit at distance 0 gives g =
        // 3 at rest, 5 when closing at 2 or more and 1 when leaving at 2 or more. The ray must not
        // reach beyond 1, or the power would get a negative base.
        const float c = Mathf::Clamp(Vector3::Dot(body->get_velocity(), -dir), -2.0f, 2.0f);
        RaycastHit hit{};
        if (Physics::Raycast(Vector3{position.x, position.y, 0.0f}, -dir, hit, kGroundRayLength))
            g = (c + 2.0f) * std::pow(1.0f - hit.get_distance(), 1.5f) + 1.0f;
    }

    if (m_partType == kBrakedType)
    {
        const Vector3 v = body->get_velocity();
        const float speed = v.get_magnitude();
        if (speed > m_maxSpeed && Vector3::Dot(dir, v) > 0.0f)
        {
            // The brake grows with the square of the excess, so 2 over the limit brakes four times
            // as hard as 1 over, and it acts only when the motion goes with the thrust.
            const float excess = speed - m_maxSpeed;
            body->AddForceAtPosition(-kBrakeStrength * excess * excess * v.get_normalized(), point,
                                     ForceMode::Force);
        }
    }
    body->AddForceAtPosition(dir * (f * g), point, ForceMode::Force);
}

void PropellerPart::Update()
{
    // The base part's per-frame work (its rolling sound) first.
    BasePart::Update();
    // The rest rotation is taken at assembly; until then (the vehicle being built) it is the zero
    // quaternion, which would collapse the blade, so the blade keeps the pose of its prefab.
    const Quaternion& rest = m_bladeRestRotation;
    if (!IsLive(m_blade) || (rest.x == 0.0f && rest.y == 0.0f && rest.z == 0.0f && rest.w == 0.0f))
        return;
    const Vector3 axis = m_isRotor ? Vector3::get_up() : Vector3::get_right();
    // The spin is multiplied on the right of the rest rotation, so the blade turns about its own
    // axis as it was mounted.
    m_blade->set_localRotation(m_bladeRestRotation * Quaternion::AngleAxis(m_bladeAngle, axis));
}

void KeepWorldRotation::LateUpdate()
{
    // LateUpdate runs after the Update calls of the frame, so a turn made there by a parent is
    // cancelled before drawing.
    get_transform()->set_rotation(Quaternion::get_identity());
}

void PropellerPart::RegisterClass(rt::Image* image)
{
    using P = PropellerPart;
    constexpr uint32_t F = rt::FieldAttr::Public;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<P, NeighbourSupportedPart>(image, game::kGameNamespace, "PropellerPart",
                                                rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, m_baseForce, F)
        .TORVO_RT_FIELD(P, m_directionIndex, F)
        .TORVO_RT_FIELD(P, m_isRotor, F)
        .TORVO_RT_FIELD(P, m_isOn, F)
        .TORVO_RT_FIELD(P, m_baseMaxSpeed, F)
        .TORVO_RT_FIELD(P, m_blade, F)
        .TORVO_RT_FIELD(P, m_bladeRestRotation, F)
        .TORVO_RT_FIELD(P, m_bladeAngle, F)
        .TORVO_RT_FIELD(P, m_liftDirection, F)
        .TORVO_RT_FIELD(P, m_targetSpin, F)
        .TORVO_RT_FIELD(P, m_spin, F)
        .TORVO_RT_FIELD(P, m_force, F)
        .TORVO_RT_FIELD(P, m_maxSpeed, F)
        .TORVO_RT_FIELD(P, m_loopSound, F)
        .TORVO_RT_FIELD(P, m_loopSoundPrefab, F)
        .TORVO_RT_FIELD(P, m_powerFactor, F)
        .TORVO_RT_FIELD(P, m_particles, F)
        .TORVO_RT_FIELD(P, m_switching, rt::FieldAttr::Private)
        .constructor<&P::Ctor>()
        .method<&P::SetPoweredBody>("SetPowered", V)
        .method<&P::IsActiveBody>("IsActive", V)
        .method<&P::CanBeActivatedBody>("CanBeActivated", V)
        .method<&P::IsToggleBody>("IsToggle", V)
        .method<&P::GetFacingDirectionBody>("GetFacingDirection", V)
        .method<&P::GetJointStrengthBody>("GetJointStrength", V)
        .method<&P::OnAssembledBody>("OnAssembled", V)
        .method<&P::OnVehicleBuiltBody>("OnVehicleBuilt", V)
        .method<&P::OnPressBody>("OnPress", V)
        .TORVO_RT_METHOD(P, ApplyPowerFactor)
        .method<&P::InitializeComponentBody>("InitializeComponent", V)
        .TORVO_RT_METHOD(P, FixedUpdate)
        .TORVO_RT_METHOD(P, Update)
        .TORVO_RT_METHOD(P, LimitForceBySpeed)
        .TORVO_RT_METHOD(P, StartLoopSound)
        .TORVO_RT_METHOD(P, get_IsOn)
        .TORVO_RT_METHOD(P, get_IsPowered)
        .TORVO_RT_METHOD(P, IsSwitchable)
        .TORVO_RT_METHOD(P, get_WorldDirection)
        .TORVO_RT_METHOD(P, UpdatePower)
        .TORVO_RT_METHOD(P, SetEnabled)
        .TORVO_RT_METHOD(P, Toggle)
        .TORVO_RT_METHOD(P, GetVariantIndex);
}

void KeepWorldRotation::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<KeepWorldRotation, MonoBehaviour>(image, game::kGameNamespace, "KeepWorldRotation",
                                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_METHOD(KeepWorldRotation, LateUpdate);
}

void PropellerIdleMarker::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<PropellerIdleMarker, MonoBehaviour>(image, game::kGameNamespace, "PropellerIdleMarker",
                                                         rt::TypeAttr::Public | rt::TypeAttr::Serializable);
}

void RegisterPropellerClasses(rt::Image* image)
{
    // PropellerPart names NeighbourSupportedPart as its base, so the base is registered first.
    NeighbourSupportedPart::RegisterClass(image);
    PropellerPart::RegisterClass(image);
    KeepWorldRotation::RegisterClass(image);
    PropellerIdleMarker::RegisterClass(image);
}
