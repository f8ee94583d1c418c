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

class IWWWStream;

// What a clip fed from outside a resource file keeps: the download it reads from and how its sound is
// made from it.
struct LegacyClipData
{
    int32_t m_SoundType = 0;   // FMOD_SOUND_TYPE
    int32_t m_SoundFormat = 0; // FMOD_SOUND_FORMAT
    IWWWStream* m_Stream = nullptr;
    bool m_ExternalSource = false;
    bool m_StreamWhileDownloading = false;
    bool m_KeepCompressed = false;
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

    // Download-fed clips.
    void GetOrCreateLegacyData();
    LegacyClipData* GetLegacyData() const { return m_LegacyData; }
    // Takes the stream (deleted with the clip); false, with the error logged, when the type cannot be
    // played from a download.
    bool InitStream(IWWWStream* stream, const char* url, bool streamWhileDownloading, bool keepCompressed,
                    int32_t soundType);
    // The kit sound type of a file extension (lower-cased, compared whole); 0 when unknown.
    static int32_t GetTypeFromExtension(const char* extension);
    static bool CanStreamFromURL(const char* text);

    static FMOD_RESULT WWWOpenCallback(const char* name, int unicode, unsigned int* filesize, void** handle,
                                       void** userdata);
    static FMOD_RESULT WWWCloseCallback(void* handle, void* userdata);
    static FMOD_RESULT WWWReadCallback(void* handle, void* buffer, unsigned int sizebytes,
                                       unsigned int* bytesread, void* userdata);
    static FMOD_RESULT WWWSeekCallback(void* handle, unsigned int pos, void* userdata);

    SoundHandle::Instance* m_PendingSound = nullptr;

private:
    LegacyClipData* m_LegacyData = nullptr;
};

void RegisterAudioClipClassCallbacks();
