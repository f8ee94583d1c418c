// The results' panel of a level played to the end of its set (no next level of its own): a pack's level
// whose episode has a level after it, unlocked, offers that level (its continue button); otherwise the
// panel says the set is played (its end label). The choice is made when the panel shows and again each
// frame until it leads on: the results store the level's completion, which unlocks the next one, a moment
// after the panel is chosen.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

namespace TorvoEngine
{
struct GameObject;
} // namespace TorvoEngine

struct PackEndPanel : TorvoEngine::MonoBehaviour
{
    TorvoEngine::GameObject* m_continueButton;
    TorvoEngine::GameObject* m_endLabel;
    bool m_leadsOn;

    void Ctor();
    void OnEnable() { Refresh(); }
    void Update()
    {
        if (!m_leadsOn)
            Refresh();
    }
    // Shows the continue button when the session has a level to lead on to, else the end label.
    void Refresh();
    // The continue button's action: the episode's next level.
    void Continue();

    static void RegisterClass(rt::Image* image);
};
