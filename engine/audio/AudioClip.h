#pragma once
// Audio clips: one piece of sound data. SampleClip holds the format description, the load settings, the
// byte range of the data in a resource file and the handle of the loaded kit sound; AudioClip adds the
// sources not read from a resource file. A clip never plays itself: it gives channels to whoever plays it.
#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/audio/sound/AudioList.h"
#include "engine/audio/sound/SoundChannel.h"
#include "engine/audio/sound/SoundManager.h"
#include "engine/files/StreamedResource.h"
#include "engine/objects/NamedObject.h"
#include "engine/scripting/ScriptingTypes.h"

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
class IMovieAudioSource;

// What a clip fed from outside a resource file keeps: a download it reads from, a movie whose audio
// track it plays, or the script methods that make its samples, and how its sound is made from them.
struct LegacyClipData
{
    int32_t m_SoundType = 0;   // FMOD_SOUND_TYPE
    int32_t m_SoundFormat = 0; // FMOD_SOUND_FORMAT
    std::vector<uint8_t> m_QueuedData; // movie audio waiting to be read; under the clip data mutex
    bool m_IsUserSound = false;
    int32_t m_UserSoundFrames = 0;
    bool m_UserSoundStreamed = true;
    IWWWStream* m_Stream = nullptr;
    bool m_ExternalSource = false;
    IMovieAudioSource* m_Movie = nullptr;
    ScriptingDomainPtr m_ScriptDomain = nullptr;
    ScriptingMethodPair m_PCMReaderCallback;      // fills a float array of samples
    ScriptingMethodPair m_PCMSetPositionCallback; // told the new read position (frames)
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
    // played from a download. A movie (or null) is attached in every case.
    bool InitStream(IWWWStream* stream, const char* url, IMovieAudioSource* movie,
                    bool streamWhileDownloading, bool keepCompressed, int32_t soundType);
    // Movie-fed clips: the movie's decoder queues the track's bytes, the kit's stream thread reads them.
    void SetMovie(IMovieAudioSource* movie);
    IMovieAudioSource* GetMovie() const;
    void QueueAudioData(const void* data, size_t length);
    // Copies the first `length` queued bytes to *buffer and drops them; false, queue untouched, when
    // fewer are queued.
    bool GetQueuedAudioData(void** buffer, unsigned int length);
    // Script-made samples: `frames` frames of `channels` float channels at `frequency`, read through
    // `reader` (called on the clip's script object with a float array to fill) and told of a new read
    // position through `setPosition` (may be empty); as a stream read on the kit's stream thread, or as
    // a sample read whole now.
    bool CreateUserSound(int32_t frames, int32_t channels, int32_t frequency, bool streamed,
                         ScriptingDomainPtr domain, ScriptingMethodPair reader,
                         ScriptingMethodPair setPosition);
    // A script-fed clip: CreateUserSound through the clip script class's PCM callbacks
    // (InvokePCMReaderCallback_Internal, InvokePCMSetPositionCallback_Internal), which hand each block to
    // the delegates the script set on the clip. False when the script classes are not loaded.
    bool CreateScriptFedSound(int32_t frames, int32_t channels, int32_t frequency, bool streamed);
    // The kit sound type of a file extension (lower-cased, compared whole); 0 when unknown.
    static int32_t GetTypeFromExtension(const char* extension);
    static bool CanStreamFromURL(const char* text);

    static FMOD_RESULT WWWOpenCallback(const char* name, int unicode, unsigned int* filesize, void** handle,
                                       void** userdata);
    static FMOD_RESULT WWWCloseCallback(void* handle, void* userdata);
    static FMOD_RESULT WWWReadCallback(void* handle, void* buffer, unsigned int sizebytes,
                                       unsigned int* bytesread, void* userdata);
    static FMOD_RESULT WWWSeekCallback(void* handle, unsigned int pos, void* userdata);
    static FMOD_RESULT ScriptPCMReadCallback(FMOD_SOUND* sound, void* data, unsigned int length);
    static FMOD_RESULT ScriptPCMSetPositionCallback(FMOD_SOUND* sound, int subsound, unsigned int position,
                                                    FMOD_TIMEUNIT unit);
    static FMOD_RESULT moviepcmread(FMOD_SOUND* sound, void* data, unsigned int length);

    SoundHandle::Instance* m_PendingSound = nullptr;
    // Counts every channel an audio source starts on the clip.
    std::atomic<uint32_t> m_ChannelStarts{0};

private:
    LegacyClipData* m_LegacyData = nullptr;
};

void RegisterAudioClipClassCallbacks();
