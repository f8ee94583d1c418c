/*
 * Simulates three kinds of vehicle wheel on one contact model: collisions record the direction
 * from the hub to the touched point, and FixedUpdate casts a ray that way to decide whether the
 * wheel stands on something. On contact the physics step stores the ground tangent, the ground
 * body and a speed of zero; the next Update replaces that zero with the speed measured along the
 * tangent and turns the visuals by it. The motor and rolling loops take their volume from the same
 * speed. Two wheels add a drive force scaled by the vehicle's power factor, one of them weaker on
 * tagged surfaces, while the third just rolls.
 */
#include "game/vehicle/parts/WheelParts.h"

#include <algorithm>
#include <cmath>

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Physics.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameConstants.h"
#include "game/ui/AchievementManager.h"
#include "game/ui/GameData.h"
#include "game/vehicle/VehiclePhysics.h"
#include "game/vehicle/contraption/Contraption.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

namespace wheel_law
{
// Turns seconds of spin-up into a throttle from 0 to 1 that rises steeply at first: 0.1 s gives
// about 0.40, 0.5 s about 0.76, and 1 s or more gives 1. The clamp also keeps a negative base out
// of pow, which would return NaN for this exponent.
float Throttle(float spinUpTime)
{
    return std::pow(std::clamp(spinUpTime, 0.0f, 1.0f), 0.4f);
}

// The force falls with the square root of the remaining speed margin: at rest it is throttle *
// drive, and at v = 7.5 with w = 10 it is half of that. A negative throttle gives a negative
// force, which is how reverse works.
float DriveForce(float v, float w, float throttle, float drive)
{
    // At or beyond the top speed in either direction there is no drive. The negated comparisons
    // also catch NaN, and they keep a zero divisor and a negative root out of the next line.
    if (!(w > 0.0f) || !(-w < v && v < w))
        return 0.0f;
    return std::sqrt(1.0f - std::fabs(v) / w) * (throttle * drive);
}

// The share of the drive force left on a skid surface: 0.25 at rest or moving backward, 0.5 at
// half the top speed, 0.75 at the top speed and above. Without a top speed it is the lowest share.
float SkidShare(float v, float w)
{
    if (!(w > 0.0f))
        return 0.25f;
    return std::clamp(v, 0.0f, w) / w * 0.5f + 0.25f;
}

float MotorPitch(float groundSpeed, float maxSpeed)
{
    // An unpowered wheel has no top speed to measure against: 0.9 / 0 would give an infinite or
    // undefined pitch.
    if (!(maxSpeed > 0.0f))
        return 0.1f;
    const float pitch = groundSpeed * (0.9f / maxSpeed);
    // std::clamp would pass NaN through, so it is replaced first. The pitch otherwise rises in
    // proportion to speed and reaches 0.9 at the top speed; slow or backward motion gets the floor
    // of 0.1.
    return std::isnan(pitch) ? 0.1f : std::clamp(pitch, 0.1f, 1.0f);
}

// Zero at a speed of 1 and rising by 0.15 per unit, so a speed of 5 gives 0.6. Below 1 the result
// is negative and there is no upper cap here; the callers use it above 1.
float MotorVolume(float speed)
{
    return (std::fabs(speed) - 1.0f) * 0.15f;
}

// Loudest, 0.4, at rest or when moving against the drive direction, and fading to 0 at 10 units
// per second along it: 5 units per second forward gives 0.2. Only the world x velocity counts,
// with its sign turned for reverse.
float SpinVolume(float velocityX, bool reversed)
{
    const float x = velocityX * (reversed ? -0.1f : 0.1f);
    return (1.0f - std::clamp(x, 0.0f, 1.0f)) * 0.4f;
}

float RollingVolume(float speed)
{
    return (std::fabs(speed) - 1.0f) * 0.2f;
}

// The angle to turn in dt, in degrees, negative for positive speed. A speed of 3 with a
// circumference of 1.5 is two turns a second, so 0.02 s gives -14.4. A wheel without a
// circumference does not turn.
float SpinDegrees(float speed, float circumference, float dt)
{
    if (!(circumference > 0.0f))
        return 0.0f;
    return speed * -360.0f / circumference * dt;
}
} // namespace wheel_law

namespace
{
constexpr float kTwoPi = 6.2831855f;
const Vector3 kForward{0.0f, 0.0f, 1.0f};

// The callers depend on a false result for null, for instance after DestroySkidStartSound has
// cleared its field.
bool Live(Object* o)
{
    return Object::op_Implicit(o);
}

// The layer bit of a name; 0 for a name that names no layer.
int32_t LayerBit(const char* name)
{
    const int32_t layer = vehicle::physics::NameToLayer(name);
    // Shifting by a negative count or by 32 or more is undefined, so such a layer adds nothing to
    // the mask.
    return layer >= 0 && layer < 32 ? (1 << layer) : 0;
}

AudioSource* SourceOf(GameObject* instance)
{
    return Live(instance) ? instance->GetComponent<AudioSource>() : nullptr;
}

// Starts a loop at volume 0, so nothing is heard until the caller sets the level for the current
// speed. It returns null without an audio manager or a prefab; the callers find their field still
// not live and try again on a later update.
AudioSource* PlayTrackedSilent(GameObject* prefab, Transform* parent)
{
    GameAudioManager* audio = GameAudioManager::get_Instance();
    if (!Live(audio) || !Live(prefab))
        return nullptr;
    AudioSource* source = SourceOf(audio->PlayTracked(prefab, parent));
    if (Live(source))
        source->set_volume(0.0f);
    return source;
}

GameData* Data()
{
    return rt::As<GameData>(GameBehaviour::get_GameData());
}

// Does nothing without a live source, so callers can mute a loop that was not started.
void SetVolume(AudioSource* source, float volume)
{
    if (Live(source))
        source->set_volume(volume);
}
} // namespace

// --- the shared wheel state ---

void WheelPartBase::Ctor()
{
    // Wheels count as grounded until a physics step says otherwise; RollingWheelPart::Ctor turns
    // this off again after calling here.
    m_grounded = true;
    BasePart::Ctor();
}

Rigidbody* WheelPartBase::OwnBody()
{
    return rt::As<Rigidbody>(GetCachedComponent());
}

// Collects the visual children and takes the size from the sphere collider on the given transform,
// which must have one. A radius of 0.5 gives a circumference of about 3.14, the distance for one
// full turn in SpinDegrees. The probe collider is optional.
void WheelPartBase::FindWheelChildren(Transform* wheel)
{
    Transform* own = get_transform();
    m_hub = own->Find(rt::StringNew(kHubName));
    m_wobble = own->Find(rt::StringNew(kWobbleName));
    auto* sphere = Deref(wheel)->GetComponent<SphereCollider>();
    m_radius = Deref(sphere)->get_radius();
    m_circumference = m_radius * kTwoPi;
    Transform* probe = own->Find(rt::StringNew(kProbeColliderName));
    if (Live(probe))
        m_probeCollider = probe->GetComponent<Collider>();
}

// Speed along a direction as seen from the ground body: a wheel moving at 5 on a platform moving
// at 3 the same way gives 2. Without a ground body it is the speed in the world. The direction
// should have unit length, or the result is scaled by its length.
float WheelPartBase::GetRelativeSpeed(Vector3 direction)
{
    Vector3 v = Deref(OwnBody())->get_velocity();
    if (Live(m_groundBody))
        v = v - m_groundBody->get_velocity();
    return Vector3::Dot(v, direction);
}

// Remembers where the wheel touches, as a unit vector from the hub to the first contact that is
// not with its own probe collider. The direction stays after the contact ends, so the ray keeps
// looking where the ground last was.
void WheelPartBase::TakeProbeDirection(Collision* collision)
{
    rt::Array<ContactPoint>* contacts = collision != nullptr ? collision->get_contacts() : nullptr;
    if (contacts == nullptr)
        return;
    for (int32_t i = 0; i < contacts->Length(); ++i)
    {
        const ContactPoint& contact = (*contacts)[i];
        Collider* other = contact.GetSecondCollider();
        if (Live(m_probeCollider) && Object::op_Equality(other, m_probeCollider))
            continue;
        const Vector3 d = contact.get_point() - m_hubPosition;
        // A contact exactly at the hub has no direction; the previous one is kept.
        if (d.get_sqrMagnitude() > 0.0f)
            m_probeDirection = d.get_normalized();
        return;
    }
}

void WheelPartBase::OnCollisionEnter(Collision* collision)
{
    BasePart::OnCollisionEnter(collision);
    TakeProbeDirection(collision);
}

void WheelPartBase::OnCollisionStay(Collision* collision)
{
    BasePart::OnCollisionStay(collision);
    // Repeated while the contact lasts, so the direction follows the surface as the wheel goes
    // over slopes and edges.
    TakeProbeDirection(collision);
}

// Casts from the hub a little past the wheel's rim, so ground just under the rim still counts, and
// ignores triggers. On false the hit is not to be read. The hub position must be set for this step
// first, as each FixedUpdate does.
bool WheelPartBase::Probe(RaycastHit& hit, int32_t layerMask)
{
    // A wheel that has touched nothing yet has no direction to look in.
    if (m_probeDirection.get_sqrMagnitude() == 0.0f)
        return false;
    return Physics::Raycast(m_hubPosition, m_probeDirection, hit, m_radius + kProbeMargin, layerMask,
                            QueryTriggerInteraction::Ignore);
}

// The physics and frame updates return early when this is false. Once it is true they, and
// IsReversed, use m_contraption without another check.
bool WheelPartBase::IsRunning()
{
    return Live(m_contraption) && m_contraption->get_StateFlag();
}

float WheelPartBase::RollAngle()
{
    return get_transform()->get_eulerAngles().z;
}

// Subtracts the part's own tilt z so that the hub's angle in the world is the spin alone: with the
// part tilted by 30 and a spin of 90 the local angle is 60, and the two add up to 90. The wobble
// swings twice per wheel turn, with its full kWobbleDegrees at a spin of 45 and none at 90. Either
// child may be absent.
void WheelPartBase::TurnVisuals(float z, float wobbleScale)
{
    if (Live(m_hub))
        m_hub->set_localRotation(Quaternion::AngleAxis(m_spinAngle - z, kForward));
    if (Live(m_wobble))
    {
        const float a = std::sin(2.0f * m_spinAngle * 0.017453292f) * kWobbleDegrees - z;
        m_wobble->set_localRotation(Quaternion::AngleAxis(a * wobbleScale, kForward));
    }
}

// --- the motor wheel ---

void MotorWheel::Ctor()
{
    m_pushForce = 200.0f;
    m_rollingResistance = 0.1f;
    WheelPartBase::Ctor();
}

void MotorWheel::InitializeComponentBody()
{
    BasePart::InitializeComponentBody();
    // The motor wheel's sphere collider sits on the part itself, so its own transform is passed.
    FindWheelChildren(get_transform());
    // Starts from zero, so a second set-up does not keep bits from the first.
    m_ignoredLayers = 0;
    for (const char* name : kIgnoredLayers)
        m_ignoredLayers |= LayerBit(name);
    s_groundLayer = vehicle::physics::NameToLayer(kGroundLayer);
    m_noPushLayer = vehicle::physics::NameToLayer(kNoPushLayer);
    CheckAttachment();
}

// Looks for one other live, assigned part that the vehicle reports as rope-linked to this wheel.
// The result decides whether FixedUpdate presses the wheel against the surface. It starts as
// false, so a wheel without a vehicle or an index counts as unattached.
void MotorWheel::CheckAttachment()
{
    m_attached = false;
    if (!Live(m_contraption) || m_assignedIndex < 0)
        return;
    rt::List<BasePart*>* parts = m_contraption->get_Parts();
    for (int32_t i = 0; i < parts->get_Count(); ++i)
    {
        BasePart* part = parts->get_Item(i);
        if (part == this || !IsLive(part) || part->m_assignedIndex < 0)
            continue;
        if (m_contraption->AreComponentsRopeLinked(this, part))
        {
            m_attached = true;
            return;
        }
    }
}

void MotorWheel::OnVehicleBuiltBody()
{
    // FixedUpdate refreshes the drive force alone, so the top speed stays as it was at the last
    // call of this method. A changed power factor reaches it only through another call.
    RefreshPowerAndMaxSpeed();
    CheckAttachment();
}

float MotorWheel::RefreshPowerAndMaxSpeed()
{
    // Without a vehicle the factor is 0, which makes the top speed 0, and DriveForce then returns
    // 0.
    const float f = Live(m_contraption) ? m_contraption->GetPowerFactor(this) : 0.0f;
    m_driveForce = f * m_forceMultiplier;
    m_maxSpeed = f * wheel_law::kSpeedPerPower;
    return m_maxSpeed;
}

float MotorWheel::RefreshDriveForce()
{
    const float f = Live(m_contraption) ? m_contraption->GetPowerFactor(this) : 0.0f;
    m_driveForce = f * m_forceMultiplier;
    return m_driveForce;
}

// The wheel runs backward while its component has a live gearbox that is active. It uses
// m_contraption unchecked, so it belongs after IsRunning.
bool MotorWheel::IsReversed()
{
    if (!m_contraption->ComponentHasGearbox(this))
        return false;
    BasePart* gearbox = m_contraption->GetComponentGearbox(this);
    return IsLive(gearbox) && gearbox->IsActive();
}

// One physics step: throttle, then the ray from the hub, then drive and rolling resistance on
// ground contact or a free spin in the air, and last the push of an attached wheel toward the
// surface. The later parts depend on the earlier ones, since the push reads the ground body found
// for the drive.
void MotorWheel::FixedUpdate()
{
    if (!IsRunning())
        return;
    const float dt = Time::get_fixedDeltaTime();
    RefreshDriveForce();
    if (m_motorEnabled)
    {
        // Capped at one second, where the throttle is full.
        m_spinUpTime = std::min(m_spinUpTime + dt, 1.0f);
        m_throttle = wheel_law::Throttle(m_spinUpTime);
        // The sign is applied after the power curve, which works on values from 0 to 1.
        if (IsReversed())
            m_throttle = -m_throttle;
    }
    else
    {
        // Switching off drops the spin-up as well, so the next start ramps up from zero again.
        m_throttle = 0.0f;
        m_spinUpTime = 0.0f;
    }
    m_hubPosition = Live(m_hub) ? m_hub->get_position() : get_transform()->get_position();
    RaycastHit hit{};
    m_probeHit = Probe(hit, ~m_ignoredLayers);
    Collider* hitCollider = m_probeHit ? hit.get_collider() : nullptr;
    // The ray starts at the hub and can meet the wheel's own probe collider, which must not count
    // as ground.
    const bool ownProbe = Live(m_probeCollider) && Object::op_Equality(hitCollider, m_probeCollider);
    GameObject* hitObject = Live(hitCollider) ? hitCollider->get_gameObject() : nullptr;
    const int32_t hitLayer = Live(hitObject) ? hitObject->get_layer() : -1;
    const bool ground = m_probeHit && Live(hitCollider) && !ownProbe && IsLayerProbed(hitLayer);
    Rigidbody* body = OwnBody();
    if (ground)
    {
        const Vector3 normal = hit.get_normal();
        // For flat ground, normal (0, 1, 0), this gives (1, 0, 0), so a positive speed or force
        // points right; on a slope it follows the surface.
        const Vector3 tangent = Vector3::Cross(normal, kForward);
        // Measured before m_groundBody is replaced below, so it is relative to the body kept from
        // the previous step.
        const float v = GetRelativeSpeed(tangent);
        m_groundTangent = tangent;
        // Zero tells Update to measure the speed afresh along the new tangent.
        m_speed = 0.0f;
        m_grounded = true;
        const bool onGroundLayer = hitLayer == s_groundLayer;
        // The ground layer counts as fixed: it gets no reaction force, and speed on it is the
        // speed in the world.
        m_groundBody = onGroundLayer ? nullptr : hit.get_rigidbody();
        if (m_motorEnabled)
        {
            const float d = wheel_law::DriveForce(v, m_maxSpeed, m_throttle, m_driveForce);
            if (wheel_law::InDriveRange(v, m_maxSpeed))
            {
                Deref(body)->AddForceAtPosition(tangent * d, hit.get_point(), ForceMode::Force);
                // Some colliders have no rigidbody of their own; the parent's is then used, so
                // that the reaction below reaches the object the wheel drives on.
                if (!Live(m_groundBody) && !onGroundLayer)
                {
                    Transform* parent = hitCollider->get_transform()->get_parent();
                    if (Live(parent))
                        m_groundBody = parent->GetComponent<Rigidbody>();
                }
                // The surface gets the equal and opposite force, so a loose plank is pushed
                // backward as the wheel drives forward. Kinematic bodies do not respond to forces
                // and are left out.
                if (Live(m_groundBody) && !m_groundBody->get_isKinematic())
                    m_groundBody->AddForceAtPosition(tangent * -d, hit.get_point(), ForceMode::Force);
            }
        }
        // This is the opposite of the tangent, so the force works against the motion: with a
        // resistance of 0.1 and v = 5 on flat ground it is 0.5 to the left. It acts with the motor
        // on or off, halfway between hub and contact.
        const Vector3 r = Vector3::Cross(normal, Vector3{0.0f, 0.0f, -1.0f});
        Deref(body)->AddForceAtPosition(r * (m_rollingResistance * v), (m_hubPosition + hit.get_point()) * 0.5f,
                                        ForceMode::Force);
        m_hasTouchedGround = true;
    }
    else
    {
        m_grounded = false;
        m_groundBody = nullptr;
        // In the air a running motor shows its top speed at once, as nothing holds the wheel back;
        // with the motor off the spin dies away by a fixed factor per physics step.
        if (m_motorEnabled)
            m_speed = IsReversed() ? -m_maxSpeed : m_maxSpeed;
        else
            m_speed *= kAirDecay;
    }
    // An attached wheel is pressed toward the surface along the probe direction, except on the
    // no-push layer. The force is skipped on a surface with a body, though m_pushVector is still
    // recorded.
    if (m_probeHit && Live(hitCollider) && !ownProbe && hitLayer != m_noPushLayer && IsLayerProbed(hitLayer) &&
        m_attached)
    {
        m_pushVector = m_probeDirection * m_pushForce;
        if (!Live(m_groundBody))
            Deref(body)->AddForceAtPosition(m_pushVector, (m_hubPosition + hit.get_point()) * 0.5f, ForceMode::Force);
    }
    else
    {
        m_pushVector = Vector3::get_zero();
    }
}

void MotorWheel::Update()
{
    if (!IsRunning())
        return;
    const float dt = Time::get_deltaTime();
    // Filled once after a grounded physics step; further frames before the next step reuse the
    // value. In the air the speed set by FixedUpdate is normally not zero and stays.
    if (m_speed == 0.0f)
        m_speed = GetRelativeSpeed(m_groundTangent);
    const float z = RollAngle();
    m_spinAngle += wheel_law::SpinDegrees(m_speed, m_circumference, dt);
    TurnVisuals(z, 1.0f);
    // Counts unbroken time upside down on the ground; turning back or losing contact starts it
    // again from zero. The flag ends the counting after one report, and nothing is counted until
    // the manager exists.
    if (!m_achievementReported && Singleton<AchievementManager>::IsInstantiated())
    {
        if (wheel_law::IsUpsideDown(z) && m_grounded)
        {
            m_upsideDownTime += dt;
            if (m_upsideDownTime > kUpsideDownSeconds)
            {
                Singleton<AchievementManager>::get_Instance()->ReportProgress(
                    rt::StringNew(kUpsideDownAchievement), 100.0f);
                m_achievementReported = true;
            }
        }
        else
        {
            m_upsideDownTime = 0.0f;
        }
    }
    // Checked again only while attached, so this can drop an attachment whose link is gone but
    // does not pick up a new one.
    if (m_attached)
        CheckAttachment();
    BasePart::Update();
}

void MotorWheel::StartMotorSound()
{
    GameData* data = Data();
    if (!Live(data))
        return;
    m_motorSound = PlayTrackedSilent(data->m_motorWheelLoop, get_transform());
}

// The loop needs a speed above 1 and at least one earlier ground contact. It is created on first
// use and then kept: in the air or at low speed its volume goes to 0 and it does not have to be
// started again.
void MotorWheel::UpdateMotorSound()
{
    if (std::fabs(m_speed) > 1.0f && m_hasTouchedGround)
    {
        if (!Live(m_motorSound))
            StartMotorSound();
        if (!Live(m_motorSound))
            return;
        // The pitch follows the speed over the ground and not m_speed, which is the free spin
        // while in the air.
        m_motorSound->set_pitch(wheel_law::MotorPitch(GetRelativeSpeed(m_groundTangent), m_maxSpeed));
        m_motorSound->set_volume(m_grounded ? wheel_law::MotorVolume(m_speed) : 0.0f);
    }
    else
    {
        SetVolume(m_motorSound, 0.0f);
    }
}

// --- the skid wheel ---

void SkidWheel::Ctor()
{
    WheelPartBase::Ctor();
}

void SkidWheel::InitializeComponentBody()
{
    BasePart::InitializeComponentBody();
    FindWheelChildren(get_transform());
}

void SkidWheel::SetMotorEnabled(bool on)
{
    m_motorEnabled = on;
    // Clearing the flag lets the start sound play again the next time the motor runs on a skid
    // surface.
    if (!on)
        m_skidStarted = false;
    // Comes after the flag is stored, so the group is evaluated with the new motor state.
    if (Live(m_contraption))
        m_contraption->RefreshGroupState(m_assignedIndex);
}

float SkidWheel::RefreshPowerAndMaxSpeed()
{
    const float f = Live(m_contraption) ? m_contraption->GetPowerFactor(this) : 0.0f;
    m_driveForce = f * m_forceMultiplier;
    m_maxSpeed = f * wheel_law::kSpeedPerPower;
    // DriveForce and SkidShare both measure against this top speed; FixedUpdate does not refresh
    // it.
    return m_maxSpeed;
}

float SkidWheel::RefreshDriveForce()
{
    const float f = Live(m_contraption) ? m_contraption->GetPowerFactor(this) : 0.0f;
    m_driveForce = f * m_forceMultiplier;
    return m_driveForce;
}

// Follows the same steps as the motor wheel but checks the surface's tag: on a tagged one the
// drive force is cut and a flag is left for the visuals and sounds. It has no rolling resistance
// and no push toward the surface.
void SkidWheel::FixedUpdate()
{
    if (!IsRunning())
        return;
    const float dt = Time::get_fixedDeltaTime();
    RefreshDriveForce();
    const bool hasControl = m_contraption->ComponentHasGearbox(this);
    bool reversedNow = false;
    if (hasControl)
    {
        BasePart* gearbox = m_contraption->GetComponentGearbox(this);
        reversedNow = IsLive(gearbox) && gearbox->IsActive();
    }
    if (m_motorEnabled)
    {
        m_spinUpTime = std::min(m_spinUpTime + dt, 1.0f);
        m_throttle = wheel_law::Throttle(m_spinUpTime);
        if (hasControl)
        {
            // A change of direction counts as a new skid, so its start sound plays again. The
            // stored direction also tells SpinVolume which way is forward.
            if (reversedNow != m_reversed)
                m_skidStarted = false;
            if (reversedNow)
                m_throttle = -m_throttle;
            m_reversed = reversedNow;
        }
    }
    else
    {
        m_throttle = 0.0f;
        m_spinUpTime = 0.0f;
    }
    // The hub child is required here; there is no fallback to the part's own position.
    m_hubPosition = Deref(m_hub)->get_position();
    RaycastHit hit{};
    const bool hitAny = Probe(hit, Physics::kDefaultRaycastLayers);
    // Cleared before the contact is examined, so in the air, with the motor off or out of the
    // drive range these read as no skid and no force.
    m_onSkidSurface = false;
    m_lastDriveForce = 0.0f;
    m_lastNormalForce = 0.0f;
    Collider* hitCollider = hitAny ? hit.get_collider() : nullptr;
    const bool ownProbe = Live(m_probeCollider) && Object::op_Equality(hitCollider, m_probeCollider);
    if (hitAny && Live(hitCollider) && !ownProbe)
    {
        const Vector3 right = get_transform()->get_right();
        const float v = GetRelativeSpeed(right);
        const Vector3 tangent = Vector3::Cross(hit.get_normal(), kForward);
        m_groundTangent = tangent;
        m_speed = 0.0f;
        m_grounded = true;
        m_groundBody = hitCollider->get_attachedRigidbody();
        if (m_motorEnabled)
        {
            const float w = m_maxSpeed;
            float d = wheel_law::DriveForce(v, w, m_throttle, m_driveForce);
            if (wheel_law::InDriveRange(v, w))
            {
                Rigidbody* hitBody = hit.get_rigidbody();
                // The tag is read from the rigidbody's object when there is one, so a body made of
                // several colliders needs the tag once, on the body.
                GameObject* surface = Live(hitBody) ? hitBody->get_gameObject() : hitCollider->get_gameObject();
                m_onSkidSurface = surface->CompareTag(rt::StringNew(kSkidTag));
                // Keeps the force before the skid cut; m_lastDriveForce below keeps the one
                // applied.
                m_lastNormalForce = d;
                // With w = 10, v = 5 and throttle * drive = 100 the force is about 70.7, and the
                // share of 0.5 leaves about 35.4. The reaction on the surface uses the reduced
                // value too.
                if (m_onSkidSurface)
                    d *= wheel_law::SkidShare(v, w);
                Deref(OwnBody())->AddForceAtPosition(tangent * d, hit.get_point(), ForceMode::Force);
                m_lastDriveForce = d;
                if (!Live(m_groundBody))
                    m_groundBody = hitCollider->get_attachedRigidbody();
                if (Live(m_groundBody) && !m_groundBody->get_isKinematic())
                    m_groundBody->AddForceAtPosition(tangent * -d, hit.get_point(), ForceMode::Force);
            }
        }
        m_hasTouchedGround = true;
    }
    else
    {
        m_grounded = false;
        m_groundBody = nullptr;
        if (!m_motorEnabled)
            m_speed *= kAirDecay;
        else
            m_speed = hasControl && reversedNow ? -m_maxSpeed : m_maxSpeed;
    }
}

void SkidWheel::Update()
{
    if (!IsRunning())
        return;
    const float dt = Time::get_deltaTime();
    if (m_speed == 0.0f)
        m_speed = GetRelativeSpeed(m_groundTangent);
    const float z = RollAngle();
    // A skidding wheel is shown spinning at a fixed rate whatever its real speed. This replaces
    // m_speed itself, so the motor loop's volume follows it as well.
    if (m_motorEnabled && m_onSkidSurface)
        m_speed = kSkidVisualSpeed;
    m_spinAngle += wheel_law::SpinDegrees(m_speed, m_circumference, dt);
    TurnVisuals(z, m_onSkidSurface ? 2.0f : 1.0f);
    UpdateRollingSound();
}

float SkidWheel::SpinVolumeNow()
{
    Rigidbody* body = OwnBody();
    // Without a body the velocity counts as 0, which gives the full 0.4.
    return wheel_law::SpinVolume(Live(body) ? body->get_velocity().x : 0.0f, m_reversed);
}

// Stops the sound before destroying its object and clears the field, so a repeated call returns at
// the first check.
void SkidWheel::DestroySkidStartSound()
{
    if (!Live(m_skidStartSound))
        return;
    if (AudioSource* source = SourceOf(m_skidStartSound); Live(source))
        source->Stop();
    Object::Destroy(m_skidStartSound);
    m_skidStartSound = nullptr;
}

// A skid has two sounds: a one-shot at its start, then a loop once kSpinLoopDelay has passed. The
// motor loop plays along with both. Everything needs a speed above 1 and an earlier ground
// contact.
void SkidWheel::UpdateSkidSounds()
{
    const float dt = Time::get_deltaTime();
    GameData* data = Data();
    if (std::fabs(m_speed) > 1.0f && m_hasTouchedGround)
    {
        if (m_onSkidSurface && m_motorEnabled)
        {
            m_skidTime += dt;
            // Runs once per skid. The timer restarts here, so the delay counts from the start
            // sound; the loop of an earlier skid is muted and a leftover start sound removed
            // before the new one is made.
            if (!m_skidStarted)
            {
                m_skidStarted = true;
                m_skidTime = 0.0f;
                SetVolume(m_spinSound, 0.0f);
                DestroySkidStartSound();
                GameAudioManager* audio = GameAudioManager::get_Instance();
                if (Live(audio) && Live(data) && Live(data->m_wheelSpinStart))
                    m_skidStartSound = audio->SpawnOneShotAttached(data->m_wheelSpinStart, get_transform());
                if (AudioSource* start = SourceOf(m_skidStartSound); Live(start))
                {
                    start->set_volume(SpinVolumeNow());
                    start->Play();
                }
            }
            if (m_skidTime > kSpinLoopDelay)
            {
                if (!Live(m_spinSound) && Live(data))
                    m_spinSound = PlayTrackedSilent(data->m_wheelSpinLoop, get_transform());
                // Set on each pass, so the loop fades as the vehicle gains speed in its drive
                // direction.
                SetVolume(m_spinSound, SpinVolumeNow());
            }
        }
        else
        {
            // m_skidStarted is left as it is, so coming back to the surface with the motor still
            // on does not by itself replay the start sound; switching the motor off or changing
            // direction does clear it.
            DestroySkidStartSound();
            SetVolume(m_spinSound, 0.0f);
        }
        if (!Live(m_motorSound) && Live(data))
            m_motorSound = PlayTrackedSilent(data->m_motorWheelLoop, get_transform());
        SetVolume(m_motorSound, wheel_law::MotorVolume(m_speed));
    }
    else
    {
        // The loops stay alive at volume 0 for reuse, while the one-shot is destroyed.
        SetVolume(m_motorSound, 0.0f);
        SetVolume(m_spinSound, 0.0f);
        DestroySkidStartSound();
    }
}

// --- the rolling wheel ---

void RollingWheelPart::Ctor()
{
    WheelPartBase::Ctor();
    // Must follow the base constructor, which sets the flag to true.
    m_grounded = false;
}

void RollingWheelPart::InitializeComponentBody()
{
    BasePart::InitializeComponentBody();
    Transform* own = get_transform();
    m_hub = own->Find(rt::StringNew(kHubName));
    m_wobble = own->Find(rt::StringNew(kWobbleName));
    // The hub is preferred as the wheel and the wobble child stands in for it. FixedUpdate casts
    // from this transform, or from the part itself when neither exists.
    m_wheel = Live(m_hub) ? m_hub : m_wobble;
    auto* sphere = Live(m_wheel) ? m_wheel->GetComponent<SphereCollider>() : nullptr;
    // The wheel's sphere is on its visual child, or on the part itself.
    if (!Live(sphere))
        sphere = GetComponent<SphereCollider>();
    // At least one of the two places must have had a sphere, as the size comes from it.
    m_radius = Deref(sphere)->get_radius();
    m_circumference = m_radius * kTwoPi;
    Transform* probe = own->Find(rt::StringNew(kProbeColliderName));
    if (Live(probe))
        m_probeCollider = probe->GetComponent<Collider>();
}

// Only records the contact for Update and applies no force, since this wheel has no motor; the
// physics engine does the rolling.
void RollingWheelPart::FixedUpdate()
{
    if (!IsRunning())
        return;
    m_hubPosition = Live(m_wheel) ? m_wheel->get_position() : get_transform()->get_position();
    RaycastHit hit{};
    const bool hitAny = Probe(hit, Physics::kDefaultRaycastLayers);
    Collider* hitCollider = hitAny ? hit.get_collider() : nullptr;
    const bool ownProbe = Live(m_probeCollider) && Object::op_Equality(hitCollider, m_probeCollider);
    if (hitAny && Live(hitCollider) && !ownProbe)
    {
        const int32_t layer = hitCollider->get_gameObject()->get_layer();
        // A hit on this layer gets no ground body, so the speed over it is measured against the
        // world.
        m_groundBody = layer == s_secondLayer ? nullptr : hit.get_rigidbody();
        m_groundTangent = Vector3::Cross(hit.get_normal(), kForward);
        m_speed = 0.0f;
        m_grounded = true;
    }
    else
    {
        // The visible spin runs down while the wheel is in the air.
        m_speed *= kAirDecay;
        m_groundBody = nullptr;
        m_grounded = false;
    }
}

void RollingWheelPart::Update()
{
    if (!IsRunning())
        return;
    if (m_speed == 0.0f)
        m_speed = GetRelativeSpeed(m_groundTangent);
    const float z = RollAngle();
    m_spinAngle += wheel_law::SpinDegrees(m_speed, m_circumference, Time::get_deltaTime());
    TurnVisuals(z, 1.0f);
    UpdateRollingSound();
}

// Picks the loop by part type, with 7 and 38 sharing one. Other types give null, which
// PlayTrackedSilent turns into no source, so those wheels roll silently.
GameObject* RollingWheelPart::RollingSoundPrefab()
{
    GameData* data = Data();
    if (!Live(data))
        return nullptr;
    switch (m_partType)
    {
    case 7:
    case 38:
        return data->m_rollingWheelSoundA;
    case 19:
        return data->m_rollingWheelSoundB;
    case 27:
        return data->m_rollingWheelSoundC;
    default:
        return nullptr;
    }
}

void RollingWheelPart::PlayRollingSound()
{
    m_rollingLoop = PlayTrackedSilent(RollingSoundPrefab(), get_transform());
}

// Needs contact at this moment, unlike the motor wheel, for which one earlier contact is enough to
// keep its loop going. At a speed of 3 the volume is 0.4.
void RollingWheelPart::UpdateRollingSoundBody()
{
    if (std::fabs(m_speed) > 1.0f && m_grounded)
    {
        if (!Live(m_rollingLoop))
            PlayRollingSound();
        SetVolume(m_rollingLoop, wheel_law::RollingVolume(m_speed));
    }
    else
    {
        SetVolume(m_rollingLoop, 0.0f);
    }
}

// --- registration ---

void WheelPartBase::RegisterClass(rt::Image* image)
{
    using W = WheelPartBase;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<W, BasePart>(image, game::kGameNamespace, "WheelPartBase",
                                  rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(W, m_hubPosition, P)
        .TORVO_RT_FIELD(W, m_probeDirection, P)
        .TORVO_RT_FIELD(W, m_radius, P)
        .TORVO_RT_FIELD(W, m_circumference, P)
        .TORVO_RT_FIELD(W, m_hub, P)
        .TORVO_RT_FIELD(W, m_wobble, P)
        .TORVO_RT_FIELD(W, m_speed, P)
        .TORVO_RT_FIELD(W, m_groundTangent, P)
        .TORVO_RT_FIELD(W, m_spinAngle, P)
        .TORVO_RT_FIELD(W, m_probeCollider, P)
        .TORVO_RT_FIELD(W, m_grounded, P)
        .TORVO_RT_FIELD(W, m_groundBody, P)
        .TORVO_RT_METHOD(W, GetRelativeSpeed)
        .TORVO_RT_METHOD(W, OnCollisionEnter)
        .TORVO_RT_METHOD(W, OnCollisionStay)
        .TORVO_RT_METHOD(W, IsGrounded)
        .TORVO_RT_METHOD(W, IsCapable);
}

// The methods ending in Body are registered under the names of the virtual operations,
// InitializeComponentBody as "InitializeComponent" for instance. A renamed method must keep its
// registered name to go on overriding the base.
void MotorWheel::RegisterClass(rt::Image* image)
{
    using M = MotorWheel;
    constexpr uint32_t F = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<M, WheelPartBase>(image, game::kGameNamespace, "MotorWheel",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(M, m_forceMultiplier, F)
        .TORVO_RT_FIELD(M, m_motorEnabled, F)
        .TORVO_RT_FIELD(M, m_maxSpeed, P)
        .TORVO_RT_FIELD(M, m_pushForce, F)
        .TORVO_RT_FIELD(M, m_driveForce, P)
        .TORVO_RT_FIELD(M, m_throttle, P)
        .TORVO_RT_FIELD(M, m_spinUpTime, P)
        .TORVO_RT_FIELD(M, m_motorSound, P)
        .TORVO_RT_FIELD(M, m_hasTouchedGround, P)
        .TORVO_RT_FIELD(M, m_pushVector, P)
        .TORVO_RT_FIELD(M, m_ignoredLayers, P)
        .TORVO_RT_FIELD(M, m_noPushLayer, P)
        .TORVO_RT_FIELD(M, m_rollingResistance, F)
        .TORVO_RT_FIELD(M, m_upsideDownTime, P)
        .TORVO_RT_FIELD(M, m_achievementReported, P)
        .TORVO_RT_FIELD(M, m_probeHit, P)
        .TORVO_RT_FIELD(M, m_attached, P)
        .constructor<&M::Ctor>()
        .method<&M::InitializeComponentBody>("InitializeComponent", V)
        .method<&M::OnAssembledBody>("OnAssembled", V)
        .method<&M::OnVehicleBuiltBody>("OnVehicleBuilt", V)
        .method<&M::UpdateRollingSoundBody>("UpdateRollingSound", V)
        .TORVO_RT_METHOD(M, CheckAttachment)
        .TORVO_RT_METHOD(M, RefreshPowerAndMaxSpeed)
        .TORVO_RT_METHOD(M, RefreshDriveForce)
        .TORVO_RT_METHOD(M, HasPower)
        .TORVO_RT_METHOD(M, IsMotorEnabled)
        .TORVO_RT_METHOD(M, IsLayerProbed)
        .TORVO_RT_METHOD(M, FixedUpdate)
        .TORVO_RT_METHOD(M, Update)
        .TORVO_RT_METHOD(M, UpdateMotorSound)
        .TORVO_RT_METHOD(M, StartMotorSound);
}

void SkidWheel::RegisterClass(rt::Image* image)
{
    using S = SkidWheel;
    constexpr uint32_t F = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<S, WheelPartBase>(image, game::kGameNamespace, "SkidWheel",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_forceMultiplier, F)
        .TORVO_RT_FIELD(S, m_motorEnabled, F)
        .TORVO_RT_FIELD(S, m_maxSpeed, P)
        .TORVO_RT_FIELD(S, m_driveForce, P)
        .TORVO_RT_FIELD(S, m_throttle, P)
        .TORVO_RT_FIELD(S, m_spinUpTime, P)
        .TORVO_RT_FIELD(S, m_motorSound, P)
        .TORVO_RT_FIELD(S, m_spinSound, P)
        .TORVO_RT_FIELD(S, m_skidStartSound, P)
        .TORVO_RT_FIELD(S, m_hasTouchedGround, P)
        .TORVO_RT_FIELD(S, m_onSkidSurface, P)
        .TORVO_RT_FIELD(S, m_skidStarted, P)
        .TORVO_RT_FIELD(S, m_reversed, P)
        .TORVO_RT_FIELD(S, m_skidTime, P)
        .TORVO_RT_FIELD(S, m_lastDriveForce, P)
        .TORVO_RT_FIELD(S, m_lastNormalForce, P)
        .constructor<&S::Ctor>()
        .method<&S::InitializeComponentBody>("InitializeComponent", V)
        .method<&S::OnVehicleBuiltBody>("OnVehicleBuilt", V)
        .method<&S::UpdateRollingSoundBody>("UpdateRollingSound", V)
        .TORVO_RT_METHOD(S, SetMotorEnabled)
        .TORVO_RT_METHOD(S, ToggleMotor)
        .TORVO_RT_METHOD(S, ResetSkid)
        .TORVO_RT_METHOD(S, RefreshPowerAndMaxSpeed)
        .TORVO_RT_METHOD(S, RefreshDriveForce)
        .TORVO_RT_METHOD(S, HasPower)
        .TORVO_RT_METHOD(S, IsMotorEnabled)
        .TORVO_RT_METHOD(S, FixedUpdate)
        .TORVO_RT_METHOD(S, Update);
}

void RollingWheelPart::RegisterClass(rt::Image* image)
{
    using R = RollingWheelPart;
    constexpr uint32_t P = rt::FieldAttr::Private;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<R, WheelPartBase>(image, game::kGameNamespace, "RollingWheelPart",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(R, m_wheel, P)
        .TORVO_RT_FIELD(R, m_rollingLoop, P)
        .constructor<&R::Ctor>()
        .method<&R::InitializeComponentBody>("InitializeComponent", V)
        .method<&R::UpdateRollingSoundBody>("UpdateRollingSound", V)
        .TORVO_RT_METHOD(R, FixedUpdate)
        .TORVO_RT_METHOD(R, Update)
        .TORVO_RT_METHOD(R, PlayRollingSound);
}

void RegisterWheelPartClasses(rt::Image* image)
{
    // The base goes first, because the other three name it as their parent class.
    WheelPartBase::RegisterClass(image);
    MotorWheel::RegisterClass(image);
    SkidWheel::RegisterClass(image);
    RollingWheelPart::RegisterClass(image);
}
