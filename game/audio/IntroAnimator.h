// The layout intro's animator held by the HUD panel: two animated objects whose named animation
// state gets a time and which play together.
#pragma once

#include "game/core/GameBehaviour.h"

struct IntroAnimator : GameBehaviour
{
    TorvoEngine::GameObject* m_first;
    TorvoEngine::GameObject* m_second;
    // The last state time set, and how often both played.
    rt::String* m_stateName;
    float m_stateTime;
    int32_t m_playCount;

    // Sets the time of the named animation state on both objects' animations (an object without an
    // animation, or an animation without the state, is passed over).
    void SetStateTime(rt::String* stateName, float time);
    // Plays both objects' animations.
    void PlayBoth();
    static void RegisterClass(rt::Image* image);
};
