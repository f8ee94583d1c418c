// Keeps the default clip of a legacy animation continuous across switching its object off and on: the
// clip's playing time is remembered when the object is disabled and the clip continues from there when it
// is enabled again.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

namespace TorvoEngine
{
struct Animation;
}

struct AnimationResume : TorvoEngine::MonoBehaviour
{
    TorvoEngine::Animation* m_animation;
    float m_savedTime;

    void Ctor() { MonoBehaviour::Ctor(); }
    // The default clip's state takes the saved time and the clip plays (nothing without an animation or
    // without a default clip).
    void OnEnable();
    // While the animation plays, the default clip's current time is saved.
    void OnDisable();

    static void RegisterClass(rt::Image* image);
};
