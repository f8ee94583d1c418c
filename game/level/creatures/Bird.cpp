/*
 * Drives the bird as a state machine stepped from FixedUpdate, in which one handler runs per step
 * and moves the bird on through SetState. Start must have run first on a sleeping bird, because
 * the handlers rely on the slingshot, rest point and scaled launch force it stores. The body stays
 * kinematic and is placed by hand until aiming ends, then physics moves it under the band force.
 * The state timer is shared by the waiting, hopping and aiming handlers and restarts on each state
 * change. Split copies skip the early states and join in flight through InitSplitCopy.
 */
#include "game/level/creatures/Bird.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Physics.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/audio/AudioManager.h"
#include "game/audio/SoundComponents.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/core/GameTags.h"
#include "game/level/LevelManager.h"
#include "game/level/NoiseEmitter.h"
#include "game/level/Slingshot.h"
#include "game/services/BirdEyes.h"
#include "game/sprites/SpriteAnimation.h"
#include "game/ui/AchievementManager.h"
#include "game/ui/GameData.h"
#include "game/vehicle/VehiclePhysics.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

namespace
{
// Looks the body up anew on each call, so it serves the bird, a fresh split copy or the target
// part alike.
Rigidbody* BodyOf(Component* component)
{
    return Deref(component)->GetComponent<Rigidbody>();
}
} // namespace

void Bird::Ctor()
{
    m_powerFactor = 1.0f;
    m_boostFactor = 1.0f;
    // Only the base value: Start multiplies it by the power factor, the mass and 0.25, so a bird
    // with factor 1 and mass 2 ends up with 150.
    m_launchForce = kBaseLaunchForce;
    m_baseRadius = 1.0f;
    m_ignoredColliders = rt::NewObject<rt::List<Collider*>>();
}

// The power below 1 makes the value rise early: at the stir level the meter is 1, and (1 /
// 2.5)^0.75 is already about 0.50. StepSleeping stops the decay at zero, which keeps the base of
// the power from going negative.
float Bird::get_WakeFraction()
{
    return std::pow(m_wakeMeter / kWakeLevel, 0.75f);
}

void Bird::Play(const char* animation)
{
    Deref(m_animator)->Play(rt::StringNew(animation));
}

void Bird::Start()
{
    // A bird already put into another state, such as a split copy set to Flying, must not run the
    // setup: it would become kinematic in mid-air and have its launch force scaled again.
    if (m_state != Sleeping)
        return;
    m_animator = GetComponent<SpriteAnimation>();
    Play(kSleepAnimation);
    const Vector3 own = get_transform()->get_position();
    rt::Array<GameObject*>* slingshots = game::FindAllTagged(kSlingshotTag);
    float nearest = std::numeric_limits<float>::max();
    GameObject* found = nullptr;
    for (int32_t i = 0; i < slingshots->Length(); ++i)
    {
        GameObject* candidate = (*slingshots)[i];
        const float d = Vector3::Distance(own, candidate->get_transform()->get_position());
        // The strict comparison keeps the first of several equally near slingshots. With no
        // slingshot in the level, found stays null and StepWaiting never gets past its slingshot
        // test.
        if (d < nearest)
        {
            nearest = d;
            found = candidate;
        }
    }
    if (found != nullptr)
    {
        m_slingshot = found->GetComponent<Slingshot>();
        m_slingshotPoint = found->get_transform()->get_position() + Vector3{0.0f, kPouchHeight, 0.0f};
        // Measured from the bird's original position to the slingshot object itself, not to the
        // raised pouch point. StepWaiting turns it into the delay before the hop.
        m_slingshotDistance = nearest;
    }
    Rigidbody* body = rt::As<Rigidbody>(GetCachedComponent());
    m_launchForce = m_powerFactor * m_launchForce * Deref(body)->get_mass() * 0.25f;
    // Keeps physics from moving the bird while the handlers set its position directly; StepAiming
    // lifts this at launch.
    body->set_isKinematic(true);
    get_transform()->set_position(Vector3{own.x, own.y, kDepth});
    Transform* face = get_transform()->Find(rt::StringNew(kFaceChild));
    Transform* eyes = Object::op_Implicit(face) ? face->Find(rt::StringNew(kEyesChild)) : nullptr;
    m_eyes = Object::op_Implicit(eyes) ? eyes->GetComponent<BirdEyes>() : nullptr;
    // Remembers the resting radius, since StepFlying enlarges the sphere with speed and Settle has
    // to put it back. Without a sphere collider the value from Ctor stays.
    if (auto* sphere = rt::As<SphereCollider>(get_CachedCollider()); Object::op_Implicit(sphere))
        m_baseRadius = sphere->get_radius();
    Transform* alert = get_transform()->Find(rt::StringNew(kAlertChild));
    m_alertChild = Object::op_Implicit(alert) ? alert->get_gameObject() : nullptr;
    SetAlertVisible(false);
}

// Besides restarting the timer, it captures what the new state needs on entry. Flying starts the
// smoothed speed at the real speed, because a start from zero could look like a bird that has come
// to rest. Aiming takes the target's current velocity so that the first acceleration sample is not
// a jump from an old value. Set the body's velocity before entering Flying.
void Bird::SetState(int32_t state)
{
    m_state = state;
    m_stateTimer = 0.0f;
    if (state == Flying)
        m_smoothedSpeed = BodyOf(this)->get_velocity().get_magnitude();
    else if (state == Aiming)
        m_prevTargetVelocity = TargetVelocity();
    else if (state == Hopping)
        m_startPosition = get_transform()->get_position();
}

void Bird::SetAlertVisible(bool visible)
{
    // The child is searched for again when the reference is empty, so the method also works on a
    // bird whose Start did not run its setup.
    if (!Object::op_Implicit(m_alertChild))
    {
        Transform* alert = get_transform()->Find(rt::StringNew(kAlertChild));
        m_alertChild = Object::op_Implicit(alert) ? alert->get_gameObject() : nullptr;
    }
    if (Object::op_Implicit(m_alertChild))
        m_alertChild->SetActive(visible);
    // StepWaiting counts this down and hides the alert when it runs out; hiding clears it so that
    // no countdown is left over.
    m_alertTimer = visible ? kAlertTime : 0.0f;
}

void Bird::AddIgnoredCollider(Collider* collider)
{
    Physics::IgnoreCollision(rt::As<Collider>(get_CachedCollider()), collider, true);
    // Kept so that Settle can turn these collisions back on.
    m_ignoredColliders->Add(collider);
}

void Bird::InitSplitCopy(Bird* parent)
{
    SetState(Flying);
    BodyOf(this)->set_isKinematic(false);
    m_animator = GetComponent<SpriteAnimation>();
    Play(kFlyAnimation);
    // Stops the copy from splitting again on its own flight.
    m_splitDone = true;
    // Taken from the parent's stored value because the copied sphere may already be enlarged by
    // the parent's speed.
    m_baseRadius = Deref(parent)->m_baseRadius;
}

rt::Iterator Bird::PlayAnimationDelayed(rt::String* animation, float delay)
{
    co_yield rt::NewObject<WaitForSeconds>(delay);
    Deref(m_animator)->Play(animation);
}

// Loudness falls off with distance: an emitter of loudness 2 heard from 3.9 units away gives 2 /
// 4.0 = 0.5. The added 0.1 avoids a division by zero at the source and limits the result to ten
// times the loudness.
float Bird::EmitterLoudnessAt(GameObject* object, Vector3 p)
{
    NoiseEmitter* emitter = Deref(object)->GetComponent<NoiseEmitter>();
    if (!Object::op_Implicit(emitter))
        return AudioLoudness::LoudnessAt(object, p); // a plain loudness source, or nothing

    const float loudness = emitter->get_Loudness();
    if (!(loudness > 0.0f))
        return 0.0f;
    return loudness / (Vector3::Distance(p, object->get_transform()->get_position()) + 0.1f);
}

// Adds the sources up, so several faint sounds can wake a bird that none of them would wake alone.
// Without an audio manager the level counts as silent; empty lists and destroyed objects are
// skipped.
float Bird::NoiseAt(Vector3 p)
{
    if (!GameAudioManager::IsInstantiated())
        return 0.0f;
    GameAudioManager* audio = GameAudioManager::get_Instance();
    float noise = 0.0f;
    for (rt::List<GameObject*>* list : {audio->get_TrackedSources(), audio->get_SpawnedSources()})
        for (int32_t i = 0; list != nullptr && i < list->get_Count(); ++i)
            if (GameObject* object = list->get_Item(i); Object::op_Implicit(object))
                noise += EmitterLoudnessAt(object, p);
    return noise;
}

// Built anew for each call, so a change in the body's mass or drag reaches the next aiming step.
bird_aim::LaunchModel Bird::Model()
{
    Rigidbody* body = BodyOf(this);
    return bird_aim::LaunchModel{m_launchForce, body->get_mass(), body->get_drag(), m_boostFactor};
}

float Bird::SimulateMiss(Vector3 v, Vector3 t, Vector3 u, Vector3 h)
{
    return bird_aim::SimulateMiss(Model(), v, t, u, h);
}

Vector3 Bird::ChooseLaunchVector(Vector3 t, Vector3 u, Vector3 h)
{
    return bird_aim::ChooseLaunchVector(Model(), t, u, h);
}

Vector3 Bird::TargetPosition()
{
    return Deref(m_target)->get_transform()->get_position();
}

Vector3 Bird::TargetVelocity()
{
    return Deref(BodyOf(Deref(m_target)))->get_velocity();
}

void Bird::FixedUpdate()
{
    auto* level = rt::As<LevelManager>(get_LevelController());
    if (!Object::op_Implicit(level))
        return;
    // Without a running contraption no handler is called, so the wake meter, timers and flight
    // checks all stand still.
    Contraption* running = level->get_ContraptionRunning();
    if (!Object::op_Implicit(running))
        return;
    // The target is looked up again once the stored part is gone, before any handler uses it.
    if (!Object::op_Implicit(m_target))
        m_target = running->FindPartOfType10();
    const float dt = Time::get_deltaTime();
    switch (m_state)
    {
    case Sleeping:
        StepSleeping(dt);
        break;
    case Waiting:
        StepWaiting(dt);
        break;
    case Hopping:
        StepHopping(dt);
        break;
    case Aiming:
        StepAiming(dt);
        break;
    case Pulled:
        StepPulled();
        break;
    case Flying:
        StepFlying();
        break;
    // A settled bird lands here and does nothing more.
    default:
        break;
    }
}

void Bird::StepSleeping(float dt)
{
    const float noise = NoiseAt(get_transform()->get_position());
    auto* level = rt::As<LevelManager>(get_LevelController());
    // During the quiet time the meter is frozen in both directions: it neither fills nor drains.
    if (!(Object::op_Implicit(level) && level->get_TimerValue() <= kQuietTime))
    {
        // At noise 0.6 the meter gains 0.9 per second and wakes the bird from zero in about 2.8
        // seconds; at 0.4 it gains 0.2 per second and needs 12.5. At 0.3 or less it drains by 2
        // per second.
        if (noise > 0.5f)
            m_wakeMeter += noise * 1.5f * dt;
        else if (noise > 0.3f)
            m_wakeMeter += noise * 0.5f * dt;
        else
            m_wakeMeter = std::max(m_wakeMeter - 2.0f * dt, 0.0f);
    }
    if (m_wakeMeter < kStirLevel)
    {
        // Calming down below the stir level halves the meter once.
        if (m_isStirring)
        {
            Play(kSleepAnimation);
            // A meter that slips to 0.98 drops to 0.49, so the bird needs a fresh spell of noise
            // before it stirs again.
            m_wakeMeter *= 0.5f;
        }
        m_isStirring = false;
    }
    else if (m_wakeMeter < kWakeLevel)
    {
        if (!m_isStirring)
        {
            Play(kStirAnimation);
            // Sent when stirring begins, not when the bird is fully awake; m_isStirring limits it
            // to once per spell.
            EventManager::Send<BirdWakeUpEvent>(BirdWakeUpEvent{this});
        }
        m_isStirring = true;
    }
    else
    {
        // The meter is not touched after this point, so get_IsDisturbed stays true until the bird
        // settles.
        SetState(Waiting);
        Play(kWakeAnimation);
        SetAlertVisible(true);
        auto* data = rt::As<GameData>(get_GameData());
        Deref(GameAudioManager::get_Instance())
            ->SpawnAudioSourceAt(Deref(data)->m_birdWakeSound, get_transform()->get_position());
    }
}

void Bird::StepWaiting(float dt)
{
    const Vector3 v = TargetPosition() - m_slingshotPoint;
    if (Object::op_Implicit(m_eyes))
        m_eyes->SetLookDirection(v.get_normalized());
    // Runs before the slingshot test so that the alert also disappears while the slingshot is
    // taken.
    if (m_alertTimer > 0.0f)
    {
        m_alertTimer -= dt;
        if (m_alertTimer <= 0.0f)
            SetAlertVisible(false);
    }
    if (!Object::op_Implicit(m_slingshot) || !m_slingshot->get_IsFree())
        return;
    RaycastHit hit{};
    const int32_t layer = vehicle::physics::NameToLayer(kSightLayer);
    // A layer that is not found comes back negative, and shifting by a negative count is
    // undefined, so the mask is left empty instead.
    const int32_t mask = layer >= 0 ? 1 << layer : 0;
    // A blocked line of sight holds the timer where it is.
    if (!Physics::Raycast(m_slingshotPoint, v.get_normalized(), hit, v.get_magnitude(), mask))
        m_stateTimer += dt;
    // The timer holds only time with a free slingshot and a clear view. A slingshot 20 units away
    // needs 20 * 0.03 + 0.4 = 1.0 second.
    if (m_stateTimer > m_slingshotDistance * 0.03f + 0.4f)
    {
        // Claims the slingshot before the hop starts; StepPulled gives it back when the bird
        // leaves the band.
        m_slingshot->Occupy();
        if (Object::op_Implicit(m_eyes))
            m_eyes->SetLookDirection(Vector3::get_zero());
        SetState(Hopping);
        StartCoroutine(PlayAnimationDelayed(rt::StringNew(kTakeOffAnimation), 0.6f));
        SetAlertVisible(false);
    }
}

void Bird::StepHopping(float dt)
{
    m_stateTimer += dt;
    auto* animation = Deref(rt::As<Animation>(get_CachedAnimation()));
    AnimationState* clip = Deref(animation->get_Item(rt::StringNew(kHopClip)));
    // The clip is sampled by hand: it has to be enabled with full weight for Sample to apply it,
    // and is disabled afterwards so that it does not play on by itself.
    clip->set_enabled(true);
    clip->set_time(m_stateTimer);
    clip->set_weight(1.0f);
    animation->Sample();
    clip->set_enabled(false);
    // The clip moves the bird in its own coordinates: remap them onto the hop from the start to the
    // pouch rest point.
    const Vector3 sampled = get_transform()->get_position();
    // Fraction of the way along the clip's reference segment. A sampled x of -30.1676 lies midway
    // and gives 0.5, so a hop from x = 10 to x = 4 puts the bird at 7. The fraction is not
    // clamped, so a swing past either end of the segment is kept.
    const float fx = (sampled.x - kHopAx) / (kHopBx - kHopAx);
    const float fy = (sampled.y - kHopAy) / (kHopBy - kHopAy);
    const Vector3 a = m_startPosition, b = m_slingshotPoint;
    get_transform()->set_position(Vector3{a.x + fx * (b.x - a.x), a.y + fy * (b.y - a.y), kDepth});
    if (m_stateTimer >= clip->get_length())
        SetState(Aiming);
}

void Bird::StepAiming(float dt)
{
    m_stateTimer += dt;
    // The square root makes the pull quick at first and slower towards the end. It reaches the
    // launch pull after 3.499^2 / 17, about 0.72 seconds; that threshold lies just under the cap,
    // so the comparison does not depend on hitting 3.5 exactly.
    const float pull = std::min(std::sqrt(kPullRate * m_stateTimer), kMaxPull);
    Transform* own = get_transform();
    const Vector3 target = TargetPosition();
    const float dist = Vector3::Distance(own->get_position(), target);
    const Vector3 tv = TargetVelocity();
    const Vector3 acc = (tv - m_prevTargetVelocity) / dt;
    // Velocity differences between single steps are noisy, so each new sample counts for only 5
    // percent.
    m_targetAcceleration = m_targetAcceleration * 0.95f + acc * 0.05f;
    m_prevTargetVelocity = tv;
    // Where the target will be if it keeps its velocity for dist / 35 seconds, for example 0.4
    // seconds at 14 units. It decides only which way the bird faces, not the aim.
    const Vector3 lead = target + tv * (dist / 35.0f);
    // Mirrors the bird once when the target will be to its right; the flag keeps later steps from
    // turning it back.
    if (lead.x > own->get_position().x && !m_isFlipped)
    {
        Vector3 scale = own->get_localScale();
        scale.x = -scale.x;
        own->set_localScale(scale);
        m_isFlipped = true;
    }
    // The acceleration is halved because half of it is the factor of time squared in motion under
    // constant acceleration.
    const Vector3 c = ChooseLaunchVector(Vector3{target.x, target.y, 0.0f} - m_slingshotPoint, tv,
                                         m_targetAcceleration * 0.5f);
    // The chosen vector points back along the pull, so it is negated to give the flight direction.
    // Blending in a fifth per step keeps the bird from jumping about on the band as the choice
    // changes.
    m_aimDirection = ((-c) * 0.2f + m_aimDirection * 0.8f).get_normalized();
    // The bird sits opposite its flight direction: aiming along (1, 0) with a pull of 3.5 places
    // it 3.5 units left of the rest point.
    const Vector3 at = m_slingshotPoint - m_aimDirection * pull;
    own->set_position(Vector3{at.x, at.y, kDepth});
    if (pull >= kLaunchPull)
    {
        m_launchDirection = m_aimDirection;
        // Must come before StepPulled, since forces do not move a kinematic body.
        BodyOf(this)->set_isKinematic(false);
        SetState(Pulled);
        auto* data = rt::As<GameData>(get_GameData());
        Deref(GameAudioManager::get_Instance())
            ->SpawnAudioSourceAt(Deref(data)->m_birdLaunchSound, own->get_position());
    }
    // The pouch is given as an offset from the rest point and sits 0.45 behind the bird.
    Deref(m_slingshot)->SetPouchPosition((own->get_position() - m_slingshotPoint) - m_aimDirection * 0.45f);
}

void Bird::StepPulled()
{
    const Vector3 p = get_transform()->get_position();
    const Vector3 rel = m_slingshotPoint - Vector3{p.x, p.y, 0.0f};
    const Vector3 n = rel.get_normalized();
    const float c = Vector3::Dot(m_launchDirection, n);
    // Acts like a spring: the force grows with the distance from the rest point and is applied
    // afresh in each fixed step.
    BodyOf(this)->AddForce(rel * m_launchForce, ForceMode::Force);
    // The direction to the rest point agrees with the launch direction until the bird passes it.
    // Launched along (1, 0), a bird 2 units to the left gives 1, and one just to the right gives
    // -1, which ends the band's hold.
    if (c <= 0.0f)
    {
        SetState(Flying);
        Deref(m_slingshot)->Release();
    }
    Deref(m_slingshot)->SetPouchPosition((p - m_slingshotPoint) - n * 0.45f);
}

void Bird::StepFlying()
{
    Rigidbody* body = BodyOf(this);
    const float speed = body->get_velocity().get_magnitude();
    // Compares with the previous step, so a fall from 12 to 6 counts as an impact, while slowing
    // gradually through drag does not.
    if (m_prevSpeed - speed > kImpactDrop)
    {
        Play(kImpactAnimation);
        m_hasImpacted = true;
    }
    m_prevSpeed = speed;
    const Vector3 target = TargetPosition();
    const Vector3 own = get_transform()->get_position();
    // Squared distances are compared, so this turns true at about 0.71 of the slingshot-to-target
    // distance: for 10 units, once the bird is within 7.07 of the target. Both points follow the
    // moving target.
    const bool halfway = Vector3::SqrMagnitude(target - own) < 0.5f * Vector3::SqrMagnitude(target - m_slingshotPoint);
    // Comes before the split so that the copies take over the boosted velocity. The default factor
    // of 1 leaves the speed unchanged.
    if (m_boostFactor > 0.0f && !m_boostDone && halfway)
    {
        m_boostDone = true;
        body->set_velocity(body->get_velocity() * m_boostFactor);
    }
    if (m_splitCount >= 1 && !m_splitDone && halfway)
        Split();
    // Smoothing keeps a brief stop, such as a bounce, from ending the flight: from 10, it takes 12
    // steps at zero speed to fall below 0.75.
    m_smoothedSpeed = 0.8f * m_smoothedSpeed + 0.2f * speed;
    if (m_smoothedSpeed < kSettleSpeed && !m_hasSettled)
    {
        Settle();
        // Leaves before the radius update, which would otherwise work on a sphere that Settle has
        // just reset.
        return;
    }
    if (auto* sphere = rt::As<SphereCollider>(get_CachedCollider()); m_state == Flying && Object::op_Implicit(sphere))
        sphere->set_radius(std::max(speed * 0.02f * 0.75f, m_baseRadius));
}

// Undoes what the flight changed, the enlarged sphere and the ignored collisions. m_hasSettled
// makes StepFlying call it once.
void Bird::Settle()
{
    const int32_t layer = vehicle::physics::NameToLayer(kSettledLayer);
    if (layer >= 0)
        get_gameObject()->set_layer(layer);
    m_hasSettled = true;
    SetState(Settled);
    auto* own = rt::As<Collider>(get_CachedCollider());
    if (auto* sphere = rt::As<SphereCollider>(own); Object::op_Implicit(sphere))
        sphere->set_radius(m_baseRadius);
    for (int32_t i = 0; i < m_ignoredColliders->get_Count(); ++i)
        if (Collider* other = m_ignoredColliders->get_Item(i); Object::op_Implicit(other))
            Physics::IgnoreCollision(own, other, false);
    // Judges this bird by its own contacts, which OnCollisionEnter records in m_hitTagged.
    if (!m_hitTagged)
        ReportOnce(kMissedFlag, kMissedAchievement);
}

// The saved flag makes the report happen once across calls. The manager is checked first, so that
// without one the flag stays unset and a later call can still report.
void Bird::ReportOnce(const char* flag, const char* achievement)
{
    if (!AchievementManager::IsInstantiated())
        return;
    rt::String* key = rt::StringNew(flag);
    if (GameProgress::GetBool(key, false, 1, nullptr))
        return;
    GameProgress::SetBool(key, true, 1);
    AchievementManager::get_Instance()->ReportProgress(rt::StringNew(achievement), 100.0f);
}

// Creates two copies and lets the original fly on between them. m_splitCount only has to be at
// least 1 for this; it does not set the number of copies.
void Bird::Split()
{
    m_splitDone = true;
    Rigidbody* body = BodyOf(this);
    Bird* clones[2] = {};
    const float angles[2] = {kSplitAngle, -kSplitAngle};
    for (int i = 0; i < 2; ++i)
    {
        auto* clone = rt::Cast<Bird>(Object::Instantiate(static_cast<Object*>(this)));
        clones[i] = clone;
        // Turns the velocity without changing the speed: (10, 0) becomes about (9.91, 1.31) and
        // (9.91, -1.31). It is set before InitSplitCopy, which reads the speed when it enters
        // Flying.
        BodyOf(clone)->set_velocity(Quaternion::AngleAxis(angles[i], Vector3{0.0f, 0.0f, 1.0f}) *
                                    body->get_velocity());
        AddIgnoredCollider(clone->GetComponent<Collider>());
        clone->InitSplitCopy(this);
        clone->SetAlertVisible(false);
        if (auto* level = rt::As<LevelManager>(get_LevelController()); Object::op_Implicit(level))
            level->RegisterRuntimeObject(clone->get_gameObject());
    }
    // The loop pairs each copy with the original only. The copies start in the same place, so they
    // must ignore each other too, which has to wait until both exist.
    clones[0]->AddIgnoredCollider(clones[1]->GetComponent<Collider>());
}

void Bird::OnCollisionEnter(Collision* collision)
{
    rt::Array<ContactPoint>* contacts = Deref(collision)->get_contacts();
    for (int32_t i = 0; contacts != nullptr && i < contacts->Length(); ++i)
    {
        // The first contact with the tracked tag is enough; untagged or missing colliders are
        // passed over.
        Collider* other = (*contacts)[i].GetSecondCollider();
        if (!Object::op_Implicit(other) || rt::StringToUtf8(other->get_tag()) != kTrackedTag)
            continue;
        m_hitTagged = true;
        ReportOnce(kHitFlag, kHitAchievement);
        return;
    }
}

// Describes the class to the runtime. The two noise methods carry the static flag because they
// take no bird; the private step handlers are left out, as FixedUpdate calls them directly.
void Bird::RegisterClass(rt::Image* image)
{
    using S = Bird;
    constexpr uint32_t F = rt::FieldAttr::Public;
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<S, GameBehaviour>(image, game::kGameNamespace, "Bird",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_kind, F)
        .TORVO_RT_FIELD(S, m_powerFactor, F)
        .TORVO_RT_FIELD(S, m_boostFactor, F)
        .TORVO_RT_FIELD(S, m_splitCount, F)
        .TORVO_RT_FIELD(S, m_animator, F)
        .TORVO_RT_FIELD(S, m_target, F)
        .TORVO_RT_FIELD(S, m_state, F)
        .TORVO_RT_FIELD(S, m_stateTimer, F)
        .TORVO_RT_FIELD(S, m_aimDirection, F)
        .TORVO_RT_FIELD(S, m_startPosition, F)
        .TORVO_RT_FIELD(S, m_slingshot, F)
        .TORVO_RT_FIELD(S, m_slingshotPoint, F)
        .TORVO_RT_FIELD(S, m_launchDirection, F)
        .TORVO_RT_FIELD(S, m_prevTargetVelocity, F)
        .TORVO_RT_FIELD(S, m_targetAcceleration, F)
        .TORVO_RT_FIELD(S, m_launchForce, F)
        .TORVO_RT_FIELD(S, m_isStirring, F)
        .TORVO_RT_FIELD(S, m_wakeMeter, F)
        .TORVO_RT_FIELD(S, m_eyes, F)
        .TORVO_RT_FIELD(S, m_smoothedSpeed, F)
        .TORVO_RT_FIELD(S, m_hasSettled, F)
        .TORVO_RT_FIELD(S, m_prevSpeed, F)
        .TORVO_RT_FIELD(S, m_boostDone, F)
        .TORVO_RT_FIELD(S, m_splitDone, F)
        .TORVO_RT_FIELD(S, m_baseRadius, F)
        .TORVO_RT_FIELD(S, m_slingshotDistance, F)
        .TORVO_RT_FIELD(S, m_ignoredColliders, F)
        .TORVO_RT_FIELD(S, m_hitTagged, F)
        .TORVO_RT_FIELD(S, m_isFlipped, F)
        .TORVO_RT_FIELD(S, m_alertChild, F)
        .TORVO_RT_FIELD(S, m_alertTimer, F)
        .TORVO_RT_FIELD(S, m_hasImpacted, F)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, get_Kind)
        .TORVO_RT_METHOD(S, get_IsSleeping)
        .TORVO_RT_METHOD(S, get_IsActive)
        .TORVO_RT_METHOD(S, get_IsLaunched)
        .TORVO_RT_METHOD(S, get_IsDisturbed)
        .TORVO_RT_METHOD(S, get_WakeFraction)
        .TORVO_RT_METHOD(S, get_HasImpacted)
        .TORVO_RT_METHOD(S, get_BaseRadius)
        .TORVO_RT_METHOD(S, get_IsAwake)
        .TORVO_RT_METHOD(S, get_IsMoving)
        .TORVO_RT_METHOD(S, Start)
        .TORVO_RT_METHOD(S, FixedUpdate)
        .TORVO_RT_METHOD(S, OnCollisionEnter)
        .TORVO_RT_METHOD(S, SetState)
        .TORVO_RT_METHOD(S, SetAlertVisible)
        .TORVO_RT_METHOD(S, AddIgnoredCollider)
        .TORVO_RT_METHOD(S, InitSplitCopy)
        .TORVO_RT_METHOD(S, PlayAnimationDelayed)
        .TORVO_RT_METHOD(S, Split)
        .TORVO_RT_METHOD(S, NoiseAt, St)
        .TORVO_RT_METHOD(S, EmitterLoudnessAt, St)
        .TORVO_RT_METHOD(S, SimulateMiss)
        .TORVO_RT_METHOD(S, ChooseLaunchVector);
}
