// The bonus-time countdown of timed levels: a header bar slides into place over a short intro while the
// time text grows in; then, ticked by the level's time display while the level's countdown runs, it
// counts the bonus seconds down as seconds and hundredths, turning reddish when they are used up. A
// return to building (state 1) arms it again, and the next run (state 6) counts the full bonus anew.
#pragma once

#include "engine/scripting/api/math/Vector3.h"
#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"

namespace TorvoEngine
{
struct TextMesh;
}

struct CountdownBlinker : GameBehaviour
{
    TorvoEngine::GameObject* m_text;
    TorvoEngine::GameObject* m_shadowText;
    TorvoEngine::GameObject* m_header;
    TorvoEngine::TextMesh* m_textMesh;
    TorvoEngine::TextMesh* m_shadowMesh;
    float m_fullTime;
    float m_timeLeft;
    bool m_restartPending;
    bool m_running;
    bool m_initialized;
    bool m_armed;
    bool m_introRunning;
    float m_headerStartY;
    float m_headerEndY;
    float m_headerStartHeight;
    float m_headerEndHeight;
    TorvoEngine::Vector3 m_textScale;
    float m_introDuration;
    float m_introElapsed;

    void Ctor();
    void Awake();
    void OnDestroy();
    void Start();
    void Update();
    bool get_IsBlinking();
    bool get_IsCounting() { return get_IsBlinking(); }
    // Sets up the intro and the count once; shows the widget when `activate`.
    void Show(bool activate);
    // One step of the count, while the level's countdown may move.
    void UpdateBlink();
    void set_FullTime(float seconds) { m_fullTime = seconds; }
    void ShowTime(float seconds);
    void OnGameStateChanged(GameStateChangedEvent event);

    static void RegisterClass(rt::Image* image);

private:
    void SetUpIntro();
    void SetTextColour(float r, float g, float b);
};
