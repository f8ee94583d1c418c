#include "engine/audio/AudioClasses.h"

TORVO_IMPLEMENT_ABSTRACT_CLASS(AudioBehaviour, "AudioBehaviour")
TORVO_IMPLEMENT_CLASS(AudioSource, "AudioSource")
TORVO_IMPLEMENT_CLASS(AudioListener, "AudioListener")
TORVO_IMPLEMENT_ABSTRACT_CLASS(AudioFilter, "AudioFilter")
TORVO_IMPLEMENT_CLASS(AudioReverbFilter, "AudioReverbFilter")
TORVO_IMPLEMENT_CLASS(AudioHighPassFilter, "AudioHighPassFilter")
TORVO_IMPLEMENT_CLASS(AudioChorusFilter, "AudioChorusFilter")
TORVO_IMPLEMENT_CLASS(AudioEchoFilter, "AudioEchoFilter")
TORVO_IMPLEMENT_CLASS(AudioLowPassFilter, "AudioLowPassFilter")
TORVO_IMPLEMENT_CLASS(AudioDistortionFilter, "AudioDistortionFilter")

void RegisterAudioClassCallbacks()
{
    RegisterClassCallbacks(AudioBehaviour::kClassID, &AudioBehaviour::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(AudioSource::kClassID, &AudioSource::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(AudioListener::kClassID, &AudioListener::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(AudioFilter::kClassID, &AudioFilter::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(AudioReverbFilter::kClassID, &AudioReverbFilter::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(AudioHighPassFilter::kClassID, &AudioHighPassFilter::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(AudioChorusFilter::kClassID, &AudioChorusFilter::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(AudioEchoFilter::kClassID, &AudioEchoFilter::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(AudioLowPassFilter::kClassID, &AudioLowPassFilter::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(AudioDistortionFilter::kClassID, &AudioDistortionFilter::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
}
