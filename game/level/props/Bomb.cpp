/*
 * Runs a bomb from launch to removal as a chain of coroutines. Start pushes the body off and
 * begins Fuse, which waits in frame time and then calls Explode; that applies the blast and hands
 * over to EndAnimation, which ends by destroying the object. Explode can also be called from
 * outside before the fuse ends, and m_hasExploded makes the later of the two calls harmless. The
 * signal listener lives from Start to OnDestroy, and a removal signal cuts the chain at whatever
 * stage it has reached, without a blast.
 */
#include "game/level/props/Bomb.h"

#include "engine/scripting/api/animation/AnimationCurve.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Physics.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/audio/AudioManager.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/flow/EffectManager.h"
#include "game/level/PropController.h"
#include "game/ui/GameData.h"
#include "game/vehicle/parts/ExplosivePart.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

void Bomb::Start()
{
    m_hasExploded = false;
    m_renderer = get_gameObject()->GetComponentInChildren<Renderer>();
    EventManager::AddListener<GameSignal>(EventManager::Handler<GameSignal, &Bomb::OnSignal>(this));
    // The direction comes from the parent, so the bomb must already sit under its launcher when
    // Start runs.
    m_launchDirection =
        Deref(get_transform()->get_parent())->TransformDirection(Vector3::get_right()).get_normalized();
    auto* body = rt::As<Rigidbody>(GetCachedComponent());
    if (!Object::op_Implicit(body))
    {
        // Without a body there is nothing to launch: the object goes before a fuse is started, so
        // it never explodes.
        Object::Destroy(get_gameObject());
        return;
    }
    body->AddForceAtPosition(m_launchDirection * m_launchImpulse, Vector3{0.0f, 0.0f, 0.0f},
                             ForceMode::Impulse);
    StartCoroutine(Fuse());
}

// Builds the handler again from the same method and object as Start did, so that it matches the
// one to remove.
void Bomb::OnDestroy()
{
    EventManager::RemoveListener<GameSignal>(EventManager::Handler<GameSignal, &Bomb::OnSignal>(this));
}

void Bomb::OnSignal(GameSignal signal)
{
    // Takes effect inside this call, so nothing may use the bomb after it. m_exploded is not
    // invoked.
    if (signal.kind == kRemoveSignal)
        Object::DestroyImmediate(get_gameObject());
}

void Bomb::add_Exploded(GameAction* handler)
{
    rt::EventAdd(m_exploded, handler);
}

void Bomb::remove_Exploded(GameAction* handler)
{
    rt::EventRemove(m_exploded, handler);
}

rt::Iterator Bomb::Fuse()
{
    // The frame's time is added before each wait. With m_fuseTime 0.25 and frames of 0.1, elapsed
    // goes 0.1, 0.2, 0.3, and the blast follows the third wait; a time of zero or less explodes
    // with no wait.
    float elapsed = 0.0f;
    while (elapsed < m_fuseTime)
    {
        elapsed += Time::get_deltaTime();
        co_yield nullptr;
    }
    Explode();
}

namespace
{
// Where the physics world has the object: its body's pose, which the fixed steps alone move (its
// transform, read between two steps, shows the pose drawn for the frame), else its transform.
Vector3 PhysicsPosition(GameObject* object)
{
    auto* body = object->GetComponent<Rigidbody>();
    return Object::op_Implicit(body) ? body->get_position() : object->get_transform()->get_position();
}
} // namespace

// The root must have a Rigidbody. The impulse points from the bomb to the root, with its size
// worked out by BlastForce from share, distance and mass.
void Bomb::PushBody(GameObject* root, float share)
{
    const Vector3 d = PhysicsPosition(root) - PhysicsPosition(get_gameObject());
    auto* body = Deref(root->GetComponent<Rigidbody>());
    const float f = ExplosivePart::BlastForce(m_explosionForce, share, d.get_magnitude(), body->get_mass());
    body->AddForce(d.get_normalized() * f, ForceMode::Impulse);
}

void Bomb::Explode()
{
    if (m_hasExploded)
        return;
    // Set before any outside code runs, so a reactor or listener that calls Explode again returns
    // at the check above.
    m_hasExploded = true;
    // The fuse burns in frame time, so the blast comes between two fixed steps: it is measured on the
    // bodies' own poses, the same whatever part of a step the frame falls in.
    const Vector3 at = PhysicsPosition(get_gameObject());
    rt::Array<Collider*>* colliders = Physics::OverlapSphere(at, m_explosionRadius);
    for (int32_t i = 0; colliders != nullptr && i < colliders->Length(); ++i)
    {
        Collider* collider = (*colliders)[i];
        // Reactors run inside this loop, so a collider found by the query may be gone by its turn.
        if (!Object::op_Implicit(collider))
            continue;
        // A body is pushed once for each of its colliders found. If CountColliders gives 4, each
        // push has a share of 0.25, so a body made of many colliders isn't thrown harder for that.
        if (GameObject* root = ExplosivePart::FindBodyOwner(collider->get_gameObject()); root != nullptr)
            PushBody(root, 1.0f / static_cast<float>(ExplosivePart::CountColliders(root, 0)));
        if (auto* reactor = collider->get_gameObject()->GetComponent<ExplosionReactor>();
            Object::op_Implicit(reactor))
            reactor->OnExplosion();
    }
    auto* effects = rt::As<EffectManager>(get_EffectManager());
    if (Object::op_Implicit(effects) && Object::op_Implicit(m_explosionEffect))
    {
        // Only the picture is moved: a blast at (3, 4, 0) shows its effect at (3, 4, -12), while
        // the sound below stays at the blast itself.
        const Vector3 shown = at - Vector3::get_forward() * kEffectDepth;
        effects->SpawnObject(m_explosionEffect, true, shown.x, shown.y, shown.z);
    }
    auto* data = rt::As<GameData>(get_GameData());
    if (GameAudioManager* audio = GameAudioManager::get_Instance();
        data != nullptr && Object::op_Implicit(audio))
        audio->SpawnAudioSourceAt(data->m_explosionSound, at);
    StartCoroutine(EndAnimation());
    if (m_exploded != nullptr)
        m_exploded->Invoke();
}

void Bomb::HideSelf()
{
    get_gameObject()->SetActive(false);
}

rt::Iterator Bomb::EndAnimation()
{
    // The prop's animation sets how long the object stays; without a prop it goes at once.
    auto* prop = get_gameObject()->GetComponentInChildren<PropController>();
    if (!Object::op_Implicit(prop))
    {
        Object::Destroy(get_gameObject());
        co_return;
    }
    if (Object::op_Implicit(m_renderer))
        m_renderer->set_enabled(false);
    // The bomb's object goes out of sight once its prop has shrunk away.
    rt::EventAdd(prop->m_onDeactivated, rt::NewDelegate<GameAction, &Bomb::HideSelf>(this));
    prop->SetActiveState(true);
    rt::Array<Keyframe>* keys = prop->get_GrowCurve()->get_keys();
    // Waits until the grow curve's last key: keys at 0, 0.2 and 0.5 give 0.5 seconds. The curve
    // must have at least one key.
    co_yield rt::NewObject<WaitForSeconds>((*keys)[Deref(keys)->Length() - 1].time);
    prop->SetActiveState(false);
    Object::Destroy(get_gameObject());
}

// The fields marked Public are settings that this class reads and never writes; the Private ones
// hold its running state.
void Bomb::RegisterClass(rt::Image* image)
{
    using B = Bomb;
    constexpr uint32_t F = rt::FieldAttr::Public;
    rt::ClassBuilder<B, GameBehaviour>(image, game::kGameNamespace, "Bomb",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(B, m_explosionForce, F)
        .TORVO_RT_FIELD(B, m_explosionRadius, F)
        .TORVO_RT_FIELD(B, m_launchImpulse, F)
        .TORVO_RT_FIELD(B, m_fuseTime, F)
        .TORVO_RT_FIELD(B, m_explosionEffect, F)
        .TORVO_RT_FIELD(B, m_exploded, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(B, m_hasExploded, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(B, m_renderer, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(B, m_launchDirection, rt::FieldAttr::Private)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, Start)
        .TORVO_RT_METHOD(B, OnDestroy)
        .TORVO_RT_METHOD(B, OnSignal)
        .TORVO_RT_METHOD(B, add_Exploded)
        .TORVO_RT_METHOD(B, remove_Exploded)
        .TORVO_RT_METHOD(B, Explode)
        .TORVO_RT_METHOD(B, PushBody)
        .TORVO_RT_METHOD(B, Fuse)
        .TORVO_RT_METHOD(B, EndAnimation)
        .TORVO_RT_METHOD(B, HideSelf);
}
