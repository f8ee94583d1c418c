/*
 * Shows effects along two separate routes. Spawn calls go through GetPool to the pool of that
 * prefab, which replays a finished instance or clones a new one, and Update lets the pools take
 * finished instances back. ShowSingleEffect instead moves and replays one of the instances Awake
 * made. A pooled instance sits in one queue at a time, active or free, and the pools work even
 * when Awake found no game data.
 */
#include "game/flow/EffectManager.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/GameConstants.h"
#include "game/flow/GameSession.h"
#include "game/liveops/EffectSprite.h"
#include "game/ui/GameData.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
namespace TE = TorvoEngine;
constexpr int32_t kMaxActiveEffects = 5;

// An instance of a single-instance effect prefab with its renderer off, or null without a prefab.
TE::GameObject* MakeSingleEffect(TE::GameObject* prefab)
{
    if (TE::Object::RtIsNull(prefab))
        return nullptr;
    auto* effect = rt::As<TE::GameObject>(TE::Object::Instantiate(prefab));
    if (TE::Object::RtIsNull(effect))
        return nullptr;
    // ShowSingleEffect reads an enabled renderer as still showing, so an instance that started
    // with its renderer on would be refused its first replay.
    if (TE::Renderer* renderer = effect->GetComponent<TE::Renderer>(); !TE::Object::RtIsNull(renderer))
        renderer->set_enabled(false);
    return effect;
}
} // namespace

void EffectPool::Ctor(TE::GameObject* parent, TE::ParticleSystem* prefab)
{
    m_parent = parent;
    m_maxActive = kMaxActiveEffects;
    m_prefab = prefab;
    m_active = rt::NewObject<rt::Queue<TE::ParticleSystem*>>();
    m_free = rt::NewObject<rt::Queue<TE::ParticleSystem*>>();
}

void EffectPool::Recycle()
{
    if (m_active->get_Count() == 0)
        return;
    // Only the head of the queue is looked at: a finished instance behind one still playing waits
    // its turn. A null head is dropped and so stops counting towards the limit.
    TE::ParticleSystem* oldest = m_active->Peek();
    if (!TE::Object::RtIsNull(oldest) && oldest->get_isPlaying())
        return;
    m_active->Dequeue();
    if (!TE::Object::RtIsNull(oldest))
        m_free->Enqueue(oldest);
}

void EffectPool::Spawn(bool force, float x, float y, float z, TE::Quaternion rotation)
{
    rt::Frame frame;
    const TE::Vector3 position{x, y, z};
    if (m_free->get_Count() == 0)
    {
        // The limit guards only the making of clones. If forced spawns led to 7 active and two of
        // them were recycled, the next spawn reuses a free one and brings 5 active back to 6
        // without force.
        if (m_active->get_Count() >= m_maxActive && !force)
            return;
        auto* clone = rt::As<TE::GameObject>(
            TE::Object::Instantiate(TE::Deref(m_prefab)->get_gameObject(), position, rotation));
        TE::ParticleSystem* system = TE::Deref(clone)->GetComponent<TE::ParticleSystem>();
        clone->get_transform()->set_parent(TE::Deref(m_parent)->get_transform());
        m_active->Enqueue(system);
        return;
    }
    TE::ParticleSystem* system = m_free->Dequeue();
    TE::Transform* transform = system->get_transform();
    transform->set_position(position);
    transform->set_rotation(rotation);
    // Rewound before Play so that a reused effect starts from its beginning.
    system->set_time(0.0f);
    system->Play();
    m_active->Enqueue(system);
}

void EffectManager::Ctor()
{
    GameBehaviour::Ctor();
    m_pools = rt::NewObject<rt::Dictionary<TE::ParticleSystem*, EffectPool*>>();
}

void EffectManager::Awake()
{
    rt::Frame frame;
    // Without a session or its data the three instances stay null and ShowSingleEffect returns at
    // once.
    if (GameSession* session = GameSession::get_Instance())
        m_gameData = session->get_GameData();
    if (m_gameData == nullptr)
        return;
    // A goes with effect 2 and B with effect 1; ShowSingleEffect tests the prefabs in the same
    // pairing, so change both together.
    m_effectA = MakeSingleEffect(m_gameData->m_singleEffect2);
    m_effectB = MakeSingleEffect(m_gameData->m_singleEffect1);
    m_effectC = MakeSingleEffect(m_gameData->m_singleEffect3);
}

void EffectManager::ShowSingleEffect(TE::GameObject* prefab, float x, float y, float z, float qx, float qy,
                                     float qz, float qw)
{
    rt::Frame frame;
    if (m_gameData == nullptr)
        return;
    TE::GameObject* effect = nullptr;
    if (TE::Object::op_Equality(prefab, m_gameData->m_singleEffect2))
        effect = m_effectA;
    else if (TE::Object::op_Equality(prefab, m_gameData->m_singleEffect1))
        effect = m_effectB;
    else if (TE::Object::op_Equality(prefab, m_gameData->m_singleEffect3))
        effect = m_effectC;
    // Covers a prefab that is none of the three as well as an instance that Awake could not make.
    if (TE::Object::RtIsNull(effect))
        return;
    TE::Renderer* renderer = effect->GetComponent<TE::Renderer>();
    // A showing effect is left where it is. Without a renderer there is nothing to test, and each
    // request replays it.
    if (!TE::Object::RtIsNull(renderer) && renderer->get_enabled())
        return;
    TE::Transform* transform = effect->get_transform();
    transform->set_position(TE::Vector3{x, y, z});
    transform->set_rotation(TE::Quaternion{qx, qy, qz, qw});
    if (EffectSprite* sprite = effect->GetComponent<EffectSprite>(); !TE::Object::RtIsNull(sprite))
        sprite->Play();
}

void EffectManager::Update()
{
    // Recycle touches only the pool's queues; a GetPool call in this loop could add an entry to
    // the dictionary being walked.
    for (auto kv : *m_pools)
        kv.Value->Recycle();
}

void EffectManager::SpawnObject(TE::GameObject* prefab, bool force, float x, float y, float z,
                                TE::Quaternion rotation)
{
    // The particle system is the pool key, so spawning by object and spawning by particle system
    // share one pool and one limit. A prefab without that component raises the null-reference
    // error in GetPool.
    Spawn(TE::Deref(prefab)->GetComponent<TE::ParticleSystem>(), force, x, y, z, rotation);
}

void EffectPool::SpawnFromPrefab(EffectManager* owner, TE::GameObject* prefab, bool ignoreLimit, float x, float y,
                                 float z)
{
    TE::ParticleSystem* system = TE::Deref(prefab)->GetComponent<TE::ParticleSystem>();
    TE::Deref(owner)->Spawn(system, ignoreLimit, x, y, z);
}

void EffectManager::Spawn(TE::ParticleSystem* prefab, bool force, float x, float y, float z,
                          TE::Quaternion rotation)
{
    GetPool(prefab)->Spawn(force, x, y, z, rotation);
}

EffectPool* EffectManager::GetPool(TE::ParticleSystem* prefab)
{
    EffectPool* pool = nullptr;
    if (m_pools->TryGetValue(TE::Deref(prefab), &pool))
        return pool;
    // Made on first use and kept: nothing here removes a pool. Clones end up under the manager's
    // object, which is passed as the parent.
    pool = rt::NewObject<EffectPool>(get_gameObject(), prefab);
    m_pools->Add(prefab, pool);
    return pool;
}

void EffectManager::RegisterClass(rt::Image* image)
{
    constexpr uint32_t P = rt::FieldAttr::Private;
    {
        using E = EffectPool;
        rt::ClassBuilder<E>(image, game::kGameNamespace, "EffectPool", rt::TypeAttr::Public)
            .TORVO_RT_FIELD(E, m_parent, P)
            .TORVO_RT_FIELD(E, m_maxActive, P)
            .TORVO_RT_FIELD(E, m_prefab, P)
            .TORVO_RT_FIELD(E, m_active, P)
            .TORVO_RT_FIELD(E, m_free, P)
            .constructor<&E::Ctor>()
            .TORVO_RT_METHOD(E, Recycle)
            .TORVO_RT_METHOD(E, SpawnFromPrefab, rt::MethodAttr::Public | rt::MethodAttr::Static)
            .TORVO_RT_OVERLOAD(E, Spawn, (void (E::*)(bool, float, float, float)))
            .TORVO_RT_OVERLOAD(E, Spawn, (void (E::*)(bool, float, float, float, TE::Quaternion)));
    }
    {
        using M = EffectManager;
        // Both SpawnObject overloads are registered under the name Spawn, next to the two that
        // take a particle system, so that name stands for four methods told apart by their
        // argument types.
        rt::ClassBuilder<M, GameBehaviour>(image, game::kGameNamespace, game::kEffectManagerClass,
                                           rt::TypeAttr::Public)
            .TORVO_RT_FIELD(M, m_effectA, P)
            .TORVO_RT_FIELD(M, m_effectB, P)
            .TORVO_RT_FIELD(M, m_effectC, P)
            .TORVO_RT_FIELD(M, m_gameData, P)
            .TORVO_RT_FIELD(M, m_pools, P)
            .constructor<&M::Ctor>()
            .TORVO_RT_METHOD(M, Awake)
            .TORVO_RT_METHOD(M, Update)
            .method<static_cast<void (M::*)(TE::GameObject*, bool, float, float, float)>(&M::SpawnObject)>(
                "Spawn")
            .method<static_cast<void (M::*)(TE::GameObject*, bool, float, float, float, TE::Quaternion)>(
                &M::SpawnObject)>("Spawn")
            .TORVO_RT_OVERLOAD(M, Spawn, (void (M::*)(TE::ParticleSystem*, bool, float, float, float)))
            .TORVO_RT_OVERLOAD(M, Spawn,
                (void (M::*)(TE::ParticleSystem*, bool, float, float, float, TE::Quaternion)))
            .TORVO_RT_METHOD(M, GetPool)
            .TORVO_RT_METHOD(M, ShowSingleEffect);
    }
    // Compare returns 0 if either float is NaN, because both of its tests are then false.
    rt::ClassBuilder<FloatComparer>(image, game::kGameNamespace, "FloatComparer", rt::TypeAttr::Public)
        .TORVO_RT_METHOD(FloatComparer, Compare);
}
