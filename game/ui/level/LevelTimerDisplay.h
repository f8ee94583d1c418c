// The HUD's level timer of timed levels: while the vehicle runs, the run's elapsed time (minutes, seconds
// and hundredths) on a text and its shadow, and beside it the next target time still within reach (the
// best tier first), coloured by its tier; once every target is missed the target text empties and its
// marker hides. Hidden in levels that are not timed.
#pragma once

#include "engine/scripting/api/math/Color.h"
#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct TextMesh;
}

struct LevelTimerDisplay : GameBehaviour
{
    static constexpr int32_t kTierCount = 3;
    static constexpr const char* kTimerRootName = "Timer";
    static constexpr const char* kTimerTextName = "TimerText";
    static constexpr const char* kTimerShadowName = "TimerShadow";
    static constexpr const char* kTargetRootName = "Target";
    static constexpr const char* kTargetTextName = "TargetText";
    static constexpr const char* kTargetShadowName = "TargetShadow";
    static constexpr const char* kTargetMarkerName = "TargetMarker";
    // The longest target the text shows.
    static constexpr float kLongestTarget = 3599.99f;

    rt::Array<TorvoEngine::Color>* m_tierColors;
    TorvoEngine::GameObject* m_timerRoot;
    TorvoEngine::TextMesh* m_timerText;
    TorvoEngine::TextMesh* m_timerShadowText;
    TorvoEngine::GameObject* m_targetRoot;
    TorvoEngine::TextMesh* m_targetText;
    TorvoEngine::TextMesh* m_targetShadowText;
    bool m_running;
    rt::List<float>* m_timeLimits;
    float m_shownTarget;
    TorvoEngine::GameObject* m_targetMarker;

    void Ctor();
    void Awake();
    void Start();
    void OnDestroy();
    void Update();
    void OnGameStateChanged(GameStateChangedEvent event);
    void RefreshTime();
    void RefreshTarget();
    static rt::String* FormatTime(float seconds);

    static void RegisterClass(rt::Image* image);
};
