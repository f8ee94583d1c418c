#pragma once
// The audio source component: plays its clip on one main channel and any number of further clips on
// one-shot channels at the position of its game object. Channels are created paused; the audio manager
// schedules and unpauses them. Every setter writes the value into the source and then into each live
// channel. The source routes its channels through two channel groups of its own.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/audio/AudioClasses.h"
#include "engine/audio/sound/AudioList.h"
#include "engine/audio/sound/SoundChannel.h"
#include "engine/core/math/AnimationCurve.h"
#include "engine/core/math/Vector3.h"
#include "engine/objects/PPtr.h"

class AudioClip;
// The mixer group a source's output goes to (none: the audio manager's groups).
class AudioMixerGroup;

struct EffectPluginState;

// The parameter block a spatializer effect instance owns and its source fills; native spatializer
// plug-ins share its layout.
struct SpatializerData
{
    // Returns 0 when `attenuationOut` replaces the attenuation the source computed.
    typedef int (*DistanceAttenuationCallback)(EffectPluginState* state, float distanceIn, float attenuationIn,
                                               float* attenuationOut);

    float listenerMatrix[16];
    float sourceMatrix[16];
    float spatialBlend;
    float reverbZoneMix;
    float spread;
    float stereoPan;
    DistanceAttenuationCallback distanceAttenuationCallback;
};
static_assert(offsetof(SpatializerData, sourceMatrix) == 64 && offsetof(SpatializerData, spatialBlend) == 128 &&
                  offsetof(SpatializerData, stereoPan) == 140 &&
                  offsetof(SpatializerData, distanceAttenuationCallback) == 144 && sizeof(SpatializerData) == 152,
              "the spatializer block's layout is shared with plug-ins");

class AudioSource : public AudioBehaviour
{
    TORVO_DECLARE_CLASS(AudioSource, AudioBehaviour, 82)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    AudioSource(MemoryLabel label, CreationRegistration mode);
    ~AudioSource() override;

    void CleanupBeforeDestroy() override {}
    void AfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Playback. `delay`: 0 starts at the next audio update, negative starts |delay| seconds after the
    // DSP clock of that update.
    void Play(double delay = 0.0);
    void PlayOneShot(AudioClip* clip, float volumeScale);
    void Stop(bool stopOneShots);
    void Pause();
    bool IsPlaying() const;
    // What a restart of the audio kit keeps of the source's channels: whether the main channel was
    // sounding and where, each one-shot still sounding (its clip, its volume scale and where), and whether
    // the source had them paused. Capture answers false for a source with nothing to bring back.
    struct RestartOneShot
    {
        PPtr<AudioClip> clip;
        float volumeScale = 1.0f;
        uint32_t sample = 0;
    };
    struct RestartPlayback
    {
        bool paused = false;
        bool main = false;
        uint32_t sample = 0;
        std::vector<RestartOneShot> oneShots;
    };
    bool CapturePlaybackForRestart(RestartPlayback& playback) const;
    // Plays the clip and the one-shots again from the captured samples (paused again when they were); run
    // once the kit is back.
    void ResumePlaybackAfterRestart(const RestartPlayback& playback);
    float GetTime() const;
    void SetTime(float seconds);
    AudioClip* GetAudioClip() const;
    void SetAudioClip(AudioClip* clip);

    // Settings that fan out to every channel.
    void SetVolume(float volume);
    float GetVolume() const { return m_Volume; }
    void SetPitch(float pitch);
    float GetPitch() const { return m_Pitch; }
    void SetLoop(bool loop);
    bool GetLoop() const { return Loop; }
    void SetMute(bool mute);
    bool GetMute() const { return Mute; }
    void SetPriority(int32_t priority);
    int32_t GetPriority() const { return Priority; }
    void SetPlayOnAwake(bool playOnAwake) { m_PlayOnAwake = playOnAwake; }
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }

    // 3D settings.
    void SetDopplerLevel(float level);
    void SetMinDistance(float distance);
    void SetMaxDistance(float distance);
    void SetSpatialBlend(float blend);
    float GetSpatialBlend() const;
    // Stores the flag; when it disagrees with the spatializer effect's presence, sets the groups up again.
    void SetSpatialize(bool spatialize);
    bool HasSpatializer() const { return m_SpatializerDSP != nullptr; }
    FMOD::DSP* GetSpatializerDSP() const { return m_SpatializerDSP; }
    SpatializerData* GetSpatializerData() const { return m_SpatializerData; }
    float GetMinDistance() const { return MinDistance; }
    float GetMaxDistance() const { return MaxDistance; }
    int32_t GetRolloffMode() const { return rolloffMode; }
    // The volume factor 0..1 at distance `d` by the rolloff mode.
    float EvaluateRolloff(float d);
    // The volume factor at the current distance to the active listener.
    float ComputeDistanceAttenuation();
    // A distance curve at `d`: evaluated over d / MaxDistance, or its single key's value (`fallback`
    // for a curve without keys).
    float SampleDistanceCurve(AnimationCurve& curve, float d, float fallback) const;
    // The room level in millibels of a reverb zone mix.
    static int32_t ReverbMixToMillibels(float mix);

    // Called by the audio manager and the channel instances.
    void ApplyPauseState();
    void ChannelFinished(const SoundChannel& channel);
    void ApplyAllSettings();
    void UpdateChannels3D();
    void UpdateChannel3D(SoundChannelInstance& instance);
    void UpdateEffectsActiveState(bool force);
    void ShiftScheduledStart(uint64_t ticks);
    void SetScheduledStart(uint64_t startTick);
    const SoundChannel& GetMainChannel() const { return m_Channel; }
    int GetOneShotCount() const { return m_OneShots.size(); }
    bool HasScheduledStart() const { return m_HasScheduledStart; }
    uint32_t GetStartSample() const { return m_StartSample; }

    // Registers the "OnDidAddComponent" handler: a filter added to the source's object joins its wet group.
    static void PostInitializeClass();

    // Channel groups.
    void SetupGroups();
    void ConnectGroups();
    void ReleaseGroupsAndDSPs();
    // Appends the DSP of every filter on the game object in component order (built-in filters' DSPs made
    // on request, script filters' only with `create`); true when there is any.
    bool CollectFilterDSPs(std::vector<FMOD::DSP*>& dsps, bool create);
    // Puts the filter DSPs under the wet group, each at the head of its chain.
    void AttachFiltersToWetGroup();
    bool AreAllChannelsVirtual();
    // Sends the low-pass filter on the game object the cutoff of its curve at distance `d`.
    void ApplyLowPassByDistance(float d);
    // The script filter's DSP the source plays as its main channel when it has no clip; null otherwise.
    FMOD::DSP* GetPlayingDSP() const { return m_PlayingDSP; }
    FMOD::ChannelGroup* GetDryGroup() const { return m_dryGroup; }

    // The rolloff curve of version-1 data over absolute distance: keys at 0, 0.1, 0.2, 0.4 ... below
    // MaxDistance and at MaxDistance, each the volume V / ((t - 1) x rolloffFactor + 1) (V where the
    // denominator is not above 0) limited to minVolume..maxVolume.
    void BuildLegacyRolloffCurve(float rolloffFactor, float minVolume, float maxVolume);

    // The sample of `seconds` at `frequency`: 0 for a product that is not finite, negative, or a
    // frequency of 0; saturates at the largest uint32.
    static uint32_t SecondsToSamples(float seconds, uint32_t frequency);

    // The one-shot channels still alive.
    struct OneShot
    {
        AudioListNode<OneShot> node;
        SoundChannel channel;
        // What a restart of the kit plays again.
        PPtr<AudioClip> clip;
        float volumeScale = 1.0f;
    };

    AnimationCurve panLevelCustomCurve;
    AnimationCurve reverbZoneMixCustomCurve;
    AnimationCurve spreadCustomCurve;
    AnimationCurve rolloffCustomCurve;
    int32_t Priority = 128;
    float DopplerLevel = 1.0f;
    float MinDistance = 1.0f;
    float MaxDistance = 500.0f;
    float Pan2D = 0.0f;
    float m_Pitch = 1.0f;
    float m_Volume = 1.0f;
    int32_t rolloffMode = 0;
    bool Loop = false;
    bool Mute = false;
    bool Spatialize = false;
    bool BypassEffects = false;
    bool BypassListenerEffects = false;
    bool BypassReverbZones = false;
    PPtr<AudioMixerGroup> OutputAudioMixerGroup;
    PPtr<AudioClip> m_audioClip;
    bool m_PlayOnAwake = true;
    bool m_NeedsUpgrade = false;

private:
    template <class F> void ForEachChannel(F&& apply);
    SoundChannelInstance* MainInstance() const { return m_Channel.Get(); }
    Vector3f WorldPosition() const;
    void ApplySpatialSettings(SoundChannelInstance& instance, float d);
    void ApplyReverbZoneMix(SoundChannelInstance& instance, float d);
    void UpdateSpatializerMatrices();
    void ReleaseSpatializer();
    // Plays the first filter of the game object, a script filter, as the main channel; false when there
    // is none to play (with its warning where one is due).
    bool PlayScriptFilter();
    float ListenerDistance(const Vector3f& position) const;

    AudioList<OneShot> m_OneShots;
    SoundChannel m_Channel;
    FMOD::ChannelGroup* m_dryGroup = nullptr;
    FMOD::ChannelGroup* m_wetGroup = nullptr;
    FMOD::DSP* m_SpatializerDSP = nullptr;
    FMOD::DSP* m_PlayingDSP = nullptr;
    // Owned by the spatializer effect instance; gone with it.
    SpatializerData* m_SpatializerData = nullptr;
    bool m_HasScheduledStart = false;
    int32_t m_VelocityUpdateMode = 0;
    Vector3f m_LastPosition{0.0f, 0.0f, 0.0f};
    uint64_t m_PauseStartClock = 0;
    uint32_t m_StartSample = 0;
    bool m_Paused = true;
};
