#include "engine/audio/AudioBindings.h"

#include <cmath>
#include <mutex>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/utilities/Logging.h"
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

// --- audio sources -------------------------------------------------------------------------------------
::AudioSource* Source(TE::AudioSource* self)
{
    return bindings::Receiver<::AudioSource>(self);
}
// The instance ID a warning names before the source is resolved: 0 without a native object.
int32_t SourceInstanceID(TE::AudioSource* self)
{
    Object* native = bindings::NativeOf(self);
    return native != nullptr ? native->GetInstanceID() : 0;
}

float AudioSource_get_volume(TE::AudioSource* self)
{
    return Source(self)->GetVolume();
}
void AudioSource_set_volume(TE::AudioSource* self, float value)
{
    Source(self)->SetVolume(value);
}
float AudioSource_get_pitch(TE::AudioSource* self)
{
    return Source(self)->GetPitch();
}
void AudioSource_set_pitch(TE::AudioSource* self, float value)
{
    if (std::isinf(value))
    {
        ReportLogEntry("Attempt to set pitch to infinite value from script ignored!", __LINE__, kLogModeWarning,
                       SourceInstanceID(self));
        return;
    }
    if (std::isnan(value))
    {
        ReportLogEntry("Attempt to set pitch to NaN value from script ignored!", __LINE__, kLogModeWarning,
                       SourceInstanceID(self));
        return;
    }
    Source(self)->SetPitch(value);
}
float AudioSource_get_time(TE::AudioSource* self)
{
    return Source(self)->GetTime();
}
void AudioSource_set_time(TE::AudioSource* self, float value)
{
    Source(self)->SetTime(value);
}
TE::AudioClip* AudioSource_get_clip(TE::AudioSource* self)
{
    return bindings::Result<TE::AudioClip>(Source(self)->GetAudioClip());
}
void AudioSource_set_clip(TE::AudioSource* self, TE::AudioClip* clip)
{
    Source(self)->SetAudioClip(dynamic_instanceID_cast<::AudioClip>(bindings::NativeOf(clip)));
}
bool AudioSource_get_loop(TE::AudioSource* self)
{
    return Source(self)->GetLoop();
}
void AudioSource_set_loop(TE::AudioSource* self, bool value)
{
    Source(self)->SetLoop(value);
}
bool AudioSource_get_isPlaying(TE::AudioSource* self)
{
    return Source(self)->IsPlaying();
}
void AudioSource_set_spatialBlend(TE::AudioSource* self, float value)
{
    Source(self)->SetSpatialBlend(value);
}
void AudioSource_set_playOnAwake(TE::AudioSource* self, bool value)
{
    Source(self)->SetPlayOnAwake(value);
}
void AudioSource_set_mute(TE::AudioSource* self, bool value)
{
    Source(self)->SetMute(value);
}
// `delay` counts samples at 44100 per second whatever the clip's rate; it becomes a delay in seconds.
void AudioSource_Play(TE::AudioSource* self, uint64_t delay)
{
    if (delay != 0)
        ReportLogEntry("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!",
                       __LINE__, kLogModeWarning, SourceInstanceID(self));
    ::AudioSource* source = Source(self);
    source->Play(static_cast<double>(delay) * -2.2675736961451248e-05);
}
void AudioSource_Stop(TE::AudioSource* self)
{
    Source(self)->Stop(true);
}
void AudioSource_INTERNAL_CALL_Pause(TE::AudioSource* self)
{
    Source(self)->Pause();
}
// Without a clip nothing happens, and the source is not even resolved.
void AudioSource_PlayOneShot(TE::AudioSource* self, TE::AudioClip* clip, float volumeScale)
{
    ::AudioClip* native = dynamic_instanceID_cast<::AudioClip>(bindings::NativeOf(clip));
    if (native == nullptr)
        return;
    Source(self)->PlayOneShot(native, volumeScale);
}
} // namespace

void RegisterAudioBindings()
{
    icall::Register<Id::AudioClip_get_length>(&AudioClip_get_length);
    icall::Register<Id::AudioListener_set_volume>(&AudioListener_set_volume);
    icall::Register<Id::AudioListener_set_pause>(&AudioListener_set_pause);
#define TORVO_AUDIO_SOURCE_CALL(name) icall::Register<Id::AudioSource_##name>(&AudioSource_##name);
    TORVO_AUDIO_SOURCE_CALL(get_volume)
    TORVO_AUDIO_SOURCE_CALL(set_volume)
    TORVO_AUDIO_SOURCE_CALL(get_pitch)
    TORVO_AUDIO_SOURCE_CALL(set_pitch)
    TORVO_AUDIO_SOURCE_CALL(get_time)
    TORVO_AUDIO_SOURCE_CALL(set_time)
    TORVO_AUDIO_SOURCE_CALL(get_clip)
    TORVO_AUDIO_SOURCE_CALL(set_clip)
    TORVO_AUDIO_SOURCE_CALL(get_loop)
    TORVO_AUDIO_SOURCE_CALL(set_loop)
    TORVO_AUDIO_SOURCE_CALL(get_isPlaying)
    TORVO_AUDIO_SOURCE_CALL(set_spatialBlend)
    TORVO_AUDIO_SOURCE_CALL(set_playOnAwake)
    TORVO_AUDIO_SOURCE_CALL(set_mute)
    TORVO_AUDIO_SOURCE_CALL(Play)
    TORVO_AUDIO_SOURCE_CALL(Stop)
    TORVO_AUDIO_SOURCE_CALL(INTERNAL_CALL_Pause)
    TORVO_AUDIO_SOURCE_CALL(PlayOneShot)
#undef TORVO_AUDIO_SOURCE_CALL
    // The effect filters' calls wait for the filters' own settings and kit effects.
}

void InstallAudioBindings()
{
    static std::once_flag once;
    std::call_once(once, [] { AddInternalCallRegistrationList(&RegisterAudioBindings); });
}
