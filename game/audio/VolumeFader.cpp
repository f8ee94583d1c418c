/*
 * Ramps the volume of the audio source on its own object with two coroutines that share m_mode.
 * FadeIn and FadeOut set the mode first and then start their routine; a routine still running in
 * the other direction sees that mode on its next step, goes idle and ends. The new one reads the
 * source's present volume, so a reversed fade carries on from where the old one stood. Awake has
 * to run first, as it finds the source and derives the speed.
 */
#include "game/audio/VolumeFader.h"

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Mathf.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void VolumeFader::Ctor()
{
    MonoBehaviour::Ctor();
    m_fadeTime = 1.0f;
    m_targetVolume = 1.0f;
    m_fadeSpeed = 1.0f;
}

void VolumeFader::Awake()
{
    m_source = GetComponent<TE::AudioSource>();
    if (!TE::Object::op_Implicit(m_source))
        return;
    m_targetVolume = m_source->get_volume();
    // A volume of 0.8 over 0.5 s gives 1.6 per second; a fade time of 0 or less is not divided by,
    // and the volume then moves by its full height per second.
    m_fadeSpeed = m_fadeTime > 0.0f ? m_targetVolume / m_fadeTime : m_targetVolume;
    // A loop with a fader starts silent: its fade-in brings it up.
    m_source->set_volume(0.0f);
}

float VolumeFader::FadeIn()
{
    m_mode = kFadingIn;
    StartCoroutine(FadeInRoutine());
    return m_fadeTime;
}

float VolumeFader::FadeOut()
{
    m_mode = kFadingOut;
    StartCoroutine(FadeOutRoutine());
    return m_fadeTime;
}

rt::Iterator VolumeFader::FadeInRoutine()
{
    while (m_mode == kFadingOut)
        co_yield rt::NewObject<TE::WaitForEndOfFrame>();
    m_mode = kFadingIn;
    if (!TE::Object::op_Implicit(m_source))
        co_return;
    float v = m_source->get_volume();
    for (;;)
    {
        // The end is tested before the step, so the frame that reaches the target still yields and
        // the mode turns idle one frame later.
        if (v >= m_targetVolume || m_mode == kFadingOut)
        {
            m_mode = kIdle;
            co_return;
        }
        v = TE::Mathf::Clamp(v + m_fadeSpeed * TE::Time::get_deltaTime(), 0.0f, m_targetVolume);
        m_source->set_volume(v);
        co_yield rt::NewObject<TE::WaitForEndOfFrame>();
    }
}

rt::Iterator VolumeFader::FadeOutRoutine()
{
    while (m_mode == kFadingIn)
        co_yield rt::NewObject<TE::WaitForEndOfFrame>();
    m_mode = kFadingOut;
    if (!TE::Object::op_Implicit(m_source))
        co_return;
    float v = m_source->get_volume();
    for (;;)
    {
        if (v <= 0.0f || m_mode == kFadingIn)
        {
            m_mode = kIdle;
            co_return;
        }
        v = TE::Mathf::Clamp(v - m_fadeSpeed * TE::Time::get_deltaTime(), 0.0f, m_targetVolume);
        m_source->set_volume(v);
        co_yield rt::NewObject<TE::WaitForEndOfFrame>();
    }
}

void VolumeFader::RegisterClass(rt::Image* image)
{
    using F = VolumeFader;
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<F, TE::MonoBehaviour>(image, game::kGameNamespace, "VolumeFader", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(F, m_fadeTime, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(F, m_targetVolume, H)
        .TORVO_RT_FIELD(F, m_fadeSpeed, H)
        .TORVO_RT_FIELD(F, m_source, H)
        .TORVO_RT_FIELD(F, m_mode, H)
        .constructor<&F::Ctor>()
        .TORVO_RT_METHOD(F, Awake)
        .TORVO_RT_METHOD(F, FadeIn)
        .TORVO_RT_METHOD(F, FadeOut);
}
