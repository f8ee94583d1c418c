// The game clock: pauses and resumes the game by switching the engine's time scale between 0 and 1
// (announcing each call with PauseChangedEvent), lets an outside message pause it for a while without
// losing the player's own pause, and measures the real time between frames and between fixed steps.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

struct GameTime : TorvoEngine::MonoBehaviour
{
    static inline GameTime* s_instance = nullptr;
    static inline float s_frameRealDelta = 0.0f;
    static inline float s_frameRealTime = 0.0f;
    static inline float s_fixedRealTime = 0.0f;
    static inline float s_fixedRealDelta = 0.0f;
    static inline bool s_inFixedStep = false;
    static inline bool s_isPaused = false;
    static inline bool s_pausedBeforeMessage = false;
    static inline bool s_pausedByMessage = false;

    static bool get_IsPaused() { return s_isPaused; }
    static void SetPaused(bool paused);
    // The delta of the last measurement: the fixed step's inside a fixed step, else the frame's.
    static float get_RealDeltaTime() { return s_inFixedStep ? s_fixedRealDelta : s_frameRealDelta; }
    static float get_DeltaTime();
    // The game's step setting, one of two: the engine's configured fixed step, or the second step while
    // `s_useSecondStep` is set.
    static inline bool s_useSecondStep = false;
    static inline float s_secondStep = 1.0f / 30.0f;
    static float get_TimeScaleSetting();
    // An outside pause (the pause text) or its end (the resume text); other texts are ignored.
    void HandlePauseMessage(rt::String* message);

    void Awake();
    void Update();
    void FixedUpdate();

    static void RegisterClass(rt::Image* image);
};
