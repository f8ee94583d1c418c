#pragma once
// The project's audio manager (global manager 3, class 11): the serialized audio settings and the one
// owner of the audio kit's system. It starts the kit with its fallbacks, builds the fixed tree of
// channel groups every sound routes into, owns the sound manager, follows output-device changes,
// keeps the pause bookkeeping on the kit's DSP clock and tells scripts when the configuration changed.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/AudioPluginEffect.h"
#include "engine/audio/sound/SoundManager.h"
#include "engine/core/utilities/EngineString.h"
#include "engine/objects/GameManager.h"
#include "platform/audiokit/AudioKit.h"

class IWWWStream;
class AudioSource;
class AudioListener;
class AudioMixer;
class AudioClip;

// The block every native effect instance receives as its host data. The master DSP advances the clock on
// the mixer thread; the main thread writes rate and flags each frame. Relaxed atomics: each field is read
// and written whole, with no ordering between them.
struct AudioHostState
{
    std::atomic<uint64_t> dspClock{0}; // samples
    std::atomic<uint32_t> flags{0};    // bit 0: a frame update ran; bit 1: the player is paused
    std::atomic<uint32_t> sampleRate{0};
    std::atomic<uint32_t> dspBufferLength{0};
};
AudioHostState& GetAudioHostState();

class AudioManager : public GlobalGameManager
{
    TORVO_DECLARE_CLASS(AudioManager, GlobalGameManager, 11)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    AudioManager(MemoryLabel label, CreationRegistration mode);
    ~AudioManager() override;

    void CleanupBeforeDestroy() override;
    void AfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;

    // Per-frame and fixed-step work (the audio module calls them).
    void Update();
    void FixedUpdate();

    FMOD::System* GetFMODSystem() const { return m_FMODSystem; }
    FMOD::ChannelGroup* GetChannelGroup_FX_IgnoreVolume() const { return m_ChannelGroup_FX_IgnoreVolume; }
    FMOD::ChannelGroup* GetChannelGroup_FX_UseVolume() const { return m_ChannelGroup_FX_UseVolume; }
    FMOD::ChannelGroup* GetChannelGroup_NoFX_IgnoreVolume() const { return m_ChannelGroup_NoFX_IgnoreVolume; }
    FMOD::ChannelGroup* GetChannelGroup_NoFX_UseVolume() const { return m_ChannelGroup_NoFX_UseVolume; }
    FMOD::ChannelGroup* GetChannelGroup_FMODMaster() const { return m_ChannelGroup_FMODMaster; }
    FMOD::DSP* GetMasterDSP() const { return m_MasterDSP; }
    SoundManager* GetSoundManager() const { return m_SoundManager; }

    bool IsAudioDisabled() const { return m_DisableAudio; }
    bool IsPaused(bool ignoreListenerPause) const
    {
        return m_ApplicationPaused || (m_ListenerPaused && !ignoreListenerPause);
    }
    void SetListenerPause(bool pause);
    void SetApplicationPause(bool pause);
    void SetMasterVolume(float volume);
    float GetMasterVolume() const { return m_MasterVolume; }
    uint64_t GetDSPClock() const;
    uint64_t GetAccumulatedPauseTicks() const { return m_AccumulatedPauseTicks; }
    int GetNumOutputDrivers() const;
    // Selects the driver whose GUID matches (null or all zero: driver 0); see the .cpp for the rules.
    bool SetOutputDriver(const FMOD_GUID* guid);
    // The GUID beside the selected driver's that the audio module can store or clear.
    void StoreOutputDeviceGUID(const FMOD_GUID* guid);

    // Sources and listeners: their own behaviour comes with the audio source and listener components;
    // the manager only keeps the lists. Lists are walked oldest first.
    void AddSource(AudioSource* source);
    void RemoveSource(AudioSource* source);
    void ScheduleSource(AudioSource* source, double time);
    void UnscheduleSource(AudioSource* source);
    bool IsScheduled(const AudioSource* source) const;
    bool HasSource(const AudioSource* source) const;
    void AddListener(AudioListener* listener);
    void RemoveListener(AudioListener* listener);
    AudioListener* GetActiveListener() const;
    // The mixers with a runtime: each is updated at the start of the frame and released with the kit.
    void AddMixer(AudioMixer* mixer);
    void RemoveMixer(AudioMixer* mixer);
    const std::vector<AudioMixer*>& GetLiveMixers() const { return m_Mixers; }
    // Every source whose output is a group of `mixer` connects its groups again (after the mixer routed).
    void ReapplySourceOutputs(const AudioMixer& mixer);
    bool HasSpatializerPluginName() const { return !m_SpatializerPlugin.empty(); }
    // The registered spatializer effect whose name is "m_SpatializerPlugin" exactly; an invalid reference
    // without a name or without such an effect.
    EffectPluginRef GetSpatializerDefinition() const;

    // The start tick of a schedule time t at sample rate r: t > 0 is absolute on the DSP clock without
    // paused time, t < 0 a delay from `now`; 0 and non-finite products give 0 (no delay). Saturates.
    static uint64_t ScheduledStartTicks(double t, int sampleRate, uint64_t accumulatedPauseTicks,
                                        uint64_t now);

    // Kit start-up, shut-down and restart.
    bool InitFMOD();
    void CloseFMOD();
    void ReloadFMOD();
    bool ReportFMODStartup(FMOD_RESULT result, const char* message);

    // The kit sound of a download-fed clip, read through the clip's file callbacks; null on failure (the
    // error text and code are kept) or while the kit is not running.
    SoundHandle::Instance* CreateStreamedSound(AudioClip* clip, IWWWStream* stream, int32_t soundType,
                                               int32_t format, int32_t frequency, int32_t channels,
                                               bool stream_, bool compressed);
    // The endless user stream of a movie-fed clip: 16-bit PCM, one channel, 22050 Hz, read from the
    // clip's queued movie audio.
    SoundHandle::Instance* CreateMovieSound(AudioClip* clip);

    void UpdateListenerAttributes(const FMOD_VECTOR& pos, const FMOD_VECTOR& vel, const FMOD_VECTOR& forward,
                                  const FMOD_VECTOR& up);

    const std::string& GetLastErrorString() const { return m_LastErrorString; }
    FMOD_RESULT GetLastFMODErrorResult() const { return m_LastFMODErrorResult; }
    int GetConfigurationChangeDepth() const { return m_ConfigurationChangeDepth; }

    // Serialized settings.
    float m_Volume = 1.0f;
    float m_RolloffScale = 1.0f;
    float m_DopplerFactor = 1.0f;
    int32_t m_DefaultSpeakerMode = 2;
    int32_t m_SampleRate = 0;
    int32_t m_DSPBufferSize = 0;
    int32_t m_VirtualVoiceCount = 512;
    int32_t m_RealVoiceCount = 32;
    EngineString m_SpatializerPlugin;
    bool m_DisableAudio = false;
    bool m_VirtualizeEffects = true;

private:
    bool ConfigureOutput();
    void RerouteReverbUnits();
    void UpdatePauseState();
    void ProcessScheduledSources();
    void ProcessConfigurationChange();
    void InvokeConfigurationChanged(bool deviceWasChanged);
    void ApplyMasterVolume();
    static FMOD_RESULT SystemCallback(FMOD_SYSTEM* system, FMOD_SYSTEM_CALLBACKTYPE type, void* data1,
                                      void* data2);

    float m_MasterVolume = 1.0f;
    bool m_ListenerPaused = false;
    bool m_ApplicationPaused = false;
    std::vector<AudioSource*> m_Sources;
    std::vector<AudioListener*> m_Listeners;
    std::vector<AudioMixer*> m_Mixers;
    struct ScheduledSource
    {
        AudioSource* source;
        double time;
    };
    std::vector<ScheduledSource> m_ScheduledSources;

    FMOD::System* m_FMODSystem = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FMODMaster = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FX_IgnoreVolume = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FX_UseVolume = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_NoFX_IgnoreVolume = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_NoFX_UseVolume = nullptr;
    [[maybe_unused]] uint32_t m_DriverCaps = 0;
    int32_t m_DriverSpeakerMode = 2;

    int32_t m_ActiveSpeakerMode = 2;
    int32_t m_ActiveSampleRate = 0;
    int32_t m_ActiveDSPBufferSize = 0;
    int32_t m_ActiveVirtualVoiceCount = 512;
    int32_t m_ActiveRealVoiceCount = 32;
    bool m_ActiveVirtualizeEffects = false;

    std::string m_LastErrorString;
    FMOD_RESULT m_LastFMODErrorResult = FMOD_OK;
    uint64_t m_AccumulatedPauseTicks = 0;
    uint64_t m_PauseStartTicks = 0;
    uint32_t m_DefaultDSPBufferSize = 0;
    SoundManager* m_SoundManager = nullptr;

    bool m_ConfigurationChanged = false;
    bool m_DeviceWasChanged = false;
    bool m_ResetRequested = false;
    int32_t m_ConfigurationChangeDepth = 0;
    FMOD::DSP* m_MasterDSP = nullptr;
    FMOD_GUID m_OutputDeviceGUID{};
    FMOD_GUID m_StoredOutputDeviceGUID{};
};

AudioManager& GetAudioManager();
AudioManager* GetAudioManagerPtr();
// The sound manager of the running kit, or null.
SoundManager* GetSoundManager();
// True when there is an audio manager with "m_DisableAudio" set.
bool IsAudioDisabledBySettings();

void RegisterAudioManagerClassCallbacks();
