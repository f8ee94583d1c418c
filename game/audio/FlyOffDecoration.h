// A decoration of a vehicle part that belongs to one episode and flies off when the running vehicle
// moves fast: it leaves the part keeping its orientation, plays its own animation and is gone 1.2 s
// later. FlyOffDecoration samples the speed every frame; FlyOffDecorationPolled every 0.1 s. Both pick a
// random decoration prefab when the part carries none of its own.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Vector3.h"
#include "platform/runtime/Coroutine.h"

struct GameAction;

namespace flyoff
{
// The pivot child inside a decoration, and the episode whose parts carry the decorations.
inline constexpr const char* kPivotChild = "Pivot";
inline constexpr const char* kEpisodeKey = "episode_winter";
inline constexpr const char* kPolledEpisodeKey = "episode_winter";
// Seconds from the detach to the decoration's end; the polled variant's sampling interval.
inline constexpr float kLifetime = 1.2f;
inline constexpr float kPollInterval = 0.1f;
} // namespace flyoff

struct FlyOffDecoration : TorvoEngine::MonoBehaviour
{
    float m_speedThreshold;
    rt::Array<TorvoEngine::GameObject*>* m_prefabs;
    // 0 waiting for the run, 1 tracking, 2 detaching; m_hasRunState clear once detached.
    bool m_hasRunState;
    int32_t m_runState;
    TorvoEngine::Vector3 m_lastPosition;
    float m_lastTime;
    TorvoEngine::Transform* m_transform;
    TorvoEngine::GameObject* m_decoration;

    void Ctor();
    void Start();
    void Update();
    // Every renderer under the decoration, inactive ones included; nothing without a decoration.
    void SetVisible(bool visible);
    static rt::Iterator CallAfter(GameAction* action, float seconds);
    void SelfDestruct();

    static void RegisterClass(rt::Image* image);
};

struct FlyOffDecorationPolled : TorvoEngine::MonoBehaviour
{
    rt::Array<TorvoEngine::GameObject*>* m_prefabs;
    float m_speedThreshold;
    TorvoEngine::GameObject* m_decoration;

    void Ctor();
    void Start();
    rt::Iterator Track();

    static void RegisterClass(rt::Image* image);
};

void RegisterFlyOffClasses(rt::Image* image);
