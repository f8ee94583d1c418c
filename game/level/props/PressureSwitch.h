// A level trigger pressed by a vehicle part or by an object with the presser tag entering it: pressing
// plays the switch sound, hides the switch's raised visual and sends SwitchPressedEvent with the switch's
// id; when the presser leaves, the switch comes up again after a short delay (sound, visual shown,
// SwitchReleasedEvent). Starting a run and going back to building release it as well.
#pragma once

#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"
#include "platform/runtime/Coroutine.h"

namespace TorvoEngine
{
struct Collider;
}

struct PressureSwitch : GameBehaviour
{
    int32_t m_switchId;
    float m_releaseDelay;
    bool m_latchForParts;
    TorvoEngine::GameObject* m_pressedVisual;
    bool m_pressed;
    int32_t m_lastGameState;

    // The child hidden while pressed when the scene names none, and the tag of objects that press
    // switches besides vehicle parts.
    static constexpr const char* kVisualName = "Raised";
    static constexpr const char* kPresserTag = "SwitchPresser";
    // The delay of a release when the switch's own is not above zero.
    static constexpr float kDefaultReleaseDelay = 0.1f;

    void Ctor() { GameBehaviour::Ctor(); }
    void Awake();
    void OnDestroy();
    void OnTriggerEnter(TorvoEngine::Collider* other);
    void OnTriggerStay(TorvoEngine::Collider* other);
    void OnTriggerExit(TorvoEngine::Collider* other);
    void OnGameStateChanged(GameStateChangedEvent event);
    void Press();
    void Release();
    // Marks the switch up at once, waits the release delay, then releases it unless it was pressed again.
    rt::Iterator ReleaseDelayed(float fallbackDelay);
    bool get_IsPressed() { return m_pressed; }

    static void RegisterClass(rt::Image* image);

private:
    // A sound of the game data as a one-shot on the switch; nothing when the level has no such sound.
    void PlaySound(TorvoEngine::GameObject* sound);
    static bool OnPartLayer(TorvoEngine::Collider* other);
    static bool HasPresserTag(TorvoEngine::Collider* other);
};
