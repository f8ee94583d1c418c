// The full-screen calendar of the daily login reward: shown by the control that opens it and by the
// daily reward manager when a day unlocks, hidden by its close button and Escape (never while a reward
// waits to be claimed).
#pragma once

#include <cstdint>

#include "engine/scripting/api/core/Behaviour.h"

namespace TorvoEngine
{
struct Component;
}

struct DailyRewardScreen : TorvoEngine::MonoBehaviour
{
    TorvoEngine::Component* m_openerObject;
    bool m_rewardReady;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Show();
    void Close();
    void OnKeyPressed(int32_t key);

    static void RegisterClass(rt::Image* image);
};
