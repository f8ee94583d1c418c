#pragma once
// The sound manager: the one owner of the kit sounds the engine opens for its clips. It hands out
// reference-counted handles, follows asynchronous opens, starts channels asked for before their sound
// was ready and releases a kit sound only when nothing refers to it and the kit has finished opening it.
#include <cstdint>

#include "engine/audio/sound/AudioList.h"
#include "engine/files/StreamedResource.h"
#include "platform/audiokit/AudioKit.h"

class SampleClip;
class SoundChannelInstance;
class SoundChannel;
class SoundManager;

enum SoundHandleFlags : uint32_t
{
    kHandleShareable = 1u << 0,
    kHandleSoundPerChannel = 1u << 1,
};

class SoundHandle
{
public:
    enum LoadState : int32_t
    {
        kLoadStateNone = 0,
        kLoadStateLoadingContainer = 1,
        kLoadStateLoadingSubSound = 2,
        kLoadStateLoaded = 3,
        kLoadStateFailed = 4,
    };

    class Instance
    {
    public:
        Instance();
        ~Instance();
        Instance(const Instance&) = delete;
        Instance& operator=(const Instance&) = delete;

        void UpdateLoadState();
        SoundChannel CreateChannel(SoundHandle& handle, bool paused);
        void Dispose();
        void ReleaseIfNotReferenced();
        SampleClip* GetClip() const { return m_Clip; }
        LoadState GetLoadState() const { return m_LoadState; }
        FMOD::Sound* GetSound() const { return m_Sound; }
        FMOD_MODE GetMode() const { return m_Mode; }
        bool IsDisposed() const { return m_Disposed; }
        const StreamedResource& GetResource() const { return m_Resource; }

        AudioListNode<Instance> m_ManagerLink;
        SoundUserDataGeneric m_UserData;
        int32_t m_SubSoundIndex = -1;
        AudioList<SoundChannelInstance> m_Channels;
        FMOD::Sound* m_FSB = nullptr;
        FMOD::Sound* m_Sound = nullptr;
        LoadState m_LoadState = kLoadStateNone;
        FMOD_MODE m_Mode = 0;
        SampleClip* m_Clip = nullptr;
        uint32_t m_Flags = 0;
        StreamedResource m_Resource;
        AudioList<SoundChannelInstance> m_PendingChannels;
        bool m_Disposed = false;
        AudioWeakData<Instance>* m_WeakData = nullptr;
    };

    SoundHandle() = default;
    explicit SoundHandle(Instance* instance);
    SoundHandle(const SoundHandle& other);
    SoundHandle& operator=(const SoundHandle& other);
    ~SoundHandle();

    void Release();
    // The target instance, or null for an empty handle or a disposed-and-cleared one.
    Instance* GetInstance() const { return m_Data != nullptr ? m_Data->target : nullptr; }
    bool IsValid() const { return GetInstance() != nullptr; }
    SoundChannel CreateChannel(bool paused);

    LoadState GetLoadState() const;
    float GetLengthMS() const;
    float GetFrequency() const;

private:
    AudioWeakData<Instance>* m_Data = nullptr;
};

class SoundManager
{
public:
    SoundManager();
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    FMOD_RESULT CreateFMODSound(SoundHandle::Instance** instance, const char* name, FMOD_MODE mode,
                                SampleClip* clip, uint32_t length, uint32_t fileOffset,
                                FMOD_CREATESOUNDEXINFO* exinfo);
    SoundHandle IntegrateFMODSound(SoundHandle::Instance* instance, const StreamedResource& resource,
                                   uint32_t flags, int subSoundIndex, SoundHandle::LoadState state);
    SoundHandle GetHandle(const StreamedResource& resource, int subSoundIndex, FMOD_MODE mode, uint32_t flags,
                          SampleClip* clip, bool forceNew);
    SoundHandle GetHandleFromFMODSound(SoundHandle::Instance* instance, uint32_t flags, SampleClip* clip);
    FMOD_RESULT CreateSoundInternal(const char* name, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo,
                                    SoundHandle& result, uint32_t flags, SampleClip* clip);

    void Update();
    void UpdateChannels();
    void DisposeSound(SoundHandle::Instance* instance);
    void FlushDisposedSounds();
    void RegisterModifiedClip(SampleClip* clip);
    // Disposes the clip's sounds (those of its resource; for a clip without one, the sounds it made
    // itself) and releases them in the kit before returning.
    void UnloadClip(SampleClip* clip);
    void OnExitPlayMode();
    static void OnExitPlayModeStatic();

    // Plays an instance's sound on a free kit channel, started paused, and attaches it; false on
    // failure with the warning or error for the kit's answer.
    FMOD_RESULT StartChannel(SoundHandle::Instance& instance, SoundChannelInstance& channel);

    int GetLoadingCount() { return m_LoadingSounds.size(); }
    int GetLoadedCount() { return m_LoadedSounds.size(); }
    int GetDisposedCount() { return m_DisposedSounds.size(); }
    int GetChannelCount() { return m_Channels.size(); }

    AudioList<SoundChannelInstance> m_Channels;
    AudioList<SoundHandle::Instance> m_LoadingSounds;
    AudioList<SoundHandle::Instance> m_LoadedSounds;
    AudioList<SoundHandle::Instance> m_DisposedSounds;
    AudioList<SampleClip> m_ModifiedClips;
};
