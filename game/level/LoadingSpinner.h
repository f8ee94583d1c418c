// Two small start-up components. LoadingSpinner: a persistent indicator, hidden until a load begins, that
// counts the loads the event bus announces (LoadingEvent: 1 and 3 begin, 2 and 4 end) and, while active,
// turns its target about the target's back axis by the speed curve at its phase. Every end clears the
// active flag, even with loads still open. StartEffects: plays its object's animation clip, particle
// system and a sound when the object starts.
#pragma once

#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"

namespace TorvoEngine
{
struct AnimationCurve;
struct Renderer;
} // namespace TorvoEngine

struct LoadingSpinner : GameBehaviour
{
    static constexpr float kDefaultSpeed = 180.0f;

    TorvoEngine::Transform* m_target;
    TorvoEngine::AnimationCurve* m_speedCurve;
    float m_speed;
    bool m_active;
    float m_phase;
    int32_t m_openCount;
    rt::Array<TorvoEngine::Renderer*>* m_renderers;

    void Ctor();
    void Awake();
    void OnDestroy() { Teardown(); }
    void Teardown();
    void OnLoadingEvent(LoadingEvent event);
    void SetRenderersVisible(bool visible);
    void Update() { Spin(); }
    void Spin();
    static void RegisterClass(rt::Image* image);
};

// Starts the analytics at start-up when the build enables them: adds the analytics component (its wake
// starts the usage-analytics session) and logs the start event; the object survives scene loads.
struct AnalyticsBootstrap : GameBehaviour
{
    static constexpr const char* kStartEvent = "game_started";

    void Ctor() { GameBehaviour::Ctor(); }
    void Awake();
    static void RegisterClass(rt::Image* image);
};

// A data asset of seven start-up settings (nothing in the game reads them yet), with its defaults.
struct GameSettingsAsset : TorvoEngine::ScriptableObject
{
    rt::String* m_text1;
    int32_t m_value1;
    bool m_flag1;
    bool m_flag2;
    int32_t m_value2;
    rt::String* m_text2;
    int32_t m_value3;

    void Ctor();
    static void RegisterClass(rt::Image* image);
};

struct StartEffects : GameBehaviour
{
    rt::String* m_clipName;
    TorvoEngine::Object* m_sound; // an AudioClip

    void Ctor();
    void Start();
    static void RegisterClass(rt::Image* image);
};
