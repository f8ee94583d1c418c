/*
 * Runs a vehicle's driver during a level: its face, breathing, particles, drag, and the events
 * sent when it is stuck or outside the level. Face decisions go to driver_face::Rules, which is
 * handed this object, while the body logic is here. Update steps the face first and goes on to
 * distance, impact, breathing and level checks only with a live contraption whose state flag is
 * set; an impact ends that frame early. UpdateDrag runs apart from it, as FixedUpdate.
 * InitializeComponentBody starts the face and clears the stuck state, and event listeners are held
 * between OnEnable and OnDisable.
 */
#include "game/audio/DriverCharacter.h"

#include <algorithm>
#include <cmath>

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/audio/AudioManager.h"
#include "game/audio/DriverFaceRules.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/GameSession.h"
#include "game/level/LevelManager.h"
#include "game/level/camera/CameraLevelLink.h"
#include "game/services/BirdEyes.h"
#include "game/sprites/SpriteAnimation.h"
#include "game/ui/GameData.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/contraption/ContraptionTypes.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

namespace
{
// Continuous collision detection, for a driver thrown loose.
constexpr CollisionDetectionMode kContinuousCollisions = static_cast<CollisionDetectionMode>(1);

using CharacterRules = driver_face::Rules<DriverCharacter>;
} // namespace

void ExpressionSoundSet::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<ExpressionSoundSet, rt::Object>(image, game::kGameNamespace, "ExpressionSoundSet",
                                                     rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(ExpressionSoundSet, m_variations, rt::FieldAttr::Public);
}

// A component with no registered fields: its presence on the driver's object is the information.
// OnBlast destroys it to set the driver loose, and Update takes its absence as the sign of a
// detached driver.
void DriverAttachment::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<DriverAttachment, MonoBehaviour>(image, game::kGameNamespace, "DriverAttachment",
                                                      rt::TypeAttr::Public);
}

void PartMoodRecord::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<PartMoodRecord, rt::Object>(image, game::kGameNamespace, "PartMoodRecord",
                                                 rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(PartMoodRecord, m_partKind, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(PartMoodRecord, m_moodA, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(PartMoodRecord, m_moodB, rt::FieldAttr::Public);
}

void DriverCharacter::Ctor()
{
    BasePart::Ctor();
    m_voicePitch = 1.0f;
    // 0.5 is the neutral point of the cycle in Breathe: there the face has scale 1 and offset 0,
    // so the first breath starts without a jump.
    m_breathPhase = 0.5f;
    m_checkLevelBounds = true;
}

void DriverCharacter::InitializeComponentBody()
{
    // The base part is initialized before the face rules start on this object. The stuck state is
    // cleared here so that a driver initialized again can report being stuck again.
    BasePart::InitializeComponentBody();
    CharacterRules::Start(this);
    m_stillTime = 0.0f;
    m_stuckReported = false;
}

bool DriverCharacter::InLevelPlay()
{
    return driver_face::InLevelPlay();
}

// --- the face ---

void DriverCharacter::SetExpression(int32_t expression)
{
    CharacterRules::SetExpression(this, expression);
}

void DriverCharacter::CopyFilters(GameObject* voice)
{
    CharacterRules::CopyFilters(this, voice);
}

float DriverCharacter::ComponentContactTime()
{
    // Without a live contraption the contact time is 0, so callers need no check of their own.
    return IsLive(m_contraption) ? m_contraption->GetComponentContactTime(m_assignedIndex) : 0.0f;
}

bool DriverCharacter::ComponentFlag()
{
    // The assigned index is range-checked because it indexes the component list directly; a driver
    // with no valid component counts as having no engine.
    if (!IsLive(m_contraption) || m_contraption->m_connectedComponents == nullptr || m_assignedIndex < 0 ||
        m_assignedIndex >= m_contraption->m_connectedComponents->get_Count())
        return false;
    ConnectedComponent* record = m_contraption->m_connectedComponents->get_Item(m_assignedIndex);
    return record != nullptr && record->hasEngine;
}

bool DriverCharacter::ComponentActive()
{
    if (!IsLive(m_contraption) || m_contraption->m_parts == nullptr)
        return false;
    // Scans the whole part list for an active, activatable part with the driver's own component
    // index. Update asks this only after ComponentFlag has returned false, which spares the scan
    // for components with an engine.
    rt::List<BasePart*>* parts = m_contraption->m_parts;
    for (int32_t i = 0; i < parts->get_Count(); ++i)
    {
        BasePart* part = parts->get_Item(i);
        if (IsLive(part) && part->m_assignedIndex == m_assignedIndex && part->CanBeActivated() &&
            part->IsActive())
            return true;
    }
    return false;
}

int32_t DriverCharacter::ChooseExpression()
{
    // The cached component has to be a Rigidbody, since its velocity is one of the inputs to the
    // choice.
    const Vector3 v = Deref(rt::As<Rigidbody>(GetCachedComponent()))->get_velocity();
    return CharacterRules::ChooseExpression(this, v, ComponentContactTime());
}

void DriverCharacter::StartTimedExpression(int32_t expression, float seconds)
{
    StartCoroutine(CreateTimedExpression(expression, seconds));
}

rt::Iterator DriverCharacter::CreateTimedExpression(int32_t expression, float seconds)
{
    // The lock covers the whole hold: it is set before the expression changes and released only
    // after the face is back at kRest. The wait is a coroutine yield, so the method must be run
    // through StartCoroutine, as StartTimedExpression does.
    m_expressionLocked = true;
    SetExpression(expression);
    co_yield rt::NewObject<WaitForSeconds>(seconds);
    SetExpression(kRest);
    m_expressionLocked = false;
}

void DriverCharacter::UpdateMood()
{
    CharacterRules::UpdateMood(this);
}

void DriverCharacter::UpdateEyes()
{
    CharacterRules::UpdateEyes(this);
}

bool DriverCharacter::Blink()
{
    return CharacterRules::Blink(this);
}

// --- the body ---

void DriverCharacter::Update()
{
    // Stepped before the contraption check, so the face also lives while the vehicle is not
    // running. The blink result is kept for StepExpression below.
    const bool blinked = CharacterRules::StepFace(this);
    if (!IsLive(m_contraption) || !m_contraption->get_StateFlag())
        return;
    const float dt = Time::get_deltaTime();
    const Vector3 velocity = Deref(rt::As<Rigidbody>(GetCachedComponent()))->get_velocity();
    const float speed = velocity.get_magnitude();
    // Distance is speed times frame time, booked to one of two totals: enclosed while a live part
    // links the driver, free otherwise. At speed 5 a frame of 0.02 s adds 0.1.
    if (IsLive(m_linkedBy))
        m_distanceEnclosed += speed * dt;
    else
        m_distanceFree += speed * dt;
    // A true result starts the impact effect and ends the frame, so breathing, the emission update
    // and the stuck check wait for the next one. A new impact during the effect sets the timer
    // back to the full 4 seconds.
    if (CharacterRules::StepExpression(this, speed, velocity, ComponentContactTime(), blinked))
    {
        if (Object::op_Implicit(m_impactParticles))
            m_impactParticles->Play();
        m_impactTimer = 4.0f;
        return;
    }
    // The driver breathes visibly only when its component has no engine but does have an active
    // part. Otherwise the particles stop and the face settles back.
    if (!ComponentFlag() && ComponentActive())
    {
        Breathe();
        // Started only when not already playing, as this branch is reached on every frame of
        // breathing.
        if (Object::op_Implicit(m_breathParticles) && !m_breathParticles->get_isPlaying())
            m_breathParticles->Play();
    }
    else
    {
        if (Object::op_Implicit(m_breathParticles) && m_breathParticles->get_isPlaying())
            m_breathParticles->Stop();
        if (Object::op_Implicit(m_face))
        {
            const Vector3 scale = m_face->get_localScale();
            const Vector3 position = m_face->get_localPosition();
            // Each frame closes a tenth of the gap to scale 1 and offset 0: a width of 1.1 becomes
            // 1.09, then 1.081. The thresholds end the easing once the face is near enough. The
            // step is per frame, not per second.
            if (scale.x > 1.001f || scale.y > 1.001f || position.y > 0.001f)
            {
                m_face->set_localScale(scale * 0.9f + Vector3{1.0f, 1.0f, 1.0f} * 0.1f);
                m_face->set_localPosition(position * 0.9f);
                // Puts the cycle back at its neutral point, so that the next breath begins from
                // the rest shape and not from where the last one stopped.
                m_breathPhase = 0.5f;
            }
        }
    }
    if (Object::op_Implicit(m_impactParticles) && m_impactParticles->get_isPlaying())
    {
        // The emission rate follows the seconds left, read before this frame's time is taken off.
        // The effect stops in the same frame in which the timer reaches zero or below.
        if (m_impactTimer > 0.0f)
        {
            ParticleSystemMinMaxCurve rate{};
            rate.Ctor(ImpactEmissionRate(m_impactTimer));
            m_impactParticles->get_emission().set_rate(rate);
            m_impactTimer -= dt;
        }
        if (m_impactTimer <= 0.0f)
            m_impactParticles->Stop();
    }
    // Once the stuck hint has gone out, this skips the bounds test as well, because both are in
    // the same method.
    if (!m_stuckReported && InLevelPlay())
        CheckStuckAndBounds();
    // Handles the loss of the attachment once, whatever caused it. The flag keeps the eye ranges
    // from being scaled on every later frame.
    if (!m_detachHandled && !Object::op_Implicit(GetComponent<DriverAttachment>()))
    {
        if (Object::op_Implicit(m_eyeRig))
            m_eyeRig->ScaleRanges(0.01f);
        m_detachHandled = true;
    }
}

void DriverCharacter::Breathe()
{
    if (m_breathingStopped || !Object::op_Implicit(m_face))
        return;
    // Both waves repeat once per second and are half a cycle apart, so a + b stays 0.1 and the
    // face widens as much as it flattens. At phase 0.5, a is 0 and b is 0.1: scale (1, 1), offset
    // 0. At phase 1.0, a is 0.1 and b is 0: scale (1.1, 0.9), offset -0.1. The downward offset
    // grows with the flattening.
    m_breathPhase += Time::get_deltaTime();
    const float a = Mathf::PingPong(m_breathPhase * 0.2f + 0.1f, 0.1f);
    const float b = Mathf::PingPong(m_breathPhase * 0.2f, 0.1f);
    m_face->set_localScale(Vector3{1.0f + a, 0.9f + b, 1.0f});
    m_face->set_localPosition(Vector3{0.0f, -a, 0.0f});
}

void DriverCharacter::SetupRigidbodyBody()
{
    auto* body = rt::As<Rigidbody>(GetCachedComponent());
    // An existing body is reused and only set up again; a new one is added, and stored in
    // m_rigidbody, when there is none.
    if (!IsLive(body))
    {
        body = get_gameObject()->AddComponent<Rigidbody>();
        m_rigidbody = body;
    }
    body->set_constraints(static_cast<RigidbodyConstraints>(56));
    body->set_mass(m_mass);
    body->set_drag(0.2f);
    body->set_angularDrag(0.05f);
    // Discrete is the starting mode; OnBlast and StopBreathing switch the body to continuous
    // detection.
    body->set_collisionDetectionMode(CollisionDetectionMode::Discrete);
    body->set_interpolation(RigidbodyInterpolation::Interpolate);
}

void DriverCharacter::UpdateDrag()
{
    if (!IsLive(m_contraption) || !m_contraption->get_StateFlag())
        return;
    auto* body = Deref(rt::As<Rigidbody>(GetCachedComponent()));
    const float s = body->get_velocity().get_magnitude();
    body->set_drag(DragForSpeed(s));
    // Below speed 1 the spin is damped by the same speed-based drag as the movement; from exactly
    // 1 upwards it uses the fixed 0.05 given at setup.
    body->set_angularDrag(s < 1.0f ? DragForSpeed(s) : 0.05f);
}

void DriverCharacter::OnBlast(Vector3 point, float)
{
    // The reach is fixed at 1.5 units from the blast point, with exactly 1.5 still inside.
    if ((get_transform()->get_position() - point).get_magnitude() > 1.5f)
        return;
    if (DriverAttachment* attachment = GetComponent<DriverAttachment>(); Object::op_Implicit(attachment))
    {
        Object::Destroy(attachment);
        Detach(true);
    }
    // Applies to every driver within reach, including one that had no attachment left to lose.
    Deref(rt::As<Rigidbody>(GetCachedComponent()))->set_collisionDetectionMode(kContinuousCollisions);
}

void DriverCharacter::StopBreathing()
{
    // The body is optional here, so the call also works before a rigidbody exists. The flag makes
    // Breathe return at once, but Update can still ease the face back to rest.
    if (auto* body = rt::As<Rigidbody>(GetCachedComponent()); IsLive(body))
        body->set_collisionDetectionMode(kContinuousCollisions);
    m_breathingStopped = true;
}

void DriverCharacter::LoadDistances()
{
    // The stored totals replace the current ones, so distance added before this call is lost. Both
    // default to 0.
    m_distanceFree = GameProgress::GetFloat(rt::StringNew(kDistanceFreeKey), 0.0f, 1, nullptr);
    m_distanceEnclosed = GameProgress::GetFloat(rt::StringNew(kDistanceEnclosedKey), 0.0f, 1, nullptr);
}

void DriverCharacter::OnCollisionEnter(Collision* collision)
{
    BasePart::OnCollisionEnter(collision);
    // The base class handles every collision; the particles need a relative speed strictly above
    // 2, which keeps light touches quiet.
    if (Deref(collision)->get_relativeVelocity().get_magnitude() > 2.0f &&
        Object::op_Implicit(m_collisionParticles))
        m_collisionParticles->Play();
}

void DriverCharacter::CheckStuckAndBounds()
{
    // Both checks apply only while the level is in game state 6; in other states the still time
    // neither grows nor resets.
    auto* level = rt::As<LevelManager>(get_LevelController());
    if (!Object::op_Implicit(level) || level->get_GameState() != 6)
        return;
    const Vector3 position = get_transform()->get_position();
    // The distance is measured from the last anchor position, not from the previous frame, so slow
    // drift adds up. Drifting 0.03 per second passes 0.1 in the fourth second and restarts the
    // clock, while 0.01 per second covers only 0.05 in five seconds and counts as stuck.
    if ((position - m_stillPosition).get_magnitude() > 0.1f)
    {
        m_stillPosition = position;
        m_stillTime = 0.0f;
    }
    else
    {
        m_stillTime += Time::get_deltaTime();
        if (m_stillTime > 5.0f)
        {
            EventManager::Send<HintEvent>(HintEvent{kStuckHintId, true});
            m_stuckReported = true;
        }
    }
    LevelCameraLimits* bounds = level->m_cameraLimits;
    if (!m_checkLevelBounds || bounds == nullptr)
        return;
    // The sides allow a tenth of the width as margin, the bottom none, and leaving through the top
    // does not count. With left -10, width 40, top 10 and height 20, the driver is out below -10,
    // right of 34 or left of -14.
    const bool out = position.y < bounds->top - bounds->height ||
                     position.x > bounds->left + 1.1f * bounds->width ||
                     position.x < bounds->left - 0.1f * bounds->width;
    // Sent again on each check while the driver stays outside, so listeners must accept repeats.
    if (out)
        EventManager::Send<OutOfBoundsEvent>(rt::NewObject<OutOfBoundsEvent>());
}

void DriverCharacter::OnEnable()
{
    CharacterRules::AddListeners(this);
    EventManager::AddListener<ItemListResultEvent>(
        EventManager::Handler<ItemListResultEvent, &DriverCharacter::OnStuckReset>(this));
    m_idleRollArmed = false;
}

void DriverCharacter::OnDisable()
{
    // Mirrors OnEnable: the handler is built again from the same object and method, so the two
    // must change together or the listener stays registered.
    CharacterRules::RemoveListeners(this);
    EventManager::RemoveListener<ItemListResultEvent>(
        EventManager::Handler<ItemListResultEvent, &DriverCharacter::OnStuckReset>(this));
}

void DriverCharacter::OnPartRemoved(PartRemovedEvent event)
{
    CharacterRules::PartRemoved(this, event);
}

void DriverCharacter::OnPartAdded(PartPlacedEvent event)
{
    CharacterRules::PartAdded(this, event);
}

void DriverCharacter::OnLookAtPoint(PartDraggedEvent event)
{
    CharacterRules::LookAt(this, event);
}

void DriverCharacter::OnCheer(ObjectTriggeredEvent)
{
    StartTimedExpression(kCheerful, 3.0f);
}

void DriverCharacter::OnPickStareRadius(PointerPressEvent)
{
    CharacterRules::PickStareRadius(this);
}

void DriverCharacter::OnStuckReset(ItemListResultEvent)
{
    // Gives the driver a fresh five seconds and withdraws the hint, using the id it was shown
    // with.
    m_stillTime = 0.0f;
    EventManager::Send<HintEvent>(HintEvent{kStuckHintId, false});
}

void DriverCharacter::RegisterClass(rt::Image* image)
{
    using S = DriverCharacter;
    constexpr uint32_t F = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<S, BasePart> builder(image, game::kGameNamespace, "DriverCharacter",
                                          rt::TypeAttr::Public | rt::TypeAttr::Serializable);
    // The face fields shared through driver_face are added first, then the driver's own. Methods
    // are registered under the names in the strings, which differ from the C++ names for
    // InitializeComponentBody and SetupRigidbodyBody. UpdateDrag is registered twice: as
    // FixedUpdate and under its own name.
    driver_face::AddFaceFields<S>(builder)
        .TORVO_RT_FIELD(S, m_collisionParticles, F)
        .TORVO_RT_FIELD(S, m_breathParticles, F)
        .TORVO_RT_FIELD(S, m_impactParticles, F)
        .TORVO_RT_FIELD(S, m_impactTimer, P)
        .TORVO_RT_FIELD(S, m_distanceFree, P)
        .TORVO_RT_FIELD(S, m_distanceEnclosed, P)
        .TORVO_RT_FIELD(S, m_stillPosition, P)
        .TORVO_RT_FIELD(S, m_stillTime, P)
        .TORVO_RT_FIELD(S, m_stuckReported, P)
        .TORVO_RT_FIELD(S, m_detachHandled, P)
        .TORVO_RT_FIELD(S, m_breathPhase, P)
        .TORVO_RT_FIELD(S, m_breathingStopped, P)
        .TORVO_RT_FIELD(S, m_checkLevelBounds, F)
        .TORVO_RT_FIELD(S, m_speed, P)
        .TORVO_RT_FIELD(S, m_lastSpeed, P)
        .constructor<&S::Ctor>()
        .method<&S::InitializeComponentBody>("InitializeComponent", V)
        .method<&S::SetupRigidbodyBody>("CreateRigidbody", V)
        .TORVO_RT_METHOD(S, SetExpression)
        .TORVO_RT_METHOD(S, ChooseExpression)
        .TORVO_RT_METHOD(S, StartTimedExpression)
        .TORVO_RT_METHOD(S, CreateTimedExpression)
        .TORVO_RT_METHOD(S, UpdateMood)
        .TORVO_RT_METHOD(S, UpdateEyes)
        .TORVO_RT_METHOD(S, Update)
        .method<&S::UpdateDrag>("FixedUpdate")
        .TORVO_RT_METHOD(S, UpdateDrag)
        .TORVO_RT_METHOD(S, OnBlast)
        .TORVO_RT_METHOD(S, LoadDistances)
        .TORVO_RT_METHOD(S, OnCollisionEnter)
        .TORVO_RT_METHOD(S, CheckStuckAndBounds)
        .TORVO_RT_METHOD(S, Breathe)
        .TORVO_RT_METHOD(S, OnEnable)
        .TORVO_RT_METHOD(S, OnDisable)
        .TORVO_RT_METHOD(S, OnPartRemoved)
        .TORVO_RT_METHOD(S, OnPartAdded)
        .TORVO_RT_METHOD(S, OnLookAtPoint)
        .TORVO_RT_METHOD(S, OnCheer)
        .TORVO_RT_METHOD(S, OnPickStareRadius)
        .TORVO_RT_METHOD(S, OnStuckReset)
        .TORVO_RT_METHOD(S, StopBreathing)
        .TORVO_RT_METHOD(S, get_DistanceFree)
        .TORVO_RT_METHOD(S, get_DistanceEnclosed)
        .TORVO_RT_METHOD(S, get_CheckLevelBounds)
        .TORVO_RT_METHOD(S, set_CheckLevelBounds)
        .TORVO_RT_METHOD(S, get_IsEnclosed);
}

void RegisterDriverCharacterClasses(rt::Image* image)
{
    ExpressionSoundSet::RegisterClass(image);
    DriverAttachment::RegisterClass(image);
    PartMoodRecord::RegisterClass(image);
    DriverCharacter::RegisterClass(image);
}
