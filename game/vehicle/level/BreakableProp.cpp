/*
 * Runs a level prop that can be broken and later put back. At the start it records the prop's
 * pose, kinematic flag and hinge; game state changes then either return it to rest or hand it to
 * the physics. Collisions and triggers lead to Break, which hides the prop far below the level
 * instead of destroying it, so that the reset coroutine can restore pose, joints and effect from
 * the record. The record must exist before the first reset, which is why Initialize saves before
 * it resets. Props can also break their neighbours, play impact sounds and carry copies of their
 * colliders on another layer.
 */
#include "game/vehicle/level/BreakableProp.h"
#include "game/vehicle/level/JointChainLink.h"

#include <algorithm>
#include <limits>
#include <string>

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Physics.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/audio/AudioManager.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/level/LevelManager.h"
#include "game/level/creatures/Bird.h"
#include "game/ui/GameData.h"
#include "game/vehicle/VehiclePhysics.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

// Copies the hinge's values, because the hinge component itself is gone once the physics breaks
// it. Without withFlags, the collision and preprocessing flags keep what this record held before,
// and ApplyTo writes them all the same.
void HingeJointSettings::CaptureFrom(HingeJoint* hinge, bool withFlags)
{
    m_connectedBody = hinge->get_connectedBody();
    m_anchor = hinge->get_anchor();
    m_axis = hinge->get_axis();
    m_connectedAnchor = hinge->get_connectedAnchor();
    m_autoConfigureConnectedAnchor = hinge->get_autoConfigureConnectedAnchor();
    m_useMotor = hinge->get_useMotor();
    m_motor = hinge->get_motor();
    m_useSpring = hinge->get_useSpring();
    m_spring = hinge->get_spring();
    m_useLimits = hinge->get_useLimits();
    m_limits = hinge->get_limits();
    m_breakForce = hinge->get_breakForce();
    m_breakTorque = hinge->get_breakTorque();
    if (!withFlags)
        return;
    m_enableCollision = hinge->get_enableCollision();
    m_enablePreprocessing = hinge->get_enablePreprocessing();
}

void HingeJointSettings::ApplyTo(HingeJoint* hinge)
{
    // The automatic anchor setting goes first, so that with it off, the connected anchor written
    // further down is the one that counts.
    hinge->set_autoConfigureConnectedAnchor(m_autoConfigureConnectedAnchor);
    hinge->set_connectedBody(m_connectedBody);
    hinge->set_anchor(m_anchor);
    hinge->set_axis(m_axis);
    hinge->set_connectedAnchor(m_connectedAnchor);
    // Motor, spring and limits are each written before their use flag, so the saved flag has the
    // last word on whether they act.
    hinge->set_motor(m_motor);
    hinge->set_useMotor(m_useMotor);
    hinge->set_spring(m_spring);
    hinge->set_useSpring(m_useSpring);
    hinge->set_limits(m_limits);
    hinge->set_useLimits(m_useLimits);
    hinge->set_breakForce(m_breakForce);
    hinge->set_breakTorque(m_breakTorque);
    hinge->set_enableCollision(m_enableCollision);
    hinge->set_enablePreprocessing(m_enablePreprocessing);
}

// An infinite threshold means that no impact strength exceeds it, so a prop with no threshold of
// its own does not break from impacts. The identity rotation stands in until SaveState stores the
// real one, since an all-zero quaternion is not a rotation.
void BreakableProp::Ctor()
{
    m_breakThreshold = std::numeric_limits<float>::infinity();
    m_kinematicAtRest = true;
    m_savedLocalRotation = Quaternion::get_identity();
}

Rigidbody* BreakableProp::Body()
{
    return Deref(rt::As<Rigidbody>(GetCachedComponent()));
}

void BreakableProp::SetKinematic(bool on)
{
    Body()->set_isKinematic(on);
}

// Looks up what the later steps use. Hinge and fixed joint are optional, so both are tested before
// use, and the copy layer may come back negative, which RebuildColliderCopies checks.
void BreakableProp::Awake()
{
    m_transform = get_transform();
    m_hinge = GetComponent<HingeJoint>();
    m_holdJoint = GetComponent<FixedJoint>();
    m_copyMaterial = Resources::Load<PhysicMaterial>(rt::StringNew(kCopyMaterialPath));
    m_copyLayer = vehicle::physics::NameToLayer(kCopyLayer);
    EventManager::AddListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &BreakableProp::OnGameStateChanged>(this));
}

void BreakableProp::Start()
{
    // The snapshot is taken before the first state change the prop follows.
    Initialize();
}

// Mirrors the registration in Awake with the same method and target, so that the event manager
// doesn't keep calling a destroyed prop.
void BreakableProp::OnDestroy()
{
    EventManager::RemoveListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &BreakableProp::OnGameStateChanged>(this));
}

// Runs once; later calls return at the guard, so the record isn't overwritten with the pose of a
// prop that has since moved.
void BreakableProp::Initialize()
{
    if (m_initialised)
        return;
    m_initialised = true;
    if (m_heldByJoint)
        if (const int32_t layer = vehicle::physics::NameToLayer(kHeldLayer); layer >= 0)
            get_gameObject()->set_layer(layer);
    // The order matters. SaveState must read the body's own kinematic flag before the resting one
    // replaces it, and the reset needs the saved pose. SetKinematic comes last because
    // ActivatePhysics, at the start of the reset routine, puts the saved flag back.
    SaveState();
    StartReset();
    SetKinematic(m_kinematicAtRest);
}

void BreakableProp::SaveState()
{
    Transform* own = get_transform();
    m_savedLocalPosition = own->get_localPosition();
    m_savedLocalRotation = own->get_localRotation();
    m_savedKinematic = Body()->get_isKinematic();
    // Without a live hinge the earlier settings stay as they are. A prop that never had one keeps
    // m_hingeSettings null, which tells RestoreJoints not to add a hinge.
    if (!Object::op_Implicit(m_hinge))
        return;
    if (m_hingeSettings == nullptr)
        m_hingeSettings = rt::NewObject<HingeJointSettings>();
    m_hingeSettings->CaptureFrom(m_hinge, true);
}

// An inactive object can't run a coroutine, so for one the reset is skipped.
void BreakableProp::StartReset()
{
    if (Object::op_Implicit(get_gameObject()) && get_gameObject()->get_activeInHierarchy())
        StartCoroutine(ResetRoutine());
}

// Same order as in Initialize: the reset puts the saved kinematic flag back, then the resting
// value replaces it. Nothing after the routine's wait touches the flag, so the resting value
// holds.
void BreakableProp::ReturnToRest()
{
    StartReset();
    SetKinematic(m_kinematicAtRest);
}

// Gives the body its saved kinematic flag and clears m_broken, so the prop can break again. It
// does not move the prop; that is left to RestorePose.
void BreakableProp::ActivatePhysics()
{
    if (!Object::op_Implicit(this))
        return;
    Rigidbody* body = Body();
    // Putting the body to sleep first drops the motion it had; only a body that is to be simulated
    // is woken again.
    body->Sleep();
    body->set_isKinematic(m_savedKinematic);
    if (!m_savedKinematic)
        body->WakeUp();
    m_broken = false;
}

// Makes the body kinematic while it is moved, then puts back whatever flag it had. The saved pose
// is local, so the prop returns to its place relative to its parent, even if the parent has moved.
void BreakableProp::RestorePose()
{
    Rigidbody* body = Body();
    const bool kinematic = body->get_isKinematic();
    body->set_isKinematic(true);
    if (!Object::op_Implicit(m_transform))
        m_transform = get_transform();
    m_transform->set_localPosition(m_savedLocalPosition);
    m_transform->set_localRotation(m_savedLocalRotation);
    body->set_isKinematic(kinematic);
}

rt::Iterator BreakableProp::ResetRoutine()
{
    ActivatePhysics();
    RestorePose();
    // Waits for a physics step between pose and joints. A fixed joint holds bodies in the relation
    // they have when it is created, so adding it while the prop was still out of place would pin
    // it there.
    co_yield rt::NewObject<WaitForFixedUpdate>();
    RestoreJoints();
    RestoreBreakEffect();
}

// Adds back the joints that the physics destroyed and rewrites the settings of those that
// survived. A missing hinge is added only when a snapshot of it exists.
void BreakableProp::RestoreJoints()
{
    if (m_heldByJoint)
    {
        if (!Object::op_Implicit(m_holdJoint))
            m_holdJoint = get_gameObject()->AddComponent<FixedJoint>();
        // An infinite threshold is a joint that never breaks.
        m_holdJoint->set_breakForce(m_breakThreshold);
        m_holdJoint->set_enablePreprocessing(false);
    }
    if (!Object::op_Implicit(m_hinge) && m_hingeSettings != nullptr)
        m_hinge = get_gameObject()->AddComponent<HingeJoint>();
    if (m_hingeSettings == nullptr || !Object::op_Implicit(m_hinge))
        return;
    m_hingeSettings->ApplyTo(m_hinge);
}

// Undoes what Break did to the effect: it is attached to the prop again, centred on it and stopped
// together with its child systems.
void BreakableProp::RestoreBreakEffect()
{
    if (!Object::op_Implicit(m_breakEffect))
        return;
    Transform* effect = m_breakEffect->get_transform();
    effect->set_parent(get_transform());
    effect->set_localPosition(Vector3{});
    m_breakEffect->Stop(true);
}

// Acts on pairs of states: the new one and the one from the event before. From 6 or 9 to 1 or 14
// the prop returns to rest, and from 1 to 6 it is released. With the sequence 1, 6, 9, 1 it is
// released at 6, left alone at 9 and reset at the last 1.
void BreakableProp::OnGameStateChanged(GameStateChangedEvent event)
{
    const int32_t s = event.state, p = m_lastGameState;
    if ((s == 1 || s == 14) && (p == 9 || p == 6))
        ReturnToRest();
    else if (s == 6 && p == 1)
    {
        ActivatePhysics();
        // Copies need the level's flag here as well as the prop's own, which RebuildColliderCopies
        // tests.
        auto* level = rt::As<LevelManager>(get_LevelController());
        if (Object::op_Implicit(level) && level->m_propColliderCopies)
            RebuildColliderCopies();
    }
    // Stored for every event, including those that did nothing; otherwise the next pair would be
    // compared with an outdated state.
    m_lastGameState = s;
}

// Finds the contact hit hardest along its normal. With a relative velocity of (3, 4, 0), a contact
// with normal (1, 0, 0) counts 3 and one with (0, 1, 0) counts 4, so the result is 4 and the
// second contact's point. Sliding along a surface adds nothing. With no contact above 0, both
// strength and point are zero.
float BreakableProp::ImpactStrength(Collision* collision, Vector3* point)
{
    float strength = 0.0f;
    *point = Vector3{};
    const Vector3 relative = collision->get_relativeVelocity();
    rt::Array<ContactPoint>* contacts = collision->get_contacts();
    for (int32_t i = 0; contacts != nullptr && i < contacts->Length(); ++i)
    {
        const float d = Vector3::Dot(relative, (*contacts)[i].get_normal());
        if (d > strength)
        {
            strength = d;
            *point = (*contacts)[i].get_point();
        }
    }
    return strength;
}

void BreakableProp::OnCollisionEnter(Collision* collision)
{
    Vector3 point{};
    const float strength = ImpactStrength(Deref(collision), &point);
    // A prop set to break on one of the two kinds ignores impacts here and breaks only through
    // OnTriggerEnter or a neighbour's chain.
    if (!m_breakOnFirstKind && !m_breakOnSecondKind)
        Break(strength);
    // Props held by a joint make no impact sound. For the others the interval keeps a rattling
    // prop from starting a sound at each contact.
    if (!m_heldByJoint && Time::get_time() - m_lastImpactSoundTime > kSoundInterval)
        PlayImpactSound(collision);
}

void BreakableProp::OnTriggerEnter(Collider* other)
{
    GameObject* object = Deref(other)->get_gameObject();
    if (m_breakOnFirstKind && Object::op_Implicit(object->GetComponent<BasePart>()))
        Break(1.0f);
    else if (m_breakOnSecondKind && Object::op_Implicit(object->GetComponent<Bird>()))
        Break(1.0f);
}

// m_breakThreshold has two roles. For a free prop it is compared with the impact strength; for a
// held prop it was given to the joint as its break force, and strength is not looked at here, only
// whether the joint is gone.
void BreakableProp::Break(float strength)
{
    if (m_broken)
        return;
    if (m_heldByJoint)
    {
        // A pinned prop breaks only once the physics has broken its joint.
        if (Object::op_Implicit(m_holdJoint))
            return;
    }
    else if (!(strength > m_breakThreshold))
        return;
    // Set before the chain below. The sphere also finds this prop's own colliders, and neighbours
    // can call back, so without the flag two chained props would call each other without end.
    m_broken = true;
    if (Object::op_Implicit(m_breakEffect))
    {
        // Detached so that the effect plays where the prop broke and doesn't travel along when the
        // prop is moved away.
        m_breakEffect->get_transform()->set_parent(nullptr);
        m_breakEffect->Play(true);
    }
    PlayBreakSound();
    // Keeps the hidden prop from falling on; ActivatePhysics puts the saved flag back at reset.
    SetKinematic(true);
    if (m_chainBreak)
    {
        rt::Array<Collider*>* near = Physics::OverlapSphere(get_transform()->get_position(), kChainRadius);
        for (int32_t i = 0; near != nullptr && i < near->Length(); ++i)
        {
            Collider* collider = (*near)[i];
            if (!Object::op_Implicit(collider))
                continue;
            // A neighbour gets the same strength but applies its own rules: a held one with its
            // joint intact stays whole, and the chain goes on from it only if its own m_chainBreak
            // is set. One with several colliders may turn up more than once, and its m_broken
            // stops the repeats.
            if (auto* prop = collider->get_gameObject()->GetComponent<BreakableProp>(); Object::op_Implicit(prop))
                prop->Break(strength);
        }
    }
    // Must come last, since the sound and the sphere search above both use the position where the
    // prop broke.
    get_transform()->set_position(Vector3{0.0f, -kOutOfPlay, 0.0f});
}

// Uses the prop's current position, so Break calls it before moving the prop out of play.
void BreakableProp::PlayBreakSound()
{
    auto* data = Deref(rt::As<GameData>(get_GameData()));
    if (!m_playBreakSound || data->m_propBreakSounds == nullptr)
        return;
    Deref(GameAudioManager::get_Instance())
        ->SpawnRandomAt(data->m_propBreakSounds, get_transform()->get_position());
}

// Picks a light and a heavy sound list by kind: 1 takes the A lists, 2 the B lists, and any other
// kind is silent. Both lists must be present, even though one impact uses just one of them.
void BreakableProp::PlayImpactSound(Collision* collision)
{
    auto* data = Deref(rt::As<GameData>(get_GameData()));
    rt::List<GameObject*>* light = m_impactSoundKind == 1   ? data->m_propImpactLightA
                                   : m_impactSoundKind == 2 ? data->m_propImpactLightB
                                                            : nullptr;
    rt::List<GameObject*>* heavy = m_impactSoundKind == 1   ? data->m_propImpactHeavyA
                                   : m_impactSoundKind == 2 ? data->m_propImpactHeavyB
                                                            : nullptr;
    if (light == nullptr || heavy == nullptr)
        return;
    Vector3 point{};
    const float strength = ImpactStrength(Deref(collision), &point);
    GameAudioManager* audio = Deref(GameAudioManager::get_Instance());
    // The time is stamped only when an impact is strong enough to sound, so a faint touch does not
    // hold back the next, louder one.
    if (strength > kHeavyImpact)
    {
        audio->SpawnRandomAt(heavy, point);
        m_lastImpactSoundTime = Time::get_time();
    }
    else if (strength > kLightImpact)
    {
        GameObject* source = audio->SpawnRandomAt(light, point);
        m_lastImpactSoundTime = Time::get_time();
        if (Object::op_Implicit(source))
        {
            // Volume grows with strength within the light band: a strength of 4 gives (4 - 2) *
            // 0.125 = 0.25. Heavy impacts play without this scaling.
            const float volume = (strength - 2.0f) * 0.125f;
            audio->SetSourceVolume(source, volume);
            if (AudioSource* playing = source->GetComponent<AudioSource>(); Object::op_Implicit(playing))
                playing->set_volume(volume);
        }
    }
}

// Builds the copy objects on the first call and reuses them afterwards, while their colliders are
// replaced on every call so that they follow changes in the sources. m_sourceColliders and
// m_colliderCopies run in parallel: entry i of one belongs to entry i of the other, so they must
// be changed together.
void BreakableProp::RebuildColliderCopies()
{
    if (!m_makeColliderCopies)
        return;
    if (m_colliderCopies == nullptr)
    {
        // Includes colliders on inactive children. The search runs before any copy exists, so
        // copies don't become sources themselves.
        rt::Array<Collider*>* found = get_gameObject()->GetComponentsInChildren<Collider>(true);
        m_sourceColliders = rt::NewObject<rt::List<Collider*>>();
        for (int32_t i = 0; found != nullptr && i < found->Length(); ++i)
            m_sourceColliders->Add((*found)[i]);
        m_colliderCopies = rt::NewObject<rt::List<Transform*>>();
        const int32_t skippedA = vehicle::physics::NameToLayer(kSkippedLayerA);
        const int32_t skippedB = vehicle::physics::NameToLayer(kSkippedLayerB);
        for (int32_t i = 0; i < m_sourceColliders->get_Count();)
        {
            Collider* source = m_sourceColliders->get_Item(i);
            const int32_t layer = source->get_gameObject()->get_layer();
            if ((skippedA >= 0 && layer == skippedA) || (skippedB >= 0 && layer == skippedB) || source->get_isTrigger())
            {
                // Dropping the source keeps the two lists in step. The index stays put because the
                // next entry moves into this slot: with a solid, a trigger and a solid, the third
                // ends up at 1 and its copy's name ends in 1.
                m_sourceColliders->RemoveAt(i);
                continue;
            }
            const std::string name = kCopyPrefix + std::to_string(i);
            auto* copy = rt::NewObject<GameObject>(rt::StringNew(name.c_str()));
            Transform* t = copy->get_transform();
            // As a child with unit scale, zero offset and no rotation, the copy shares its
            // source's space. The local sizes and centres can therefore be carried over unchanged
            // further down.
            t->set_parent(source->get_transform());
            t->set_localScale(Vector3{1.0f, 1.0f, 1.0f});
            t->set_localPosition(Vector3{});
            t->set_localRotation(Quaternion::get_identity());
            if (m_copyLayer >= 0)
                copy->set_layer(m_copyLayer);
            copy->AddComponent(rt::ClassGetTypeObject(rt::ObjectGetClass(source)));
            m_colliderCopies->Add(t);
            ++i;
        }
    }
    // Clears the collider each copy got when it was built or on the last call; without this, every
    // call would leave another one on the copy.
    for (int32_t i = 0; i < m_colliderCopies->get_Count(); ++i)
        if (Collider* old = m_colliderCopies->get_Item(i)->GetComponent<Collider>(); Object::op_Implicit(old))
            Object::Destroy(old);
    for (int32_t i = 0; i < m_colliderCopies->get_Count(); ++i)
    {
        Collider* source = m_sourceColliders->get_Item(i);
        GameObject* copy = m_colliderCopies->get_Item(i)->get_gameObject();
        rt::Class* klass = rt::ObjectGetClass(source);
        Collider* fitted = nullptr;
        // The class must match exactly, so a type derived from one of these three is not treated
        // as its base. For a class not listed, fitted stays null and no material is assigned.
        if (klass == rt::ClassOf<SphereCollider>())
        {
            auto* from = static_cast<SphereCollider*>(source);
            auto* to = copy->AddComponent<SphereCollider>();
            to->set_radius(from->get_radius());
            to->set_center(from->get_center());
            fitted = to;
        }
        else if (klass == rt::ClassOf<BoxCollider>())
        {
            auto* from = static_cast<BoxCollider*>(source);
            auto* to = copy->AddComponent<BoxCollider>();
            to->set_size(from->get_size());
            to->set_center(from->get_center());
            fitted = to;
        }
        else if (klass == rt::ClassOf<CapsuleCollider>())
        {
            auto* from = static_cast<CapsuleCollider*>(source);
            auto* to = copy->AddComponent<CapsuleCollider>();
            to->set_center(from->get_center());
            to->set_radius(from->get_radius());
            to->set_height(from->get_height());
            to->set_direction(from->get_direction());
            fitted = to;
        }
        if (Object::op_Implicit(fitted))
            fitted->set_sharedMaterial(m_copyMaterial);
    }
}

// Lists the same fifteen values that CaptureFrom reads and ApplyTo writes; a new hinge setting has
// to be added in all three places.
void HingeJointSettings::RegisterClass(rt::Image* image)
{
    using S = HingeJointSettings;
    constexpr uint32_t F = rt::FieldAttr::Public;
    rt::ClassBuilder<S>(image, game::kGameNamespace, "HingeJointSettings",
                        rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_connectedBody, F)
        .TORVO_RT_FIELD(S, m_anchor, F)
        .TORVO_RT_FIELD(S, m_axis, F)
        .TORVO_RT_FIELD(S, m_connectedAnchor, F)
        .TORVO_RT_FIELD(S, m_autoConfigureConnectedAnchor, F)
        .TORVO_RT_FIELD(S, m_useMotor, F)
        .TORVO_RT_FIELD(S, m_motor, F)
        .TORVO_RT_FIELD(S, m_useSpring, F)
        .TORVO_RT_FIELD(S, m_spring, F)
        .TORVO_RT_FIELD(S, m_useLimits, F)
        .TORVO_RT_FIELD(S, m_limits, F)
        .TORVO_RT_FIELD(S, m_breakForce, F)
        .TORVO_RT_FIELD(S, m_breakTorque, F)
        .TORVO_RT_FIELD(S, m_enableCollision, F)
        .TORVO_RT_FIELD(S, m_enablePreprocessing, F)
        .TORVO_RT_METHOD(S, CaptureFrom)
        .TORVO_RT_METHOD(S, ApplyTo);
}

// Registers the prop under its GameBehaviour base, with Ctor as constructor. The list includes the
// methods the engine calls by name, such as Awake and OnCollisionEnter, so renaming one of them
// changes whether it is called.
void BreakableProp::RegisterClass(rt::Image* image)
{
    using S = BreakableProp;
    constexpr uint32_t F = rt::FieldAttr::Public;
    rt::ClassBuilder<S, GameBehaviour>(image, game::kGameNamespace, "BreakableProp",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_breakThreshold, F)
        .TORVO_RT_FIELD(S, m_breakOnFirstKind, F)
        .TORVO_RT_FIELD(S, m_breakOnSecondKind, F)
        .TORVO_RT_FIELD(S, m_chainBreak, F)
        .TORVO_RT_FIELD(S, m_breakEffect, F)
        .TORVO_RT_FIELD(S, m_heldByJoint, F)
        .TORVO_RT_FIELD(S, m_kinematicAtRest, F)
        .TORVO_RT_FIELD(S, m_impactSoundKind, F)
        .TORVO_RT_FIELD(S, m_playBreakSound, F)
        .TORVO_RT_FIELD(S, m_savedKinematic, F)
        .TORVO_RT_FIELD(S, m_savedLocalPosition, F)
        .TORVO_RT_FIELD(S, m_savedLocalRotation, F)
        .TORVO_RT_FIELD(S, m_lastImpactSoundTime, F)
        .TORVO_RT_FIELD(S, m_holdJoint, F)
        .TORVO_RT_FIELD(S, m_hingeSettings, F)
        .TORVO_RT_FIELD(S, m_hinge, F)
        .TORVO_RT_FIELD(S, m_transform, F)
        .TORVO_RT_FIELD(S, m_sourceColliders, F)
        .TORVO_RT_FIELD(S, m_colliderCopies, F)
        .TORVO_RT_FIELD(S, m_copyLayer, F)
        .TORVO_RT_FIELD(S, m_copyMaterial, F)
        .TORVO_RT_FIELD(S, m_broken, F)
        .TORVO_RT_FIELD(S, m_makeColliderCopies, F)
        .TORVO_RT_FIELD(S, m_lastGameState, F)
        .TORVO_RT_FIELD(S, m_initialised, F)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, Awake)
        .TORVO_RT_METHOD(S, Start)
        .TORVO_RT_METHOD(S, OnDestroy)
        .TORVO_RT_METHOD(S, OnCollisionEnter)
        .TORVO_RT_METHOD(S, OnTriggerEnter)
        .TORVO_RT_METHOD(S, OnGameStateChanged)
        .TORVO_RT_METHOD(S, Initialize)
        .TORVO_RT_METHOD(S, SaveState)
        .TORVO_RT_METHOD(S, StartReset)
        .TORVO_RT_METHOD(S, ReturnToRest)
        .TORVO_RT_METHOD(S, ActivatePhysics)
        .TORVO_RT_METHOD(S, RestorePose)
        .TORVO_RT_METHOD(S, RestoreJoints)
        .TORVO_RT_METHOD(S, RestoreBreakEffect)
        .TORVO_RT_METHOD(S, RebuildColliderCopies)
        .TORVO_RT_METHOD(S, Break)
        .TORVO_RT_METHOD(S, PlayImpactSound)
        .TORVO_RT_METHOD(S, PlayBreakSound)
        .TORVO_RT_METHOD(S, ResetRoutine)
        .TORVO_RT_METHOD(S, get_IsBroken);
}

// JointChainLink is registered here too, so this one call covers all three classes.
void RegisterBreakablePropClasses(rt::Image* image)
{
    HingeJointSettings::RegisterClass(image);
    BreakableProp::RegisterClass(image);
    JointChainLink::RegisterClass(image);
}
