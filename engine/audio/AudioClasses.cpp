#include "engine/audio/AudioClasses.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioManager.h"

TORVO_AUDIO_CLASSES(TORVO_PLACEHOLDER_IMPLEMENT)

void RegisterAudioClassCallbacks()
{
    RegisterAudioManagerClassCallbacks();
    RegisterAudioClipClassCallbacks();
    TORVO_AUDIO_CLASSES(TORVO_PLACEHOLDER_REGISTER)
    RegisterAudioFilterClassCallbacks();
    RegisterClassCallbacks(AudioListener::kClassID, &AudioListener::RegisterClassInfoStatic, nullptr,
                           &AudioListener::PostInitializeClass, nullptr);
    RegisterClassCallbacks(AudioSource::kClassID, &AudioSource::RegisterClassInfoStatic, nullptr,
                           &AudioSource::PostInitializeClass, nullptr);
}
