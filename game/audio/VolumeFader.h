// The fader of a looping sound's object: the source starts silent and the audio manager's loop start
// brings it up to its own volume over the fade time; a loop stop takes it down again before the source
// stops. Both ramps are linear in scaled frame time (a full fade takes m_fadeTime seconds of game time
// and holds while the time scale is 0); a fade ends as soon as the other direction begins.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/Coroutine.h"

namespace TorvoEngine
{
struct AudioSource;
}

struct VolumeFader : TorvoEngine::MonoBehaviour
{
    static constexpr int32_t kIdle = 0, kFadingOut = 1, kFadingIn = 2;

    float m_fadeTime;
    float m_targetVolume; // the source's own volume, taken when the fader wakes
    float m_fadeSpeed;    // volume per second
    TorvoEngine::AudioSource* m_source;
    int32_t m_mode;

    void Ctor();
    void Awake();
    // Start the ramp and answer its length in seconds.
    float FadeIn();
    float FadeOut();
    rt::Iterator FadeInRoutine();
    rt::Iterator FadeOutRoutine();

    static void RegisterClass(rt::Image* image);
};
