#include "engine/audio/AudioClasses.h"

TORVO_AUDIO_CLASSES(TORVO_PLACEHOLDER_IMPLEMENT)

void RegisterAudioClassCallbacks()
{
    TORVO_AUDIO_CLASSES(TORVO_PLACEHOLDER_REGISTER)
}
