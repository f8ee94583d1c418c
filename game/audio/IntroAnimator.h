// The layout intro's animator held by the HUD panel: two animated objects whose named animation
// state gets a time and which play together.
#pragma once

#include "game/core/GameBehaviour.h"

struct IntroAnimator : GameBehaviour
{
    TorvoEngine::GameObject* m_first;
    TorvoEngine::GameObject* m_second;
    rt::String* m_stateName;
    float m_stateTime;
    int32_t m_playCount;

    // Sets the time of the named animation state on both objects.
    void SetStateTime(rt::String* stateName, float time)
    {
        m_stateName = stateName;
        m_stateTime = time;
    }
    // Plays both animations.
    void PlayBoth() { ++m_playCount; }
    static void RegisterClass(rt::Image* image);
};
