#include "engine/scripting/api/audio/Audio.h"

#include "platform/runtime/ClassBuilder.h"
#include "engine/scripting/api/core/EventField.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;


float AudioClip::get_length()
{
    return Call<Id::AudioClip_get_length>(this);
}

void AudioClip::InvokePCMReaderCallback_Internal(rt::Array<float>* data)
{
    if (PCMReaderCallback* callback = m_PCMReaderCallback)
        callback->Invoke(data);
}

void AudioClip::InvokePCMSetPositionCallback_Internal(int32_t position)
{
    if (PCMSetPositionCallback* callback = m_PCMSetPositionCallback)
        callback->Invoke(position);
}

void AudioListener::set_volume(float value)
{
    Call<Id::AudioListener_set_volume>(value);
}

void AudioListener::set_pause(bool value)
{
    Call<Id::AudioListener_set_pause>(value);
}

void AudioSettings::add_OnAudioConfigurationChanged(ConfigurationChangedHandler* handler)
{
    UpdateEvent(OnAudioConfigurationChanged, handler, true);
}

void AudioSettings::remove_OnAudioConfigurationChanged(ConfigurationChangedHandler* handler)
{
    UpdateEvent(OnAudioConfigurationChanged, handler, false);
}

void AudioSettings::InvokeOnAudioConfigurationChanged(bool deviceWasChanged)
{
    if (ConfigurationChangedHandler* handler = OnAudioConfigurationChanged)
        handler->Invoke(deviceWasChanged);
}

void RegisterAudioClasses(rt::Image* image)
{
    using namespace rt;
    const char* ns = "TorvoEngine";
    constexpr uint32_t SealedType = TypeAttr::Public | TypeAttr::Sealed;
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    constexpr uint32_t P = MethodAttr::Private;
    constexpr uint32_t PS = MethodAttr::Private | MethodAttr::Static;
    constexpr uint32_t Invoke = MethodAttr::Public | MethodAttr::Virtual;

    ClassBuilder<AudioClip, Object>(image, ns, "AudioClip", SealedType)
        .field("m_PCMReaderCallback", &AudioClip::m_PCMReaderCallback, FieldAttr::Private)
        .field("m_PCMSetPositionCallback", &AudioClip::m_PCMSetPositionCallback, FieldAttr::Private)
        .method<&AudioClip::get_length>("get_length")
        .method<&AudioClip::InvokePCMReaderCallback_Internal>("InvokePCMReaderCallback_Internal", P)
        .method<&AudioClip::InvokePCMSetPositionCallback_Internal>("InvokePCMSetPositionCallback_Internal", P);
    {
        ClassBuilder<PCMReaderCallback, MulticastDelegate> b(image, ns, "PCMReaderCallback", SealedType);
        b.delegateClass().nestedIn<AudioClip>().method<&PCMReaderCallback::Invoke>("Invoke", Invoke);
    }
    {
        ClassBuilder<PCMSetPositionCallback, MulticastDelegate> b(image, ns, "PCMSetPositionCallback", SealedType);
        b.delegateClass().nestedIn<AudioClip>().method<&PCMSetPositionCallback::Invoke>("Invoke", Invoke);
    }

    ClassBuilder<AudioListener, Behaviour>(image, ns, "AudioListener", SealedType)
        .method<&AudioListener::set_volume>("set_volume", S)
        .method<&AudioListener::set_pause>("set_pause", S);

    ClassBuilder<AudioSettings>(image, ns, "AudioSettings", SealedType)
        .staticField("OnAudioConfigurationChanged", &AudioSettings::OnAudioConfigurationChanged, FieldAttr::Private)
        .method<&AudioSettings::add_OnAudioConfigurationChanged>("add_OnAudioConfigurationChanged", S)
        .method<&AudioSettings::remove_OnAudioConfigurationChanged>("remove_OnAudioConfigurationChanged", S)
        .method<&AudioSettings::InvokeOnAudioConfigurationChanged>("InvokeOnAudioConfigurationChanged", PS);
    {
        ClassBuilder<ConfigurationChangedHandler, MulticastDelegate> b(image, ns, "ConfigurationChangedHandler",
                                                                       SealedType);
        b.delegateClass().nestedIn<AudioSettings>().method<&ConfigurationChangedHandler::Invoke>("Invoke", Invoke);
    }
}
} // namespace TorvoEngine
