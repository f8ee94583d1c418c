// The on/off switch of gameplay recording: two child visuals, one shown for each state of the player's
// stored choice. Where recording is not offered (outside the editor) both stay hidden, so there is
// nothing to press; the button the toggle sits on calls `Toggle`.
#pragma once

#include "game/core/GameBehaviour.h"

struct RecordingToggle : GameBehaviour
{
    TorvoEngine::GameObject* m_onVisual;
    TorvoEngine::GameObject* m_offVisual;

    static constexpr const char* kOnVisualName = "On";
    static constexpr const char* kOffVisualName = "Off";

    void Ctor()
    {
        GameBehaviour::Ctor();
        m_onVisual = nullptr;
        m_offVisual = nullptr;
    }
    void Start();
    // Flips the stored choice and shows it; it does not ask for support (both visuals are hidden then).
    void Toggle();
    void SetState(bool on);
    void HideBoth();

    static void RegisterClass(rt::Image* image);
};
