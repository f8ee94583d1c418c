/*
 * Detects when the required part of the running vehicle arrives at the goal and completes the
 * level for it. A collider entering the trigger goes through HandleEntry, which finds its part,
 * and CheckPart, which decides whether the required part came along. OnPartReached then tells the
 * LevelManager and, once that reports the goal complete, closes the goal and sends
 * ObjectTriggeredEvent, which GoalBurst answers with particles. m_done keeps a run to one
 * completion, and the state event that calls ResetGoal opens the goal again. VanishOnPartHit
 * stands apart: it reacts to collisions and shares no state with the goal.
 */
#include "game/level/goals/GoalTrigger.h"

#include <cmath>
#include <string>

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/level/LevelManager.h"
#include "game/level/PropController.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
// A missing object gives false: the object is tested first, so get_tag is not called on it.
bool HasTag(TE::GameObject* object, const char* tag)
{
    // Compared as text: a tag the scene does not define must not raise here.
    return TE::Object::op_Implicit(object) && rt::StringToUtf8(object->get_tag()) == tag;
}
} // namespace

void GoalTrigger::Ctor()
{
    GameBehaviour::Ctor();
}

void GoalTrigger::OnEnable()
{
    Listen();
}

void GoalTrigger::Listen()
{
    if (m_listening)
        return;
    m_listening = true;
    EventManager::AddListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &GoalTrigger::OnStateEvent>(this));
}

// The flag keeps adding and removing in pairs: a trigger that is not listening removes nothing,
// and clearing the flag lets the next OnEnable register again. The handler is built from the same
// method and object as in Listen, so it names that registration.
void GoalTrigger::OnDisable()
{
    if (!m_listening)
        return;
    m_listening = false;
    EventManager::RemoveListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &GoalTrigger::OnStateEvent>(this));
}

void GoalTrigger::Start()
{
    // Start listens too (for a trigger started before it was enabled); a second registration would
    // outlive OnDisable and reach a destroyed trigger.
    Listen();
    if (TE::Object::op_Implicit(m_animatedObject))
        if (auto* renderer = m_animatedObject->GetComponent<TE::Renderer>();
            TE::Object::op_Implicit(renderer))
            m_material = renderer->get_material();
    // The resting place is stored once, because Update moves the marker and needs a fixed point to
    // measure from.
    if (TE::Object::op_Implicit(m_marker))
        m_markerStart = m_marker->get_transform()->get_position();
    m_propController = GetComponent<PropController>();
}

void GoalTrigger::Update()
{
    if (TE::Object::op_Implicit(m_material))
    {
        // Scrolls the texture down by a quarter of its height per second, scaled by frame time so
        // the speed does not depend on the frame rate.
        TE::Vector2 offset =
            m_material->get_mainTextureOffset() - TE::Vector2{0.0f, TE::Time::get_deltaTime() * 0.25f};
        // Wraps after a full pass, about every 4 seconds: -1.01 becomes -0.01. This keeps the
        // offset small, where a float still resolves the tiny step of one frame.
        if (offset.y < -1.0f)
            offset.y += 1.0f;
        m_material->set_mainTextureOffset(offset);
    }
    // Bobs the marker 0.25 units above and below its start, one swing in about 2.1 seconds (2π /
    // 3). Each height is computed from m_markerStart and not from the current position, so errors
    // do not add up and the marker cannot drift.
    if (TE::Object::op_Implicit(m_marker))
        m_marker->get_transform()->set_position(
            m_markerStart + TE::Vector3::get_up() * (std::sin(TE::Time::get_time() * 3.0f) * 0.25f));
}

// Searches the scene at the first call and keeps the result; the search is repeated only while the
// field is still null.
LevelManager* GoalTrigger::Level()
{
    if (TE::Object::RtIsNull(m_levelManager))
        m_levelManager = TE::Object::FindObjectOfType<LevelManager>();
    return TE::Deref(m_levelManager);
}

Contraption* GoalTrigger::Running()
{
    return Level()->get_ContraptionRunning();
}

void GoalTrigger::OnTriggerEnter(TE::Collider* other)
{
    HandleEntry(other, kDriverType, m_secondPartType);
}

void GoalTrigger::HandleEntry(TE::Collider* other, int32_t requiredType, int32_t secondType)
{
    // Colliders that belong to no part, such as scenery, end here, before the level is asked for
    // anything.
    BasePart* part = FindPartOfCollider(other);
    if (part == nullptr)
        return;
    // Parts of a vehicle no longer running (the copy that building drops at the end of the frame, while
    // the reopened goal overlaps it) are no arrival.
    if (!TE::Object::op_Implicit(Running()))
        return;
    // Both tags are needed to ignore an entry. The second is read from the collider's own object,
    // not from the part found above it.
    if (HasTag(get_gameObject(), kIgnoringTag) && HasTag(other->get_gameObject(), kIgnoredTag))
        return;
    // Must come before the checks below, which ask the vehicle for its parts and the links between
    // them.
    TE::Deref(Running())->FinishComponentRebuild();
    // The required type is checked first (its arrival is reported to the level); the second type,
    // when set, decides the result.
    bool reached = CheckPart(part, other, requiredType);
    if (secondType != 0)
        reached = CheckPart(part, other, secondType);
    static_cast<void>(reached);
}

// Decides whether the required part arrived with the entering one, and reports it if so. The
// entering part need not be of the required type: it is enough that it is connected to that part
// or that its group reaches close to it. A vehicle without a part of the required type fails at
// once.
bool GoalTrigger::CheckPart(BasePart* entering, TE::Collider* collider, int32_t requiredType)
{
    Contraption* running = TE::Deref(Running());
    BasePart* required = running->FindPartByType(requiredType);
    if (!TE::Object::op_Implicit(required))
        return false;
    const bool connected = requiredType == kDriverType ? running->IsAttachedToCore(entering, collider)
                                                       : running->IsLinkedTo(entering, collider, required);
    // Fallback for parts that are not connected: any part with the entering part's index may vouch
    // for the arrival if it is strictly closer than kGroupReach to the required part. With the
    // required part at (10, 0, 0), a group member at (8, 0, 0) is 2 units away and counts, while
    // one at (7.5, 0, 0) is exactly 2.5 away and does not. The loop stops at the first match.
    if (!connected)
    {
        const int32_t group = entering->get_AssignedIndex();
        const TE::Vector3 target = required->get_Position();
        bool near = false;
        rt::List<BasePart*>* parts = running->get_Parts();
        for (int32_t i = 0; i < parts->get_Count() && !near; ++i)
        {
            BasePart* other = parts->get_Item(i);
            near = TE::Object::op_Implicit(other) && other->get_AssignedIndex() == group &&
                   TE::Vector3::Distance(other->get_Position(), target) < kGroupReach;
        }
        if (!near)
            return false;
    }
    // Hands on the required part, not the one that touched the trigger, so the level is told the
    // type it waits for.
    OnPartReached(required);
    return true;
}

void GoalTrigger::OnStateEvent(GameStateChangedEvent event)
{
    // Other states leave the goal as it is. ResetGoal dispatches virtually, so a derived goal's
    // own reset runs here.
    if (event.state == 1)
        ResetGoal();
}

// Reports an arrival to the level and finishes only when the level calls the goal complete. Until
// then m_done stays false, so later entries are reported again; afterwards the first test drops
// them, including the second check in HandleEntry when the first one already completed the level.
void GoalTrigger::OnPartReachedBody(BasePart* part)
{
    if (m_done)
        return;
    LevelManager* level = Level();
    level->OnPartReachedGoal(TE::Deref(part)->m_partType);
    if (!level->IsGoalComplete())
        return;
    // The goal shows its arrival: the animated object and the marker play their default animations.
    for (TE::GameObject* object : {m_animatedObject, m_marker})
        if (TE::Object::op_Implicit(object))
            if (auto* animation = object->GetComponent<TE::Animation>(); TE::Object::op_Implicit(animation))
                animation->Play();
    if (TE::Object::op_Implicit(m_particles))
        m_particles->Stop();
    // Marked done before the level hears of it: whatever the completion sends back here finds the
    // goal closed.
    m_done = true;
    level->CompleteLevel();
    EventManager::Send<ObjectTriggeredEvent>(ObjectTriggeredEvent{});
    MarkReached();
}

void GoalTrigger::ResetGoalBody()
{
    // Each run from the building screen may reach the goal again; without this a level played a
    // second time could never complete.
    m_reached = false;
    m_done = false;
    // Undoes MarkReached: without the collider switched back on, no part could enter the trigger
    // in the next run.
    if (auto* collider = GetComponent<TE::Collider>(); TE::Object::op_Implicit(collider))
        collider->set_enabled(true);
    if (TE::Object::op_Implicit(m_propController))
        m_propController->SetActiveState(true);
}

// Runs last in a completion, so get_Reached still returns false while CompleteLevel runs; m_done
// is the flag that guards that time. Switching the collider off then stops further entries at the
// source.
void GoalTrigger::MarkReached()
{
    m_reached = true;
    if (auto* collider = GetComponent<TE::Collider>(); TE::Object::op_Implicit(collider))
        collider->set_enabled(false);
    if (TE::Object::op_Implicit(m_propController))
        m_propController->SetActiveState(false);
}

// Climbs from the collider's own object through its parents and returns the nearest part, so a
// collider on a child object still leads to the part that owns it. Returns null for a null
// collider or when the root is passed without a match.
BasePart* GoalTrigger::FindPartOfCollider(TE::Collider* collider)
{
    if (!TE::Object::op_Implicit(collider))
        return nullptr;
    for (TE::Transform* t = collider->get_transform(); TE::Object::op_Implicit(t); t = t->get_parent())
        if (auto* part = t->get_gameObject()->GetComponent<BasePart>(); TE::Object::op_Implicit(part))
            return part;
    return nullptr;
}

// Hides everything below the given transform but leaves that object itself alone. Renderers are
// switched off as well as the objects, so activating an object again does not by itself make it
// visible.
void GoalTrigger::DisableRecursively(TE::Transform* transform)
{
    for (int32_t i = 0; i < transform->get_childCount(); ++i)
    {
        TE::Transform* child = transform->GetChild(i);
        if (auto* renderer = child->get_gameObject()->GetComponent<TE::Renderer>();
            TE::Object::op_Implicit(renderer))
            renderer->set_enabled(false);
        child->get_gameObject()->SetActive(false);
        // Descending after the deactivation works because children are reached through the
        // transform, which an inactive object keeps.
        DisableRecursively(child);
    }
}

void VanishOnPartHit::Awake()
{
    m_body = GetComponent<TE::Rigidbody>();
}

void VanishOnPartHit::OnCollisionEnter(TE::Collision* collision)
{
    TE::Collider* collider = TE::Deref(collision)->get_collider();
    if (!TE::Object::op_Implicit(collider))
        return;
    // Looks only at the object that was hit, without the climb through parents that
    // FindPartOfCollider does.
    auto* part = collider->get_gameObject()->GetComponent<BasePart>();
    if (!TE::Object::op_Implicit(part) || part->m_partType != kHitterType)
        return;
    if (TE::Object::op_Implicit(m_companion))
        if (auto* particles = m_companion->get_gameObject()->GetComponent<TE::ParticleSystem>();
            TE::Object::op_Implicit(particles))
        {
            // Detached before the move below; as a child of this object the particles would
            // otherwise drop out of sight with it.
            particles->get_transform()->set_parent(nullptr);
            particles->Play();
        }
    // Kinematic first, so that gravity and the momentum of the hit no longer move the body. An
    // object without a rigid body skips this and is still moved.
    if (auto* body = rt::As<TE::Rigidbody>(m_body); TE::Object::op_Implicit(body))
        body->set_isKinematic(true);
    // The object is moved, not destroyed: from height 5 it goes to -995 and continues to exist
    // there.
    TE::Transform* t = get_transform();
    t->set_position(t->get_position() - TE::Vector3::get_up() * 1000.0f);
}

void GoalTrigger::RegisterClass(rt::Image* image)
{
    using G = GoalTrigger;
    constexpr uint32_t P = rt::FieldAttr::Private;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<G, GameBehaviour>(image, game::kGameNamespace, "GoalTrigger",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(G, m_secondPartType, P)
        .TORVO_RT_FIELD(G, m_flagA, P)
        .TORVO_RT_FIELD(G, m_reached, P)
        .TORVO_RT_FIELD(G, m_animatedObject, P)
        .TORVO_RT_FIELD(G, m_material, P)
        .TORVO_RT_FIELD(G, m_marker, P)
        .TORVO_RT_FIELD(G, m_markerStart, P)
        .TORVO_RT_FIELD(G, m_propController, P)
        .TORVO_RT_FIELD(G, m_particles, P)
        .TORVO_RT_FIELD(G, m_done, P)
        .TORVO_RT_FIELD(G, m_levelManager, P)
        .TORVO_RT_FIELD(G, m_listening, P)
        .constructor<&G::Ctor>()
        .TORVO_RT_METHOD(G, OnEnable)
        .TORVO_RT_METHOD(G, OnDisable)
        .TORVO_RT_METHOD(G, Listen)
        .TORVO_RT_METHOD(G, Start)
        .TORVO_RT_METHOD(G, Update)
        .TORVO_RT_METHOD(G, OnTriggerEnter)
        .TORVO_RT_METHOD(G, HandleEntry)
        .TORVO_RT_METHOD(G, CheckPart)
        .TORVO_RT_METHOD(G, OnStateEvent)
        .method<&G::OnPartReachedBody>("OnPartReached", V)
        .method<&G::ResetGoalBody>("ResetGoal", V)
        .TORVO_RT_METHOD(G, MarkReached)
        .TORVO_RT_METHOD(G, FindPartOfCollider, S)
        .TORVO_RT_METHOD(G, DisableRecursively, S)
        .TORVO_RT_METHOD(G, get_FlagA)
        .TORVO_RT_METHOD(G, get_Reached)
        .TORVO_RT_METHOD(G, get_Extra)
        .TORVO_RT_METHOD(G, set_Extra);
}

// Registers only what differs; fields and the other methods come from the GoalTrigger base. Its
// OnTriggerEnter passes 0 as the second type, so m_secondPartType has no effect on this kind of
// goal.
void AltGoalTrigger::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<AltGoalTrigger, GoalTrigger>(image, game::kGameNamespace, "AltGoalTrigger",
                                                  rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .constructor<&AltGoalTrigger::Ctor>()
        .TORVO_RT_METHOD(AltGoalTrigger, OnTriggerEnter);
}

void VanishOnPartHit::RegisterClass(rt::Image* image)
{
    using Vh = VanishOnPartHit;
    rt::ClassBuilder<Vh, GameBehaviour>(image, game::kGameNamespace, "VanishOnPartHit",
                                        rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(Vh, m_body, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(Vh, m_companion, rt::FieldAttr::Private)
        .constructor<&Vh::Ctor>()
        .TORVO_RT_METHOD(Vh, Awake)
        .TORVO_RT_METHOD(Vh, OnCollisionEnter);
}

// Needs no flag like m_listening, since this is the one place that registers and OnDisable undoes
// it with a handler for the same method and object.
void GoalBurst::OnEnable()
{
    EventManager::AddListener<ObjectTriggeredEvent>(
        EventManager::Handler<ObjectTriggeredEvent, &GoalBurst::OnGoalReached>(this));
}

void GoalBurst::OnDisable()
{
    EventManager::RemoveListener<ObjectTriggeredEvent>(
        EventManager::Handler<ObjectTriggeredEvent, &GoalBurst::OnGoalReached>(this));
}

void GoalBurst::OnGoalReached(ObjectTriggeredEvent)
{
    // Played from its start: a burst at time 0, again at every goal.
    if (auto* particles = GetComponent<TE::ParticleSystem>(); TE::Object::op_Implicit(particles))
        particles->Play();
}

void GoalBurst::RegisterClass(rt::Image* image)
{
    using B = GoalBurst;
    rt::ClassBuilder<B, GameBehaviour>(image, game::kGameNamespace, "GoalBurst",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, OnEnable)
        .TORVO_RT_METHOD(B, OnDisable)
        .TORVO_RT_METHOD(B, OnGoalReached);
}

// Holds references only: the class has no event methods, and its two getters just return the
// fields.
void GoalComponentHolder::RegisterClass(rt::Image* image)
{
    using H = GoalComponentHolder;
    rt::ClassBuilder<H, GameBehaviour>(image, game::kGameNamespace, "GoalComponentHolder",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(H, m_first, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(H, m_second, rt::FieldAttr::Private)
        .constructor<&H::Ctor>()
        .TORVO_RT_METHOD(H, get_First)
        .TORVO_RT_METHOD(H, get_Second);
}
