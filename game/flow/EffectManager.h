// Pools of short particle effects: each effect prefab gets a pool of instances that are reused once
// they have finished playing; at most five of one prefab play at once unless a spawn is forced, and
// each pool hands back at most one finished instance per frame. Also the three single-instance effects
// of the game data, made once at wake-up with their renderers off and replayed in place on request, and
// the comparer of floats. A spawn places the instance at a point with a rotation (identity unless the
// caller gives one).
#pragma once

#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "game/core/GameBehaviour.h"
#include "platform/runtime/lib/Collections.h"

struct GameData;
struct EffectManager;

struct EffectPool : rt::Object
{
    TorvoEngine::GameObject* m_parent;
    int32_t m_maxActive;
    TorvoEngine::ParticleSystem* m_prefab;
    rt::Queue<TorvoEngine::ParticleSystem*>* m_active;
    rt::Queue<TorvoEngine::ParticleSystem*>* m_free;

    void Ctor(TorvoEngine::GameObject* parent, TorvoEngine::ParticleSystem* prefab);
    // Moves the oldest playing instance to the free ones once it has finished.
    void Recycle();
    void Spawn(bool force, float x, float y, float z)
    {
        Spawn(force, x, y, z, TorvoEngine::Quaternion{0, 0, 0, 1});
    }
    // A new instance is made with the rotation; a reused one is moved and turned to it.
    void Spawn(bool force, float x, float y, float z, TorvoEngine::Quaternion rotation);
    // The entry of the props' effects: the prefab's particle system through the owner's pool for it
    // (a null prefab raises the null-reference error).
    static void SpawnFromPrefab(EffectManager* owner, TorvoEngine::GameObject* prefab, bool ignoreLimit,
                                float x, float y, float z);
};

struct EffectManager : GameBehaviour
{
    TorvoEngine::GameObject* m_effectA;
    TorvoEngine::GameObject* m_effectB;
    TorvoEngine::GameObject* m_effectC;
    GameData* m_gameData;
    rt::Dictionary<TorvoEngine::ParticleSystem*, EffectPool*>* m_pools;

    void Ctor();
    void Awake();
    void Update();
    void SpawnObject(TorvoEngine::GameObject* prefab, bool force, float x, float y, float z)
    {
        SpawnObject(prefab, force, x, y, z, TorvoEngine::Quaternion{0, 0, 0, 1});
    }
    void SpawnObject(TorvoEngine::GameObject* prefab, bool force, float x, float y, float z,
                     TorvoEngine::Quaternion rotation);
    void Spawn(TorvoEngine::ParticleSystem* prefab, bool force, float x, float y, float z)
    {
        Spawn(prefab, force, x, y, z, TorvoEngine::Quaternion{0, 0, 0, 1});
    }
    void Spawn(TorvoEngine::ParticleSystem* prefab, bool force, float x, float y, float z,
               TorvoEngine::Quaternion rotation);
    EffectPool* GetPool(TorvoEngine::ParticleSystem* prefab);
    // Replays the instance of one of the game data's three single-instance effects at the place, unless
    // it is still showing; any other prefab does nothing.
    void ShowSingleEffect(TorvoEngine::GameObject* prefab, float x, float y, float z, float qx, float qy,
                          float qz, float qw);

    static void RegisterClass(rt::Image* image);
};

struct FloatComparer : rt::Object
{
    int32_t Compare(float a, float b) { return a < b ? -1 : (a > b ? 1 : 0); }
};
