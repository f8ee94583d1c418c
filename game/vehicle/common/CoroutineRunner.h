// The run's one runner of small timed routines, made on first use and kept across scene loads: a call
// after a delay (game or real time), a call after a number of frames, a progress countdown and a timed
// move of a transform. Each routine is also a plain factory, so a caller can start it on a behaviour of
// its own (it then stops with that behaviour's object).
#pragma once

#include "engine/scripting/api/core/Transform.h"
#include "game/core/Singleton.h"
#include "platform/runtime/Corlib.h"

struct GameAction;
struct ProgressFloatCallback;

struct CoroutineRunner : Singleton<CoroutineRunner>
{
    // The name of the game object made for the runner when the scene has none.
    static constexpr const char* kObjectName = "CoroutineRunner";

    void Ctor() { Singleton<CoroutineRunner>::Ctor(); }
    // The remembered runner, else the scene's first, else a new one on a game object of its own.
    static CoroutineRunner* get_Instance();
    void Awake() { SetAsPersistentInstance(); }

    // Starts DelayedCall on the runner: it lives as long as the runner.
    TorvoEngine::Coroutine* StartDelayedCall(GameAction* action, bool realTime, float delay);
    // Starts MoveTransform of the world position on the runner: it lives as long as the runner.
    TorvoEngine::Coroutine* MoveTo(TorvoEngine::Transform* transform, TorvoEngine::Vector3 target,
                                   float seconds);

    // Calls `action` (when set) once `delay` seconds have run out, counted in the game's real frame time
    // when `realTime` is set, else in frame time; a delay of 0 or less calls at once.
    static rt::IEnumerator* DelayedCall(GameAction* action, bool realTime, float delay);
    // Calls `action` (when set) after `frames` frames; 0 calls at once.
    static rt::IEnumerator* DelayFrames(GameAction* action, int32_t frames);
    // Counts `duration` down from the next frame on, giving `progress` the part left (0 on the last
    // step); with no callback it ends after its first decrement.
    static rt::IEnumerator* Countdown(bool unscaled, ProgressFloatCallback* progress, float duration);
    // Moves `transform` (its local or world position) from where it is to `target` over `duration`
    // seconds of frame time, writing the target exactly at the end; a null transform is a null reference.
    static rt::IEnumerator* MoveTransform(TorvoEngine::Transform* transform, bool local,
                                          TorvoEngine::Vector3 target, float duration);

    static void RegisterClass(rt::Image* image);
};

// The routines' states: m_state 0 before the first step, 1 running, -1 done; m_current what they yield.
struct DelayedCallRoutine : rt::Object
{
    float m_delay;
    float m_remaining;
    bool m_realTime;
    GameAction* m_action;
    int32_t m_state;
    rt::Object* m_current;

    bool MoveNext();
    rt::Object* get_Current() { return m_current; }
    void Reset();
    void Dispose() { m_state = -1; }
};

struct FrameDelayRoutine : rt::Object
{
    int32_t m_framesLeft;
    GameAction* m_action;
    int32_t m_state;
    rt::Object* m_current;

    bool MoveNext();
    rt::Object* get_Current() { return m_current; }
    void Reset();
    void Dispose() { m_state = -1; }
};

struct CountdownRoutine : rt::Object
{
    float m_duration;
    float m_remaining;
    bool m_unscaled;
    ProgressFloatCallback* m_progress;
    int32_t m_state;
    rt::Object* m_current;

    bool MoveNext();
    rt::Object* get_Current() { return m_current; }
    void Reset();
    void Dispose() { m_state = -1; }
};

struct TransformMoveRoutine : rt::Object
{
    float m_elapsed;
    float m_duration;
    float m_inverseDuration;
    bool m_local;
    TorvoEngine::Transform* m_transform;
    TorvoEngine::Vector3 m_start;
    TorvoEngine::Vector3 m_target;
    int32_t m_state;
    rt::Object* m_current;

    bool MoveNext();
    rt::Object* get_Current() { return m_current; }
    void Reset();
    void Dispose() { m_state = -1; }
};
