#pragma once
// Audio clips: one piece of sound data. SampleClip holds the format description, the load settings, the
// byte range of the data in a resource file and the handle of the loaded kit sound; AudioClip adds the
// sources not read from a resource file. A clip never plays itself: it gives channels to whoever plays it.
#include <cstdint>

#include "engine/audio/sound/AudioList.h"
#include "engine/audio/sound/SoundChannel.h"
#include "engine/audio/sound/SoundManager.h"
#include "engine/files/StreamedResource.h"
#include "engine/objects/NamedObject.h"

enum AudioClipLoadMode : int32_t
{
    kAudioClipDecoded = 0,
    kAudioClipCompressed = 1,
    kAudioClipStreamed = 2,
};

class SampleClip : public NamedObject
{
    TORVO_DECLARE_CLASS(SampleClip, NamedObject, 271)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    SampleClip(MemoryLabel label, CreationRegistration mode);
    ~SampleClip() override;

    void CleanupBeforeDestroy() override;
    virtual int32_t GetLoadState() const;

    FMOD_MODE GetMode() const;
    uint32_t GetLoadFlags() const;
    int32_t GetCompressionFormat() const { return m_CompressionFormat; }
    const StreamedResource& GetResource() const { return m_Resource; }
    void LoadFromResource();
    bool EnsureLoaded();
    bool UnloadSound();
    // A channel on the clip's sound, started paused or not; a non-zero start time (DSP clock ticks)
    // becomes the channel's start delay.
    SoundChannel CreateChannel(bool paused, uint64_t startTime = 0);
    void ReleaseSoundIfSame(const SoundHandle& handle);
    const SoundHandle& GetSoundHandle() const { return m_Sound; }

    int32_t m_Frequency = 0;
    int32_t m_Channels = 0;
    int32_t m_BitsPerSample = 0;
    bool m_IsTrackerFormat = false;
    float m_Length = 0.0f;
    int32_t m_LoadType = kAudioClipDecoded;
    SoundHandle m_Sound;
    int32_t m_SubsoundIndex = 0;
    bool m_PreloadAudioData = true;
    bool m_LoadInBackground = false;
    bool m_Legacy3D = false;
    StreamedResource m_Resource;
    int32_t m_CompressionFormat = 0;
    AudioListNode<SampleClip> m_ModifiedClipsNode;
};

class AudioClip : public SampleClip
{
    TORVO_DECLARE_CLASS(AudioClip, SampleClip, 83)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    AudioClip(MemoryLabel label, CreationRegistration mode);
    ~AudioClip() override;

    void CleanupBeforeDestroy() override;
    void AfterLoad(int32_t awakeMode) override;

    uint32_t GetFrequency() const;
    float GetLength() const;
    void ReleaseSound();
    bool LoadSound();
    SoundHandle BuildSound();
    void Reload();

    SoundHandle::Instance* m_PendingSound = nullptr;
};

void RegisterAudioClipClassCallbacks();
