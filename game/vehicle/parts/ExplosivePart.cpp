/*
 * Takes an explosive part from assembly to blast. A game state change or a break leads to Explode,
 * whose body works once per part because m_exploded guards it. Each collider found in the radius
 * pushes the nearest body above it by a share of the force. Sound, effect, removal from the
 * vehicle and the tearing of joints follow, and a coroutine then deals with what is left on
 * screen. The listener and the active count taken in OnAssembledBody are given back on the way.
 */
#include "game/vehicle/parts/ExplosivePart.h"

#include <algorithm>
#include <cmath>

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/animation/AnimationEvent.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Joints.h"
#include "engine/scripting/api/physics/Physics.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/audio/AudioManager.h"
#include "game/audio/DriverCharacter.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/EffectManager.h"
#include "game/flow/GameSession.h"
#include "game/level/LevelManager.h"
#include "game/level/camera/CameraLevelLink.h"
#include "game/scenery/ExplosiveBox.h"
#include "game/ui/AchievementManager.h"
#include "game/ui/GameData.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/PartRoutine.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

void ExplosivePart::InitializeComponentBody()
{
    BasePart::InitializeComponentBody();
    m_visual = FindChildObject(kVisualName);
}

void ExplosivePart::OnAssembledBody()
{
    // This +1 is paired with the -1 in ExplodeBody, so the two cancel only while the facing
    // direction is the same at assembly and at the blast.
    Deref(m_contraption)->AddActiveCount(m_partType, GetFacingDirection(), 1);
    EventManager::AddListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &ExplosivePart::OnGameStateChanged>(this));
    UpdateVisualMirror();
}

void ExplosivePart::StopListening()
{
    // The handler is built anew from the same method and target as at registration, which
    // identifies the listener to remove. State change, explosion and destruction each call this,
    // so it can run when the listener is already gone.
    EventManager::RemoveListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &ExplosivePart::OnGameStateChanged>(this));
}

void ExplosivePart::OnGameStateChanged(GameStateChangedEvent event)
{
    if (event.state != kExplodeState)
        return;
    // Unsubscribes before the virtual Explode, so the part stops listening even when an override
    // replaces ExplodeBody and the StopListening in it.
    StopListening();
    Explode();
}

void ExplosivePart::OnDestroy()
{
    StopListening();
}

// The impulse falls with distance to the power 1.5. With force 100, share 0.5 and distance 4 it is
// 50 / 8 = 6.25; a mass of 0.2 halves that to 3.125, a mass of 0.05 leaves 0.3125, and from 0.4 up
// the full 6.25 applies.
float ExplosivePart::BlastForce(float force, float share, float distance, float mass)
{
    // Keeps the divisor at 1 or more: a body at the blast's centre would otherwise divide by zero,
    // and no body gets more than force * share.
    const float d = std::max(distance, kMinDistance);
    float f = force * share / std::pow(d, 1.5f);
    if (mass < kLightMass)
        f *= mass;
    else if (mass < kMediumMass)
        f *= mass / kMediumMass;
    return f;
}

GameObject* ExplosivePart::FindBodyOwner(GameObject* object)
{
    for (Transform* t = object != nullptr ? object->get_transform() : nullptr; t != nullptr;
         t = t->get_parent())
        if (IsLive(t->GetComponent<Rigidbody>()))
            return t->get_gameObject();
    return nullptr;
}

int32_t ExplosivePart::CountColliders(GameObject* object, int32_t count)
{
    // An object adds at most one here. The count passed in is carried through the recursion, so
    // the outermost caller starts with 0.
    if (IsLive(object->GetComponent<Collider>()))
        ++count;
    Transform* t = object->get_transform();
    for (int32_t i = 0; i < t->get_childCount(); ++i)
        count = CountColliders(t->GetChild(i)->get_gameObject(), count);
    return count;
}

void ExplosivePart::PushOwnerOf(GameObject* colliderObject)
{
    // The nearest transform up the hierarchy holding a live body; its body is the one pushed.
    for (Transform* t = colliderObject != nullptr ? colliderObject->get_transform() : nullptr; t != nullptr;
         t = t->get_parent())
    {
        auto* body = t->GetComponent<Rigidbody>();
        if (!IsLive(body))
            continue;
        // Counts from the body's object downward, including colliders outside the blast. With 4
        // colliders in the hierarchy and 3 in the radius, three calls push 1/4 each and the body
        // takes three quarters of the force.
        const int32_t colliders = CountColliders(t->get_gameObject(), 0);
        if (colliders > 0)
            PushBody(t, body, 1.0f / static_cast<float>(colliders));
        return;
    }
}

void ExplosivePart::CountExplosion()
{
    if (!AchievementManager::IsInstantiated())
        return;
    rt::String* key = rt::StringNew(ExplosiveBox::kExplosionCounterKey);
    const int32_t count = GameProgress::GetInt(key, 0, GameProgress::kLocal, nullptr) + 1;
    GameProgress::SetInt(key, count, GameProgress::kLocal);
    AchievementManager* achievements = AchievementManager::get_Instance();
    AchievementCount* counted = AchievementCount::Make(count);
    for (const char* achievement : ExplosiveBox::kAchievementKeys)
        achievements->ReportProgressIfTracked(rt::StringNew(achievement), counted->Above(), 100.0);
}

void ExplosivePart::ApplyBlast(GameObject* owner, float share)
{
    PushBody(owner->get_transform(), Deref(owner->GetComponent<Rigidbody>()), share);
}

Vector3 ExplosivePart::BlastCentre()
{
    // The body's pose, not the drawn (interpolated) position, which lags it by up to a step.
    auto* body = GetComponent<Rigidbody>();
    return IsLive(body) ? body->get_position() : get_transform()->get_position();
}

void ExplosivePart::PushBody(Transform* owner, Rigidbody* body, float share)
{
    const Vector3 centre = BlastCentre();
    const Vector3 v = body->get_position() - centre;
    float f = BlastForce(m_explosionForce, share, v.get_magnitude(), body->get_mass());
    auto* driver = owner->GetComponent<DriverCharacter>();
    if (IsLive(driver))
    {
        // The driver is told the force before the boost: at f = 10 OnBlast gets 10, and the
        // impulse is then 11.5.
        driver->OnBlast(centre, f);
        f *= kReactiveBoost;
    }
    body->AddForce(v.get_normalized() * f, ForceMode::Impulse);
}

void ExplosivePart::ExplodeBody()
{
    if (m_exploded)
        return;
    // Set before the blast does anything, so a call that comes back to Explode while it runs
    // returns at once and neither lowers the count nor pushes a second time.
    m_exploded = true;
    Contraption* vehicle = Deref(m_contraption);
    vehicle->AddActiveCount(m_partType, GetFacingDirection(), -1);
    const Vector3 at = BlastCentre();
    rt::Array<Collider*>* colliders = Physics::OverlapSphere(at, m_explosionRadius);
    for (int32_t i = 0; colliders != nullptr && i < colliders->Length(); ++i)
    {
        Collider* collider = (*colliders)[i];
        // An OnExplosion earlier in the loop can destroy objects that the array still lists, so
        // each entry is checked as its turn comes.
        if (!IsLive(collider))
            continue;
        PushOwnerOf(collider->get_gameObject());
        auto* reactor = collider->get_gameObject()->GetComponent<ExplosionReactor>();
        if (IsLive(reactor))
            reactor->OnExplosion();
    }
    auto* data = rt::As<GameData>(get_GameData());
    GameAudioManager* audio = GameAudioManager::get_Instance();
    if (data != nullptr && IsLive(audio))
        audio->SpawnAudioSourceAt(data->m_explosionSound, at);
    auto* effects = rt::As<EffectManager>(get_EffectManager());
    if (IsLive(effects) && IsLive(rt::As<GameObject>(m_explosionEffect)))
    {
        const Vector3 shown = at - Vector3::get_forward() * kEffectDepth;
        effects->SpawnObject(rt::As<GameObject>(m_explosionEffect), true, shown.x, shown.y, shown.z);
    }
    // Explosions of the vehicle count only while a level is being played.
    if (GameSession::IsInstantiated() && GameSession::get_Instance()->get_IsMode4())
        CountExplosion();
    vehicle->RemovePart(this);
    rt::List<Component*>* joints = vehicle->GetAttachedJoints(this);
    if (joints->get_Count() > 0)
    {
        Component* ownBody = GetCachedComponent();
        for (int32_t i = 0; i < joints->get_Count(); ++i)
        {
            auto* joint = rt::As<Joint>(joints->get_Item(i));
            if (!IsLive(joint))
                continue;
            // Joints on this object or tied to its body go whatever their break force. Of the
            // others in the list only breakable ones go: one with break force 250 is destroyed,
            // one with an infinite break force between two other bodies stays.
            const bool holdsThis = joint->get_gameObject() == get_gameObject() ||
                                   (IsLive(ownBody) && joint->get_connectedBody() == ownBody);
            if (holdsThis || std::isfinite(joint->get_breakForce()))
                Object::Destroy(joint);
        }
        Detach(true);
    }
    StartCoroutine(CreateExplosionRoutine());
    StopListening();
    // Sent last, so listeners find the active count lowered and RemovePart already done.
    EventManager::Send<PartExplodedEvent>(rt::NewObject<PartExplodedEvent>());
}

void ExplosivePart::Update()
{
    BasePart::Update();
    auto* level = rt::As<LevelManager>(get_LevelController());
    if (!IsLive(level))
        return;
    auto* limits = rt::As<LevelCameraLimits>(level->get_CameraLimits());
    if (limits == nullptr)
        return;
    const float x = get_transform()->get_position().x;
    // The level gets a margin of a tenth of its width on both sides. With left 0 and width 40 the
    // event goes out below -4 and above 44, and again on each update spent there, so receivers
    // have to accept repeats.
    if (x > limits->left + 1.1f * limits->width || x < limits->left - 0.1f * limits->width)
        EventManager::Send<ExplosiveLeftLevelEvent>(rt::NewObject<ExplosiveLeftLevelEvent>());
}

void ExplosivePart::SetRotationBody(int32_t rotation)
{
    // Stored first because UpdateVisualMirror reads m_rotation. The turn is applied to the visual
    // and leaves the part's own transform alone.
    m_rotation = rotation;
    Deref(m_visual)->get_transform()->set_localRotation(
        Quaternion::AngleAxis(RotationAngle(rotation), Vector3::get_forward()));
    UpdateVisualMirror();
}

void ExplosivePart::UpdateVisualMirror()
{
    if (m_mirrorVisual)
        SetScaleSigns(Deref(m_visual)->get_transform(), m_rotation == 1, false);
}

rt::IEnumerator* ExplosivePart::CreateExplosionRoutine()
{
    auto* routine = rt::New<ExplosionRoutine>();
    routine->m_part = this;
    return static_cast<rt::IEnumerator*>(static_cast<rt::Object*>(routine));
}

// Yields at most once. State 0 either destroys the part's object and ends, or starts the animation
// and waits; state 1 stops the animation and ends. In state -1, which Dispose also sets, a call
// does nothing and answers false.
bool ExplosionRoutine::MoveNext()
{
    if (m_state == 0)
    {
        auto* animation = m_part->GetComponentInChildren<Animation>();
        if (!BasePart::IsLive(animation))
        {
            m_state = -1;
            TorvoEngine::Object::Destroy(m_part->get_gameObject());
            return false;
        }
        m_animation = animation;
        Component* renderer = m_part->get_CachedRenderer();
        if (BasePart::IsLive(renderer))
            rt::Cast<Renderer>(renderer)->set_enabled(false);
        animation->Play();
        AnimationClip* clip = animation->get_clip();
        m_current = rt::NewObject<WaitForSeconds>(BasePart::IsLive(clip) ? clip->get_length() : 0.0f);
        m_state = 1;
        return true;
    }
    if (m_state == 1)
    {
        m_state = -1;
        m_current = nullptr;
        // Checked again because the animation can be destroyed during the wait. On this path the
        // part's object itself is left in place.
        if (BasePart::IsLive(m_animation))
        {
            auto* animation = rt::Cast<Animation>(m_animation);
            animation->Stop();
            animation->set_enabled(false);
        }
    }
    return false;
}

void ExplosionRoutine::Reset()
{
    part_routine::RefuseReset();
}

void ExplosivePart::RegisterClass(rt::Image* image)
{
    using E = ExplosivePart;
    constexpr uint32_t F = rt::FieldAttr::Public;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    constexpr uint32_t T = rt::TypeAttr::Public | rt::TypeAttr::Serializable;
    const char* ns = game::kGameNamespace;
    // The Body functions are registered as virtual under names without the suffix. Explode goes
    // through rt::Virtual, so a derived class with its own explosion changes what both a break and
    // a state change do.
    rt::ClassBuilder<E, BasePart>(image, ns, "ExplosivePart", T)
        .TORVO_RT_FIELD(E, m_explosionForce, F)
        .TORVO_RT_FIELD(E, m_explosionRadius, F)
        .TORVO_RT_FIELD(E, m_explosionEffect, F)
        .TORVO_RT_FIELD(E, m_visual, F)
        .TORVO_RT_FIELD(E, m_mirrorVisual, F)
        .TORVO_RT_FIELD(E, m_exploded, F)
        .constructor<&E::Ctor>()
        .method<&E::InitializeComponentBody>("InitializeComponent", V)
        .method<&E::OnAssembledBody>("OnAssembled", V)
        .method<&E::SetRotationBody>("SetRotation", V)
        .method<&E::BreakBody>("Break", V)
        .method<&E::OnImpactBody>("OnImpact", V)
        .TORVO_RT_METHOD(E, OnGameStateChanged)
        .method<&E::ExplodeBody>("Explode", V)
        .TORVO_RT_METHOD(E, FindBodyOwner, S)
        .TORVO_RT_METHOD(E, CountColliders, S)
        .TORVO_RT_METHOD(E, PushOwnerOf)
        .TORVO_RT_METHOD(E, CountExplosion, S)
        .TORVO_RT_METHOD(E, ApplyBlast)
        .TORVO_RT_METHOD(E, Update)
        .TORVO_RT_METHOD(E, UpdateVisualMirror)
        .TORVO_RT_METHOD(E, SetScaleSigns, S)
        .TORVO_RT_METHOD(E, CreateExplosionRoutine)
        .TORVO_RT_METHOD(E, OnDestroy);
    part_routine::RegisterClass<ExplosionRoutine>(
        image, "ExplosionRoutine",
        [](auto& b)
        {
            b.TORVO_RT_FIELD(ExplosionRoutine, m_part, rt::FieldAttr::Private)
                .TORVO_RT_FIELD(ExplosionRoutine, m_animation, rt::FieldAttr::Private);
        });
    // Registered along with the part because ExplodeBody looks for this component on the objects
    // it hits.
    rt::ClassBuilder<ExplosionReactor, GameBehaviour>(image, ns, "ExplosionReactor", T)
        .TORVO_RT_FIELD(ExplosionReactor, m_explosions, F)
        .TORVO_RT_METHOD(ExplosionReactor, OnExplosion);
}

void RegisterExplosiveClasses(rt::Image* image)
{
    ExplosivePart::RegisterClass(image);
}
