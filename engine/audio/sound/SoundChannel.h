#pragma once
// A channel instance stands for one voice: it wraps one kit channel and can exist before it. While its
// sound loads, every setting is kept in the parameter buffer and applied in a fixed order the moment the
// kit channel arrives. The kit's end callback destroys the instance; handles then read empty.
#include <cstdint>

#include "engine/audio/sound/AudioList.h"
#include "engine/audio/sound/SoundManager.h"
#include "platform/audiokit/AudioKit.h"

class AudioSource;

class SoundChannelInstance
{
public:
    struct ParameterBuffer
    {
        FMOD_VECTOR pos{};
        FMOD_VECTOR vel{};
        float dopplerlevel = 0.0f;
        float minDist = 0.0f;
        float maxDist = 0.0f;
        float panlevel = 0.0f;
        float spread = 0.0f;
        FMOD::ChannelGroup* group = nullptr;
        uint32_t delayhi[FMOD_DELAYTYPE_MAX] = {};
        uint32_t delaylo[FMOD_DELAYTYPE_MAX] = {};
        float pan = 0.0f;
        uint32_t position_pcm = 0;
        int32_t priority = 0;
        FMOD_REVERB_CHANNELPROPERTIES reverbproperties{};
        bool mute = false;
        bool loop = false;

        bool posPending = false, velPending = false, dopplerPending = false, distPending = false;
        bool panlevelPending = false, spreadPending = false, groupPending = false;
        bool delayPending[FMOD_DELAYTYPE_MAX] = {};
        bool panPending = false, positionPending = false, priorityPending = false, reverbPending = false;
        bool mutePending = false, loopPending = false;
        bool anyPending = false;

        void Apply(FMOD::Channel* channel);
    };

    SoundChannelInstance(const SoundHandle& sound, bool paused);
    virtual ~SoundChannelInstance();

    void SetFMODChannel(FMOD::Channel* channel);
    FMOD::Channel* GetFMODChannel() const { return m_FMODChannel; }
    void ApplyBufferedParameters();

    FMOD_RESULT set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel);
    FMOD_RESULT set3DDopplerLevel(float level);
    FMOD_RESULT set3DMinMaxDistance(float minDist, float maxDist);
    FMOD_RESULT set3DPanLevel(float level);
    FMOD_RESULT set3DSpread(float spread);
    FMOD_RESULT setChannelGroup(FMOD::ChannelGroup* group);
    FMOD_RESULT setDelay(FMOD_DELAYTYPE type, uint32_t hi, uint32_t lo);
    FMOD_RESULT setMute(bool mute);
    FMOD_RESULT setPan(float pan);
    FMOD_RESULT setPriority(int priority);
    FMOD_RESULT setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* properties);
    FMOD_RESULT SetLoop(bool loop);
    FMOD_RESULT SetPositionPCM(uint32_t samples);

    FMOD_RESULT getDelay(FMOD_DELAYTYPE type, uint32_t* hi, uint32_t* lo);
    // The buffered reverb properties, then the kit channel's own when there is one.
    FMOD_RESULT getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* properties);
    FMOD_RESULT isPlaying(bool* playing);
    FMOD_RESULT isVirtual(bool* isVirtual);
    FMOD_RESULT GetPositionMS(uint32_t* positionMS);
    // The play position in samples; a channel not yet handed to the kit answers the position it was given.
    FMOD_RESULT GetPositionPCM(uint32_t* samples);

    void UpdateVolume();
    void UpdatePitch();
    void UpdatePauseState();
    void Stop();
    void Update();
    // Tells the owning source (once) that this channel ended or goes away.
    void ReportFinishedToSource();

    static FMOD_RESULT FMODChannelCallback(FMOD_CHANNEL* channel, FMOD_CHANNEL_CALLBACKTYPE type, void* data1,
                                           void* data2);
    static float RolloffCallback(FMOD_CHANNEL* channel, float distance);

    ParameterBuffer m_ParameterBuffer;
    SoundUserDataGeneric m_UserData;
    FMOD::Channel* m_FMODChannel = nullptr;
    SoundHandle m_SoundHandle;
    AudioListNode<SoundChannelInstance> m_SoundLink;
    AudioListNode<SoundChannelInstance> m_PendingLink;
    AudioListNode<SoundChannelInstance> m_ManagerLink;
    float m_SourceVolume = 1.0f;
    float m_OneShotVolumeScale = 1.0f;
    float m_Pitch = 1.0f;
    float m_BaseFrequency = 1.0f;
    bool m_SourcePaused = false;
    bool m_StopRequested = false;
    AudioSource* m_Source = nullptr;
    bool m_IsOneShot = false;
    AudioWeakData<SoundChannelInstance>* m_WeakData = nullptr;
};

// A handle on a channel instance; empty once the instance is gone.
class SoundChannel
{
public:
    SoundChannel() = default;
    explicit SoundChannel(SoundChannelInstance* instance);
    SoundChannel(const SoundChannel& other);
    SoundChannel& operator=(const SoundChannel& other);
    ~SoundChannel();

    static SoundChannel Create(const SoundHandle& sound, bool paused);
    SoundChannelInstance* operator->() const;
    SoundChannelInstance* Get() const { return m_Data != nullptr ? m_Data->target : nullptr; }
    bool IsValid() const { return Get() != nullptr; }
    // The same handle record: both reach (or reached) the same instance.
    friend bool operator==(const SoundChannel& a, const SoundChannel& b) { return a.m_Data == b.m_Data; }

private:
    AudioWeakData<SoundChannelInstance>* m_Data = nullptr;
};
