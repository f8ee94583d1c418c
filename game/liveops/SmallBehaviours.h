// Small behaviours that scenes and prefabs attach where they need them: an object that goes after a
// delay, a renderer shown for a while, a level prop that checks the completion time, a persistent
// singleton that only exists, an object that goes once its sound has ended, and one that goes once all
// its flags are set.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "game/core/Singleton.h"
#include "game/level/MeshPropBehaviour.h"
#include "platform/runtime/Coroutine.h"

struct DestroyAfterDelay : TorvoEngine::MonoBehaviour
{
    float m_delay;

    void Ctor();
    void Start();
    rt::Iterator DestroyLater();

    static void RegisterClass(rt::Image* image);
};

struct TimedRenderer : TorvoEngine::MonoBehaviour
{
    float m_duration;

    void Ctor();
    void Start();
    // Shows the renderer again and starts a new wait (an earlier wait keeps running).
    void Show();
    rt::Iterator HideLater();

    static void RegisterClass(rt::Image* image);
};

struct TimeLimitProp : MeshPropBehaviour
{
    float m_timeLimit;

    void Ctor() { MeshPropBehaviour::Ctor(); }
    float get_TimeLimit() { return m_timeLimit; }
    bool HasCompletionTestBody() { return true; }
    // Met when the limit is at least the level's completion time in whole hundredths, rounded down.
    bool IsCompletionMetBody();
    static bool IsWithinLimit(float limit, float completionTime);

    static void RegisterClass(rt::Image* image);
};

struct PersistentHost : Singleton<PersistentHost>
{
    void Ctor() { Singleton<PersistentHost>::Ctor(); }
    void Awake() { SetAsPersistentInstance(); }
    rt::Iterator Start();

    static void RegisterClass(rt::Image* image);
};

struct DestroyWhenSilent : TorvoEngine::MonoBehaviour
{
    void Ctor() { MonoBehaviour::Ctor(); }
    // Each frame: an audio source that is not playing takes its object with it.
    void Update();

    static void RegisterClass(rt::Image* image);
};

struct DestroyWhenAllSet : TorvoEngine::MonoBehaviour
{
    rt::Array<int32_t>* m_flags;

    void Ctor() { MonoBehaviour::Ctor(); }
    // Each frame: with every flag non-zero (an empty list counts, a missing one does not) the object is
    // switched off and destroyed.
    void Update();
    bool AllSet();

    static void RegisterClass(rt::Image* image);
};
