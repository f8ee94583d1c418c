/*
 * Runs the one-time explosion of a level object and its removal. Start hooks the base's state
 * handler to the game state event. ExplodeBody works through the blast in order: bodies and
 * reactors, sound, effects, the count, and last the EndAnimation coroutine. That coroutine
 * switches the child prop on and off again, and the prop's deactivation event calls RemoveSelf.
 * The base's m_exploded guards both Start and ExplodeBody.
 */
#include "game/level/props/ExplosiveLevelProp.h"

#include "engine/scripting/api/animation/AnimationCurve.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Physics.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/audio/AudioManager.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/flow/EffectManager.h"
#include "game/flow/GameSession.h"
#include "game/level/PropController.h"
#include "game/ui/GameData.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

void ExplosiveLevelProp::Start()
{
    if (m_exploded)
        return;
    EventManager::AddListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &ExplosivePart::OnGameStateChanged>(this));
}

void ExplosiveLevelProp::ExplodeBody()
{
    if (m_exploded)
        return;
    // Set before anything is pushed or told, so a reactor that sets this prop off again during the
    // loop returns at once and cannot start a second blast.
    m_exploded = true;
    const Vector3 at = BlastCentre();
    rt::Array<Collider*>* colliders = Physics::OverlapSphere(at, m_explosionRadius);
    for (int32_t i = 0; colliders != nullptr && i < colliders->Length(); ++i)
    {
        Collider* collider = (*colliders)[i];
        // Checked on each pass, because a reactor told earlier in the loop may have destroyed an
        // object found by the sphere.
        if (!IsLive(collider))
            continue;
        PushOwnerOf(collider->get_gameObject());
        // Looked up on the collider's own object only, so a reactor on a parent is not told
        // through this collider.
        if (auto* reactor = collider->get_gameObject()->GetComponent<ExplosionReactor>(); IsLive(reactor))
            reactor->OnExplosion();
    }
    auto* data = rt::As<GameData>(get_GameData());
    if (GameAudioManager* audio = GameAudioManager::get_Instance(); data != nullptr && IsLive(audio))
        audio->SpawnAudioSourceAt(data->m_explosionSound, at);
    // A level without its effect pool has no effects to show.
    if (auto* effects = rt::As<EffectManager>(get_EffectManager()); IsLive(effects))
    {
        // A prop without an effect of its own shows none (the pool's spawn takes a live prefab).
        const Vector3 main = at - Vector3::get_forward() * kMainEffectDepth;
        if (auto* effect = rt::As<GameObject>(m_explosionEffect); IsLive(effect))
            effects->SpawnObject(effect, true, main.x, main.y, main.z);
        if (IsLive(m_secondEffect))
        {
            // With forward as +z, a blast at z 0 puts the main effect at z -5 and this one at z
            // -4, behind it for the viewer.
            const Vector3 second = at - Vector3::get_forward() * kSecondEffectDepth;
            effects->SpawnObject(m_secondEffect, true, second.x, second.y, second.z);
        }
    }
    // Counted with the vehicle's explosives, while a level is being played.
    if (GameSession::IsInstantiated() && GameSession::get_Instance()->get_IsMode4())
        CountExplosion();
    StartCoroutine(EndAnimation());
}

void ExplosiveLevelProp::RemoveSelf()
{
    Object::Destroy(get_gameObject());
}

rt::Iterator ExplosiveLevelProp::EndAnimation()
{
    auto* prop = get_gameObject()->GetComponentInChildren<PropController>();
    // Ends before the renderer is touched, so an object without the prop stays visible, with
    // m_exploded still set.
    if (!IsLive(prop))
        co_return;
    if (auto* renderer = get_transform()->GetComponentInChildren<Renderer>(); IsLive(renderer))
        renderer->set_enabled(false);
    // Hooked up before the prop is switched, so its deactivation cannot pass unnoticed and leave
    // the object in the level.
    rt::EventAdd(prop->m_onDeactivated, rt::NewDelegate<GameAction, &ExplosiveLevelProp::RemoveSelf>(this));
    prop->SetActiveState(true);
    rt::Array<Keyframe>* keys = prop->get_GrowCurve()->get_keys();
    // Waits until the grow curve's last key: with keys at 0, 0.3 and 0.8 the prop is switched off
    // after 0.8 seconds. The object outlasts this coroutine until the prop reports that it is off.
    co_yield rt::NewObject<WaitForSeconds>((*keys)[Deref(keys)->Length() - 1].time);
    prop->SetActiveState(false);
}

void ExplosiveLevelProp::RegisterClass(rt::Image* image)
{
    using E = ExplosiveLevelProp;
    // ExplodeBody alone is registered as virtual and under another name, Explode, so a lookup by
    // name must use that one.
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<E, ExplosivePart>(image, game::kGameNamespace, "ExplosiveLevelProp",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(E, m_secondEffect, rt::FieldAttr::Public)
        .constructor<&E::Ctor>()
        .TORVO_RT_METHOD(E, Start)
        .method<&E::ExplodeBody>("Explode", V)
        .TORVO_RT_METHOD(E, EndAnimation)
        .TORVO_RT_METHOD(E, RemoveSelf);
}
