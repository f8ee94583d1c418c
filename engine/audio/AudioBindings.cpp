/*
 * Binds the native audio objects to script calls. A body for a script object resolves its receiver
 * to the native object, forwards the call or touches a field, and passes a returned object back
 * through bindings::Result; the listener bodies go through the audio manager instead. The float
 * properties of the effect filters come mostly from one macro table that is expanded twice, first
 * into bodies and then into registrations. InstallAudioBindings only queues RegisterAudioBindings,
 * which does the binding when it runs. The bodies keep no state of their own, so what lasts
 * between calls lives in the native objects.
 */
#include "engine/audio/AudioBindings.h"

#include <cmath>
#include <mutex>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioFilters.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/AudioModule.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/mixer/AudioMixer.h"
#include "engine/audio/mixer/AudioMixerGroup.h"
#include "engine/audio/mixer/AudioMixerSnapshot.h"
#include "engine/core/utilities/Logging.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/interfaces/WWW.h"
#include "engine/scripting/BindingSupport.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/WWW.h"

namespace
{
namespace TE = TorvoEngine;
namespace icall = TorvoEngine::icall;
using icall::Id;

float AudioClip_get_length(TE::AudioClip* self)
{
    // Names under TE are the script-side classes, and the same names after a bare :: are the
    // native ones; Receiver leads from the first to the second. The bodies below depend on keeping
    // the two prefixes apart.
    return bindings::Receiver<::AudioClip>(self)->GetLength();
}

// The listener's values are the audio manager's; without one (audio disabled) they change nothing.
void AudioListener_set_volume(float volume)
{
    // The manager is looked up on every call and not cached. A volume set while there is none is
    // dropped, not remembered for a manager that appears later.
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
    // The source bodies use this result without a null test, so they depend on Receiver not
    // handing back null.
    return bindings::Receiver<::AudioSource>(self);
}
// The instance ID a warning names before the source is resolved: 0 without a native object.
int32_t SourceInstanceID(TE::AudioSource* self)
{
    // NativeOf stands in for Receiver here because a missing native object is an accepted case:
    // the warning still has to be logged.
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
    // Both non-finite cases return before Source is called, so the source keeps the pitch it had.
    // A finite value, zero and negatives included, is passed on unchanged.
    if (std::isinf(value))
    {
        ReportLogEntry("Attempt to set pitch to infinite value from script ignored!", __LINE__, kLogModeWarning,
                       SourceInstanceID(self));
        return;
    }
    // NaN needs its own test because std::isinf is false for it; without this one it would reach
    // SetPitch.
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
    // An argument that yields no native clip reaches SetAudioClip as null and is not refused,
    // whereas PlayOneShot returns early in that case.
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
    // The warning does not stop playback. Its ID comes from SourceInstanceID because the source is
    // resolved only after it.
    if (delay != 0)
        ReportLogEntry("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!",
                       __LINE__, kLogModeWarning, SourceInstanceID(self));
    ::AudioSource* source = Source(self);
    // The factor is 1/44100 with a minus sign: 44100 samples reach Play as about -1.0 and 22050 as
    // about -0.5. The sign is part of what Play receives, so it must not be changed here alone.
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
    // The scale applies to this call only as an argument; nothing here writes it to the source's
    // own volume property.
    Source(self)->PlayOneShot(native, volumeScale);
}

// --- the effect filters --------------------------------------------------------------------------------
// Every field-backed filter property: (filter class, script property, field). The getter returns the
// field; the setter stores the value as given and pushes the values to the filter's DSP.
#define TORVO_AUDIO_FILTER_FIELDS(X)                                                                         \
    X(AudioChorusFilter, dryMix, m_DryMix)                                                                   \
    X(AudioChorusFilter, wetMix1, m_WetMix1)                                                                 \
    X(AudioChorusFilter, wetMix2, m_WetMix2)                                                                 \
    X(AudioChorusFilter, wetMix3, m_WetMix3)                                                                 \
    X(AudioChorusFilter, delay, m_Delay)                                                                     \
    X(AudioChorusFilter, rate, m_Rate)                                                                       \
    X(AudioChorusFilter, depth, m_Depth)                                                                     \
    X(AudioDistortionFilter, distortionLevel, m_DistortionLevel)                                             \
    X(AudioEchoFilter, decayRatio, m_DecayRatio)                                                             \
    X(AudioEchoFilter, dryMix, m_DryMix)                                                                     \
    X(AudioEchoFilter, wetMix, m_WetMix)                                                                     \
    X(AudioHighPassFilter, cutoffFrequency, m_CutoffFrequency)                                               \
    X(AudioHighPassFilter, highpassResonanceQ, m_HighpassResonanceQ)                                         \
    X(AudioLowPassFilter, lowpassResonanceQ, m_LowpassResonanceQ)                                            \
    X(AudioReverbFilter, dryLevel, m_DryLevel)                                                               \
    X(AudioReverbFilter, room, m_Room)                                                                       \
    X(AudioReverbFilter, roomHF, m_RoomHF)                                                                   \
    X(AudioReverbFilter, decayTime, m_DecayTime)                                                             \
    X(AudioReverbFilter, decayHFRatio, m_DecayHFRatio)                                                       \
    X(AudioReverbFilter, reflectionsLevel, m_ReflectionsLevel)                                               \
    X(AudioReverbFilter, reflectionsDelay, m_ReflectionsDelay)                                               \
    X(AudioReverbFilter, diffusion, m_Diffusion)                                                             \
    X(AudioReverbFilter, density, m_Density)                                                                 \
    X(AudioReverbFilter, hfReference, m_HFReference)                                                         \
    X(AudioReverbFilter, roomLF, m_RoomLF)                                                                   \
    X(AudioReverbFilter, lfReference, m_LFReference)

// Makes one getter and one setter per table row. X(AudioEchoFilter, wetMix, m_WetMix) becomes
// AudioEchoFilter_get_wetMix and AudioEchoFilter_set_wetMix, with TE::AudioEchoFilter as the
// receiver type and ::AudioEchoFilter as the native one. In the setter the store has to come
// before UpdateParameters, or the push would run with the old value still in the field.
#define TORVO_AUDIO_FILTER_FIELD_BODIES(filter, property, field)                                             \
    float filter##_get_##property(TE::filter* self)                                                          \
    {                                                                                                        \
        return bindings::Receiver<::filter>(self)->field;                                                    \
    }                                                                                                        \
    void filter##_set_##property(TE::filter* self, float value)                                              \
    {                                                                                                        \
        ::filter* native = bindings::Receiver<::filter>(self);                                               \
        native->field = value;                                                                               \
        native->UpdateParameters();                                                                          \
    }
// The table itself stays defined after this point because RegisterAudioBindings expands it again.
// A new row therefore adds bodies and registrations together, and needs matching get and set
// entries in Id to compile.
TORVO_AUDIO_FILTER_FIELDS(TORVO_AUDIO_FILTER_FIELD_BODIES)
#undef TORVO_AUDIO_FILTER_FIELD_BODIES

// The echo delay is whole milliseconds: a script's float is truncated with saturation.
float AudioEchoFilter_get_delay(TE::AudioEchoFilter* self)
{
    return static_cast<float>(bindings::Receiver<::AudioEchoFilter>(self)->m_Delay);
}
void AudioEchoFilter_set_delay(TE::AudioEchoFilter* self, float value)
{
    ::AudioEchoFilter* native = bindings::Receiver<::AudioEchoFilter>(self);
    // The echo delay stays out of the table because it needs a conversion in both directions,
    // which the generated bodies lack. The order is the same as theirs: store first, then push.
    native->m_Delay = ::AudioEchoFilter::DelayFromScript(value);
    native->UpdateParameters();
}
float AudioLowPassFilter_get_cutoffFrequency(TE::AudioLowPassFilter* self)
{
    // The low-pass cutoff goes through the filter's own accessors, with no field access and no
    // UpdateParameters call here. That keeps it out of the table, although the high-pass cutoff is
    // in it.
    return bindings::Receiver<::AudioLowPassFilter>(self)->GetCutoffFrequency();
}
void AudioLowPassFilter_set_cutoffFrequency(TE::AudioLowPassFilter* self, float value)
{
    bindings::Receiver<::AudioLowPassFilter>(self)->SetCutoffFrequency(value);
}
TE::AudioReverbPreset AudioReverbFilter_get_reverbPreset(TE::AudioReverbFilter* self)
{
    return static_cast<TE::AudioReverbPreset>(bindings::Receiver<::AudioReverbFilter>(self)->m_ReverbPreset);
}
void AudioReverbFilter_set_reverbPreset(TE::AudioReverbFilter* self, TE::AudioReverbPreset value)
{
    // The write goes through SetReverbPreset while the getter reads m_ReverbPreset directly. The
    // casts in both directions keep the number as it is, so the script enum and the native presets
    // have to agree on their values.
    bindings::Receiver<::AudioReverbFilter>(self)->SetReverbPreset(static_cast<int32_t>(value));
}

::AudioMixer& Mixer(TE::AudioMixer* self)
{
    // The pointer is dereferenced at once, so the mixer bodies share the same dependence on
    // Receiver as the source bodies.
    return *bindings::Receiver<::AudioMixer>(self);
}
TE::AudioMixerSnapshot* AudioMixer_FindSnapshot(TE::AudioMixer* self, rt::String* name)
{
    return bindings::Result<TE::AudioMixerSnapshot>(Mixer(self).FindSnapshot(bindings::ToEngine(name)));
}
rt::Array<TE::AudioMixerGroup*>* AudioMixer_FindMatchingGroups(TE::AudioMixer* self, rt::String* subPath)
{
    const std::vector<::AudioMixerGroup*> groups = Mixer(self).FindMatchingGroups(bindings::ToEngine(subPath));
    // The managed array takes its length from the native result and is filled in the same order.
    // When no group matches, the script gets an array of length 0, not null.
    auto* out = rt::NewArray<TE::AudioMixerGroup*>(static_cast<int32_t>(groups.size()));
    for (size_t i = 0; i < groups.size(); ++i)
        (*out)[static_cast<int32_t>(i)] = bindings::Result<TE::AudioMixerGroup>(groups[i]);
    return out;
}
void AudioMixer_TransitionToSnapshots(TE::AudioMixer* self, rt::Array<TE::AudioMixerSnapshot*>* snapshots,
                                      rt::Array<float>* weights, float seconds)
{
    ::AudioMixer& mixer = Mixer(self);
    // This test has to precede the Length() calls, which dereference both arrays, and the code
    // counts on the raise not returning. The mixer is resolved earlier, so a bad receiver is met
    // before a null array.
    if (snapshots == nullptr || weights == nullptr)
        Scripting::RaiseNullExceptionObject();
    std::vector<const ::AudioMixerSnapshot*> natives;
    std::vector<float> shares;
    // A slot that resolves to null is still pushed, so that positions stay paired with the
    // weights. With snapshots {A, none, B} and weights {0.5, 0.2, 0.3}, B keeps 0.3; skipping the
    // gap would hand it 0.2.
    for (int32_t i = 0; i < snapshots->Length(); ++i)
        natives.push_back(dynamic_instanceID_cast<::AudioMixerSnapshot>(bindings::NativeOf((*snapshots)[i])));
    // The weights are copied by their own length, so three snapshots with two weights arrive as
    // vectors of three and two. The lengths are not compared here; that is left to the mixer's
    // answer below.
    for (int32_t i = 0; i < weights->Length(); ++i)
        shares.push_back((*weights)[i]);
    // A refusal shows up only as a log entry under the mixer's ID: the script gets no exception
    // and no return value.
    if (!mixer.TransitionToSnapshots(natives, shares, seconds))
        ReportLogEntry("TransitionToSnapshots needs one positive weight for each snapshot of this mixer",
                       __LINE__, kLogModeError, mixer.GetInstanceID());
}
bool AudioMixer_SetFloat(TE::AudioMixer* self, rt::String* name, float value)
{
    // The result is the mixer's own answer. Nothing is logged on false, so the script learns of a
    // failure only from the return value.
    return Mixer(self).SetExposedParameter(bindings::ToEngine(name), value);
}
bool AudioMixer_GetFloat(TE::AudioMixer* self, rt::String* name, float* value)
{
    float found = 0.0f;
    const bool known = Mixer(self).GetExposedParameter(bindings::ToEngine(name), found);
    // An unknown name writes 0 to the script's variable, whatever the lookup left in `found`. A
    // null pointer skips the write, and the return value still tells whether the parameter is
    // known.
    if (value != nullptr)
        *value = known ? found : 0.0f;
    return known;
}
bool AudioMixer_ClearFloat(TE::AudioMixer* self, rt::String* name)
{
    return Mixer(self).ClearExposedParameter(bindings::ToEngine(name));
}
TE::AudioMixerGroup* AudioMixer_get_outputAudioMixerGroup(TE::AudioMixer* self)
{
    return bindings::Result<TE::AudioMixerGroup>(static_cast<::AudioMixerGroup*>(Mixer(self).m_OutputGroup));
}
void AudioMixer_set_outputAudioMixerGroup(TE::AudioMixer* self, TE::AudioMixerGroup* group)
{
    ::AudioMixer& mixer = Mixer(self);
    // A group that resolves to null clears the output. The field is stored before the routing
    // step, and without a runtime the store is all that happens.
    mixer.m_OutputGroup = dynamic_instanceID_cast<::AudioMixerGroup>(bindings::NativeOf(group));
    if (mixer.GetRuntime() != nullptr)
        mixer.RouteOutput();
}
TE::AudioMixer* AudioMixerGroup_get_audioMixer(TE::AudioMixerGroup* self)
{
    return bindings::Result<TE::AudioMixer>(bindings::Receiver<::AudioMixerGroup>(self)->GetAudioMixer());
}
TE::AudioMixer* AudioMixerSnapshot_get_audioMixer(TE::AudioMixerSnapshot* self)
{
    return bindings::Result<TE::AudioMixer>(bindings::Receiver<::AudioMixerSnapshot>(self)->GetAudioMixer());
}
void AudioMixerSnapshot_TransitionTo(TE::AudioMixerSnapshot* self, float seconds)
{
    bindings::Receiver<::AudioMixerSnapshot>(self)->TransitionTo(seconds);
}
TE::AudioMixerGroup* AudioSource_get_outputAudioMixerGroup(TE::AudioSource* self)
{
    return bindings::Result<TE::AudioMixerGroup>(static_cast<::AudioMixerGroup*>(Source(self)->OutputAudioMixerGroup));
}
void AudioSource_set_outputAudioMixerGroup(TE::AudioSource* self, TE::AudioMixerGroup* group)
{
    ::AudioSource* source = Source(self);
    ::AudioMixerGroup* output = dynamic_instanceID_cast<::AudioMixerGroup>(bindings::NativeOf(group));
    // The order is store, wake, connect: the new group's mixer is woken before ConnectGroups runs.
    // With a null group there is no mixer to wake, but ConnectGroups still runs, so clearing the
    // output is acted on as well.
    source->OutputAudioMixerGroup = output;
    // A playing source moves to its new output at once (its groups exist only while it has played).
    if (output != nullptr)
        if (::AudioMixer* mixer = output->GetAudioMixer())
            mixer->Wake();
    source->ConnectGroups();
}
// The clip a download feeds, made by the audio module on the first call and the same clip after; null
// without audio, for a cached download (its data is the asset bundle's) or for a type no download plays.
TE::AudioClip* WWW_GetAudioClipInternal(TE::WWW* self, bool threeD, bool stream, bool compressed,
                                        int32_t audioType)
{
    // A script object can outlive its native download, which leaves m_Ptr null. The next statement
    // dereferences m_Ptr, so the raise must not return.
    if (self == nullptr || self->m_Ptr == nullptr)
        Scripting::RaiseNullException("WWW class has already been disposed.");
    ::WWW& download = *static_cast<::WWW*>(self->m_Ptr);
    // Tested before the clip lookup, so a download of this type neither looks up nor creates a
    // clip. The script gets null and a log entry, not an exception.
    if (download.GetType() == 2)
    {
        ReportLogEntry("WWWCached data can only be accessed using the assetBundle property!", __LINE__,
                       kLogModeError);
        return nullptr;
    }
    ::AudioClip* clip = download.GetAudioClip();
    // The arguments count only on the call that creates the clip. If the first call passes threeD
    // as true and a later one false, the later call gets the same clip with m_Legacy3D still true.
    if (clip == nullptr)
    {
        // Without a module the result is null with no log entry. No clip has been made by then, so
        // a later call can still create one.
        auto* audio = static_cast<IAudio*>(GetAudioModule());
        if (audio == nullptr)
            return nullptr;
        clip = audio->CreateClipFromDownload(download, stream, compressed, audioType);
        if (clip == nullptr)
            return nullptr;
        // Set after the null test and before the script gets the clip, so a new clip is never
        // returned without its flag.
        clip->m_Legacy3D = threeD;
    }
    return bindings::Result<TE::AudioClip>(clip);
}
} // namespace

// An Id and its function share one name, which lets the macros below build both from the same
// tokens. Defining a body does not bind it; it also needs its registration here. The three filter
// properties with hand-written bodies are listed after the table expansion, and the `-` given for
// the low-pass cutoff merely fills a macro argument that the registration does not use.
void RegisterAudioBindings()
{
    icall::Register<Id::WWW_GetAudioClipInternal>(&WWW_GetAudioClipInternal);
    icall::Register<Id::AudioMixer_FindSnapshot>(&AudioMixer_FindSnapshot);
    icall::Register<Id::AudioMixer_FindMatchingGroups>(&AudioMixer_FindMatchingGroups);
    icall::Register<Id::AudioMixer_TransitionToSnapshots>(&AudioMixer_TransitionToSnapshots);
    icall::Register<Id::AudioMixer_SetFloat>(&AudioMixer_SetFloat);
    icall::Register<Id::AudioMixer_GetFloat>(&AudioMixer_GetFloat);
    icall::Register<Id::AudioMixer_ClearFloat>(&AudioMixer_ClearFloat);
    icall::Register<Id::AudioMixer_get_outputAudioMixerGroup>(&AudioMixer_get_outputAudioMixerGroup);
    icall::Register<Id::AudioMixer_set_outputAudioMixerGroup>(&AudioMixer_set_outputAudioMixerGroup);
    icall::Register<Id::AudioMixerGroup_get_audioMixer>(&AudioMixerGroup_get_audioMixer);
    icall::Register<Id::AudioMixerSnapshot_get_audioMixer>(&AudioMixerSnapshot_get_audioMixer);
    icall::Register<Id::AudioMixerSnapshot_TransitionTo>(&AudioMixerSnapshot_TransitionTo);
    icall::Register<Id::AudioSource_get_outputAudioMixerGroup>(&AudioSource_get_outputAudioMixerGroup);
    icall::Register<Id::AudioSource_set_outputAudioMixerGroup>(&AudioSource_set_outputAudioMixerGroup);
    icall::Register<Id::AudioClip_get_length>(&AudioClip_get_length);
    icall::Register<Id::AudioListener_set_volume>(&AudioListener_set_volume);
    icall::Register<Id::AudioListener_set_pause>(&AudioListener_set_pause);
// Pastes the name after AudioSource_ on both sides, so get_volume registers AudioSource_get_volume
// under the Id of that name. The semicolon is inside the macro, which is why the uses have none.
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
#define TORVO_AUDIO_FILTER_FIELD_CALLS(filter, property, field)                                              \
    icall::Register<Id::filter##_get_##property>(&filter##_get_##property);                                  \
    icall::Register<Id::filter##_set_##property>(&filter##_set_##property);
    TORVO_AUDIO_FILTER_FIELDS(TORVO_AUDIO_FILTER_FIELD_CALLS)
    TORVO_AUDIO_FILTER_FIELD_CALLS(AudioEchoFilter, delay, m_Delay)
    TORVO_AUDIO_FILTER_FIELD_CALLS(AudioLowPassFilter, cutoffFrequency, -)
    TORVO_AUDIO_FILTER_FIELD_CALLS(AudioReverbFilter, reverbPreset, m_ReverbPreset)
#undef TORVO_AUDIO_FILTER_FIELD_CALLS
}

void InstallAudioBindings()
{
    // The flag is shared by all callers, so repeated or concurrent calls add the list entry once.
    // The bodies are not registered at this point, only when the list is run.
    static std::once_flag once;
    std::call_once(once, [] { AddInternalCallRegistrationList(&RegisterAudioBindings); });
}
