// Small components that make menus and scenery feel alive. SharedRandomVariant shows one of its child
// variants, the one whose number every such component shares; each start draws the number the next
// scene shows. RandomSpinner turns its object about z at a speed drawn at its start, by the unscaled
// frame time, so it keeps turning while the game is paused. Ambient.RandomIntervalAnimation replays a
// named clip of its object's animation component after a random wait, again and again (a clip still
// playing is left to finish).
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Vector3.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/List.h"

struct SharedRandomVariant : TorvoEngine::MonoBehaviour
{
    rt::List<TorvoEngine::GameObject*>* m_variants;

    static inline int32_t s_variantIndex = 0;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Awake();
    void Start();

    static void RegisterClass(rt::Image* image);
};

struct RandomSpinner : TorvoEngine::MonoBehaviour
{
    float m_maxSpeed;
    float m_minSpeed;
    float m_speed;
    TorvoEngine::Vector3 m_angles;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Start();
    void Update();

    static void RegisterClass(rt::Image* image);
};

namespace ambient
{
// The menus' clip replayer (the scenery's sprite-animation replayer of the same name lives in the game's
// own namespace; this one is registered under "Ambient").
struct RandomIntervalAnimation : TorvoEngine::MonoBehaviour
{
    static constexpr const char* kNamespace = "Ambient";

    rt::String* m_clipName;
    float m_minInterval;
    float m_maxInterval;

    void Ctor()
    {
        MonoBehaviour::Ctor();
        m_minInterval = 2.0f;
        m_maxInterval = 5.0f;
    }
    void Start();
    // Waits min + r x (max - min) seconds (r fresh in [0, 1]), plays the clip unless it is playing,
    // and again, for as long as the object is active.
    rt::Iterator Loop();

    static void RegisterClass(rt::Image* image);
};
} // namespace ambient

void RegisterAmbientAnimationClasses(rt::Image* image);
