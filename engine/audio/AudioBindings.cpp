#include "engine/audio/AudioBindings.h"

#include <mutex>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioManager.h"
#include "engine/player/bindings/BindingSupport.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/api/core/InternalCalls.h"

namespace
{
namespace TE = TorvoEngine;
namespace icall = TorvoEngine::icall;
using icall::Id;

float AudioClip_get_length(TE::AudioClip* self)
{
    return bindings::Receiver<::AudioClip>(self)->GetLength();
}

// The listener's values are the audio manager's; without one (audio disabled) they change nothing.
void AudioListener_set_volume(float volume)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetMasterVolume(volume);
}
void AudioListener_set_pause(bool pause)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetListenerPause(pause);
}
} // namespace

void RegisterAudioBindings()
{
    icall::Register<Id::AudioClip_get_length>(&AudioClip_get_length);
    icall::Register<Id::AudioListener_set_volume>(&AudioListener_set_volume);
    icall::Register<Id::AudioListener_set_pause>(&AudioListener_set_pause);
    // Audio sources and the effect filters are not built yet: their calls (volume, pitch with its NaN and
    // infinity refusals, time, clip, loop, play, stop, pause, one-shots, every filter's settings) have no
    // body here.
}

void InstallAudioBindings()
{
    static std::once_flag once;
    std::call_once(once, [] { AddInternalCallRegistrationList(&RegisterAudioBindings); });
}
