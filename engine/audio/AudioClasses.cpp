/*
 * Registers the audio component classes with the engine's class system. TORVO_AUDIO_CLASSES
 * expands once to implement the placeholder classes and once more to register them, so an entry
 * added to that list gets both steps without edits here.
 */
#include "engine/audio/AudioClasses.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/mixer/AudioMixer.h"

TORVO_AUDIO_CLASSES(TORVO_PLACEHOLDER_IMPLEMENT)

void RegisterAudioClassCallbacks()
{
    RegisterAudioManagerClassCallbacks();
    RegisterAudioClipClassCallbacks();
    RegisterAudioMixerClassCallbacks();
    TORVO_AUDIO_CLASSES(TORVO_PLACEHOLDER_REGISTER)
    RegisterAudioFilterClassCallbacks();
    RegisterClassCallbacks(AudioListener::kClassID, &AudioListener::RegisterClassInfoStatic, nullptr,
                           &AudioListener::PostInitializeClass, nullptr);
    RegisterClassCallbacks(AudioSource::kClassID, &AudioSource::RegisterClassInfoStatic, nullptr,
                           &AudioSource::PostInitializeClass, nullptr);
}
