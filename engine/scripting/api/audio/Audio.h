// The script side of the audio bridge's clips, listener and configuration: the clip's length, the PCM
// read and set-position callbacks that the bridge invokes by name on a script-fed clip (on the audio
// kit's threads, attached to the runtime, under the bridge's script-callback lock, so the delegates
// must not wait for the main thread), the listener's master volume and pause, and the
// configuration-changed notification; the audio source with its short overloads and play-at-a-point, and the
// effect filters whose properties the game's audio presets tune.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/EngineObject.h"
#include "engine/scripting/api/math/Vector3.h"
#include "platform/runtime/Delegate.h"

namespace TorvoEngine
{
struct PCMReaderCallback : rt::TypedDelegate<void(rt::Array<float>*)>
{
};
struct PCMSetPositionCallback : rt::TypedDelegate<void(int32_t)>
{
};
struct ConfigurationChangedHandler : rt::TypedDelegate<void(bool)>
{
};

// A mixer asset, its groups and its snapshots, as scripts reach them: snapshots by name and their
// transitions (one snapshot, or a weighted blend of several), the groups under a path, and the exposed
// parameters by name (pinned over the snapshots until cleared).
struct AudioMixer;
struct AudioMixerGroup : Object
{
    AudioMixer* get_audioMixer();
};
struct AudioMixerSnapshot : Object
{
    AudioMixer* get_audioMixer();
    void TransitionTo(float timeToReach);
};
struct AudioMixer : Object
{
    AudioMixerSnapshot* FindSnapshot(rt::String* name);
    rt::Array<AudioMixerGroup*>* FindMatchingGroups(rt::String* subPath);
    void TransitionToSnapshots(rt::Array<AudioMixerSnapshot*>* snapshots, rt::Array<float>* weights,
                               float timeToReach);
    bool SetFloat(rt::String* name, float value);
    bool GetFloat(rt::String* name, float& value);
    bool ClearFloat(rt::String* name);
    AudioMixerGroup* get_outputAudioMixerGroup();
    void set_outputAudioMixerGroup(AudioMixerGroup* group);
};

struct AudioClip : Object
{
    PCMReaderCallback* m_PCMReaderCallback;
    PCMSetPositionCallback* m_PCMSetPositionCallback;

    float get_length();

    // Called by the audio bridge: fill `data` with samples / the read position moved to `position`.
    void InvokePCMReaderCallback_Internal(rt::Array<float>* data);
    void InvokePCMSetPositionCallback_Internal(int32_t position);
};

struct AudioListener : Behaviour
{
    static void set_volume(float value);
    static void set_pause(bool value);
};

// A reverb preset's number, 0 to 27, passed through to the native filter unchanged; 27 is the filter's own
// settings.
enum class AudioReverbPreset : int32_t
{
    Off = 0,
    User = 27,
};

struct AudioSource : Behaviour
{
    // The name of the object PlayClipAtPoint makes for the clip.
    static constexpr const char kOneShotObjectName[] = "One shot audio";

    float get_volume();
    void set_volume(float value);
    float get_pitch();
    void set_pitch(float value);
    float get_time();
    void set_time(float value);
    AudioClip* get_clip();
    void set_clip(AudioClip* value);
    AudioMixerGroup* get_outputAudioMixerGroup();
    void set_outputAudioMixerGroup(AudioMixerGroup* group);
    bool get_loop();
    void set_loop(bool value);
    bool get_isPlaying();
    void set_spatialBlend(float value);
    void set_playOnAwake(bool value);
    void set_mute(bool value);

    // `delay` in samples at 44,100 per second (deprecated by the native side when not 0).
    void Play(uint64_t delay);
    void Play() { Play(0); }
    void Stop();
    void Pause();
    void PlayOneShot(AudioClip* clip, float volumeScale);
    void PlayOneShot(AudioClip* clip) { PlayOneShot(clip, 1.0f); }
    // A temporary object at `position` with a fully 3D source playing `clip`, destroyed when the clip has
    // played (its length scaled by the time scale, at least a hundredth of it).
    static void PlayClipAtPoint(AudioClip* clip, Vector3 position, float volume);
    static void PlayClipAtPoint(AudioClip* clip, Vector3 position) { PlayClipAtPoint(clip, position, 1.0f); }
};

// The effect filters: components whose float properties each reach one getter and one setter.
struct AudioChorusFilter : Behaviour
{
    float get_dryMix();
    void set_dryMix(float value);
    float get_wetMix1();
    void set_wetMix1(float value);
    float get_wetMix2();
    void set_wetMix2(float value);
    float get_wetMix3();
    void set_wetMix3(float value);
    float get_delay();
    void set_delay(float value);
    float get_rate();
    void set_rate(float value);
    float get_depth();
    void set_depth(float value);
};

struct AudioDistortionFilter : Behaviour
{
    float get_distortionLevel();
    void set_distortionLevel(float value);
};

struct AudioEchoFilter : Behaviour
{
    float get_delay();
    void set_delay(float value);
    float get_decayRatio();
    void set_decayRatio(float value);
    float get_dryMix();
    void set_dryMix(float value);
    float get_wetMix();
    void set_wetMix(float value);
};

struct AudioHighPassFilter : Behaviour
{
    float get_cutoffFrequency();
    void set_cutoffFrequency(float value);
    float get_highpassResonanceQ();
    void set_highpassResonanceQ(float value);
};

struct AudioLowPassFilter : Behaviour
{
    float get_cutoffFrequency();
    void set_cutoffFrequency(float value);
    float get_lowpassResonanceQ();
    void set_lowpassResonanceQ(float value);
};

struct AudioReverbFilter : Behaviour
{
    AudioReverbPreset get_reverbPreset();
    void set_reverbPreset(AudioReverbPreset value);
    float get_dryLevel();
    void set_dryLevel(float value);
    float get_room();
    void set_room(float value);
    float get_roomHF();
    void set_roomHF(float value);
    float get_decayTime();
    void set_decayTime(float value);
    float get_decayHFRatio();
    void set_decayHFRatio(float value);
    float get_reflectionsLevel();
    void set_reflectionsLevel(float value);
    float get_reflectionsDelay();
    void set_reflectionsDelay(float value);
    float get_diffusion();
    void set_diffusion(float value);
    float get_density();
    void set_density(float value);
    float get_hfReference();
    void set_hfReference(float value);
    float get_roomLF();
    void set_roomLF(float value);
    float get_lfReference();
    void set_lfReference(float value);
};

struct AudioSettings : rt::Object
{
    static inline ConfigurationChangedHandler* OnAudioConfigurationChanged = nullptr;

    static void add_OnAudioConfigurationChanged(ConfigurationChangedHandler* handler);
    static void remove_OnAudioConfigurationChanged(ConfigurationChangedHandler* handler);
    // Called by the audio bridge (main thread) when the output configuration changed.
    static void InvokeOnAudioConfigurationChanged(bool deviceWasChanged);
};

void RegisterAudioClasses(rt::Image* image);
} // namespace TorvoEngine
