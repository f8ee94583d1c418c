// The HUD's time left against a timed level's limit: signed seconds and hundredths on a text and its
// shadow, reddish once the limit is passed, refreshed at most every 0.03 s of game time while the vehicle
// runs (state 6). While the bonus countdown runs it ticks the countdown instead. Levels without a limit
// (or with the extra-time mode flag) hide its root.
#pragma once

#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"

namespace TorvoEngine
{
struct TextMesh;
}
struct CountdownBlinker;

struct TimeLeftDisplay : GameBehaviour
{
    TorvoEngine::GameObject* m_countdownSource;
    CountdownBlinker* m_countdown;
    TorvoEngine::GameObject* m_root;
    TorvoEngine::TextMesh* m_shadowText;
    TorvoEngine::TextMesh* m_mainText;
    bool m_isRunning;
    float m_lastRefreshTime;
    bool m_isNegative;

    static constexpr const char* kRootName = "TimeLeft";
    static constexpr const char* kMainTextName = "TimeLeftText";
    static constexpr const char* kShadowTextName = "TimeLeftShadow";
    static constexpr float kRefreshInterval = 0.03f;

    void Awake();
    void Start();
    void Update();
    void OnDestroy();
    void OnGameStateChanged(GameStateChangedEvent event);
    void ShowTime(float seconds);

    static void RegisterClass(rt::Image* image);
};
