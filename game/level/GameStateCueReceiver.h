// Two small scene components. GameStateCueReceiver offers the operations that scene cues (animation
// events and other callbacks that call a component's operation by name) use to hold the game state (0),
// give it back (1) and play the completion sound a second later. ReferenceHolder only hands out its two
// scene references.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "game/core/GameBehaviour.h"
#include "platform/runtime/Coroutine.h"

struct GameStateCueReceiver : GameBehaviour
{
    static constexpr const char* kStateZeroLine = "GameStateCueReceiver: state 0";
    static constexpr float kSoundDelay = 1.0f;

    void Ctor() { GameBehaviour::Ctor(); }
    // Logs its line, then sets state 0 on the game-state access when there is one.
    void CueStateZero();
    // Sets state 1 on the game-state access when there is one.
    void CueStateOne();
    // Waits a second of game time, then plays the game data's first completion sound.
    rt::Iterator DelayedSound();

    static void RegisterClass(rt::Image* image);
};

struct ReferenceHolder : TorvoEngine::MonoBehaviour
{
    TorvoEngine::Object* m_first;
    TorvoEngine::Object* m_second;

    void Ctor() { MonoBehaviour::Ctor(); }
    TorvoEngine::Object* get_First() { return m_first; }
    TorvoEngine::Object* get_Second() { return m_second; }

    static void RegisterClass(rt::Image* image);
};
