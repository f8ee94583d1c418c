/*
 * Opens kit sounds, shares them between callers through counted handles, starts channels on them
 * and releases them once nobody needs them. A new sound goes from CreateFMODSound to
 * IntegrateFMODSound, which puts it on the loading or the loaded list. Update polls the loading
 * sounds, starts the channels that waited for them and deletes disposed sounds whose load has
 * settled. Disposal is therefore in two steps: DisposeSound only queues, and a later Update or
 * FlushDisposedSounds frees. Update has to run regularly, since loading, deferred starts and
 * deletion advance only there; it and the main creation paths assert the audio main thread.
 */
#include "engine/audio/sound/SoundManager.h"

#include <zlib.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioErrors.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/sound/SoundChannel.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"

#define SM_CHECK(call, text) TORVO_FMOD_CHECK_TEXT(kSoundManagerSourcePath, call, text)

namespace
{
// These texts are hashed into the user data tags, so changing a single character changes the tag
// that goes with it.
constexpr char kChannelTagText[] =
    "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundChannelInstance]";
constexpr char kInstanceTagText[] =
    "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundHandle::Instance]";
// Subtracting 1 leaves out the terminating zero, just as the lengths passed to Crc do.
static_assert(sizeof(kChannelTagText) - 1 == 87 && sizeof(kInstanceTagText) - 1 == 88, "tag texts");

// The inner crc32 call with a null buffer yields zlib's start value, and the outer one runs over
// the text.
uint32_t Crc(const char* text, size_t length)
{
    return static_cast<uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(text), static_cast<uInt>(length)));
}

int32_t ClipInstanceID(const SampleClip* clip)
{
    return clip != nullptr ? clip->GetInstanceID() : 0;
}

// Null while there is no audio manager, so callers check the result before they use it.
FMOD::System* KitSystem()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetFMODSystem() : nullptr;
}

// The sub-sound at `index` of an opened container, or null when it has none.
FMOD::Sound* PickSubSound(FMOD::Sound* sound, int index)
{
    // The kit's sounds are never containers: every opened sound plays itself.
    (void)sound;
    (void)index;
    // Null tells UpdateLoadState and IntegrateFMODSound to treat the opened container itself as
    // the playable sound.
    return nullptr;
}

void ApplyEncoderDelayLoopPoints(SoundHandle::Instance& instance)
{
    SampleClip* clip = instance.m_Clip;
    // A sound that is still opening sits in m_FSB and a finished one in m_Sound, so whichever is
    // set gets the loop points.
    FMOD::Sound* sound = instance.m_FSB != nullptr ? instance.m_FSB : instance.m_Sound;
    if (clip == nullptr || sound == nullptr || clip->GetCompressionFormat() != 7)
        return;
    // The loop covers the clip's own samples, moved back by 2112. A clip of 2 seconds at 44100 Hz
    // gives 88200 + 2112, so it loops from sample 2112 to 90312.
    const float end = clip->m_Length * static_cast<float>(clip->m_Frequency) + 2112.0f;
    // Converting a float that does not fit in an unsigned int is undefined, so the range is tested
    // first. The bound is the largest float below 2^32; zero, negative, too large and NaN values
    // all take the fallback 0xFFFFFFFF.
    const unsigned int loopEnd =
        end > 0.0f && end < 4294967040.0f ? static_cast<unsigned int>(end) : 0xFFFFFFFFu;
    sound->setLoopPoints(2112, FMOD_TIMEUNIT_PCM, loopEnd, FMOD_TIMEUNIT_PCM);
}
} // namespace

uint32_t GetSoundChannelUserDataTag()
{
    // Computed on the first call and kept, so later calls cost no hashing.
    static const uint32_t tag = Crc(kChannelTagText, sizeof(kChannelTagText) - 1);
    return tag;
}
uint32_t GetSoundInstanceUserDataTag()
{
    static const uint32_t tag = Crc(kInstanceTagText, sizeof(kInstanceTagText) - 1);
    return tag;
}
const char* GetSoundChannelUserDataText()
{
    return kChannelTagText;
}
const char* GetSoundInstanceUserDataText()
{
    return kInstanceTagText;
}

// ---- SoundHandle::Instance ----

SoundHandle::Instance::Instance()
{
    m_ManagerLink.owner = this;
    // The kit is given the address of m_UserData, so the instance must stay at one address and
    // outlive its kit sound. The tag says what type the object pointer has.
    m_UserData.tag = GetSoundInstanceUserDataTag();
    m_UserData.object = this;
    m_UserData.typeText = kInstanceTagText;
    // The instance holds one reference on its own record. That is why ReleaseIfNotReferenced reads
    // a count of 1 as "no handles left".
    m_WeakData = new AudioWeakData<Instance>(this);
}

SoundHandle::Instance::~Instance()
{
    // Handles read empty from here on, so that the channels let go of this instance without reaching it.
    if (m_WeakData != nullptr)
    {
        m_WeakData->target = nullptr;
        m_WeakData->Release();
        m_WeakData = nullptr;
    }
    // Both deleting and stopping a channel change the list, so the front is read anew in each
    // round instead of walking with an iterator.
    while (!m_Channels.empty())
    {
        SoundChannelInstance* channel = m_Channels.front();
        if (channel->m_StopRequested || channel->GetFMODChannel() == nullptr)
        {
            // Never started: nothing in the kit owns it.
            delete channel;
            continue;
        }
        // Stop may destroy the channel through the end callback. The pointer is afterwards only
        // compared with the front, and followed only if the channel is still linked there.
        channel->Stop();
        // The kit's end callback destroyed and unlinked it; make sure of it all the same.
        if (m_Channels.front() == channel)
            channel->m_SoundLink.Unlink();
    }
    // Only one of the two is released: when a container is present, its sub-sounds go with it.
    if (m_FSB != nullptr)
        SM_CHECK(m_FSB->release(), "m_FSB->release()");
    else if (m_Sound != nullptr)
        SM_CHECK(m_Sound->release(), "m_Sound->release()");
    m_ManagerLink.Unlink();
    m_Channels.UnlinkAll();
    m_PendingChannels.UnlinkAll();
}

// Polls the kit once without waiting. A query that fails or still says loading leaves the state as
// it is, and the next update asks again. Loaded and failed are final states that this method does
// not touch.
void SoundHandle::Instance::UpdateLoadState()
{
    FMOD_OPENSTATE state = FMOD_OPENSTATE_LOADING;
    if (m_LoadState == kLoadStateLoadingContainer)
    {
        if (m_FSB == nullptr || m_FSB->getOpenState(&state, nullptr, nullptr) != FMOD_OK)
            return;
        if (state == FMOD_OPENSTATE_READY)
        {
            m_Sound = PickSubSound(m_FSB, m_SubSoundIndex);
            if (m_Sound != nullptr)
                m_LoadState = kLoadStateLoadingSubSound;
            else
            {
                // The container turns into the playable sound. m_FSB is cleared so that the
                // destructor releases the kit sound once, through m_Sound.
                m_Sound = m_FSB;
                m_FSB = nullptr;
                SM_CHECK(m_Sound->setUserData(&m_UserData), "m_Sound->setUserData(&m_UserData)");
                m_LoadState = kLoadStateLoaded;
            }
        }
        else if (state == FMOD_OPENSTATE_ERROR)
            m_LoadState = kLoadStateFailed;
    }
    else if (m_LoadState == kLoadStateLoadingSubSound)
    {
        if (m_Sound == nullptr || m_Sound->getOpenState(&state, nullptr, nullptr) != FMOD_OK)
            return;
        if (state == FMOD_OPENSTATE_READY)
        {
            SM_CHECK(m_Sound->setUserData(&m_UserData), "m_Sound->setUserData(&m_UserData)");
            m_LoadState = kLoadStateLoaded;
        }
        else if (state == FMOD_OPENSTATE_ERROR)
            m_LoadState = kLoadStateFailed;
    }
}

// Returns a running channel, a deferred one that Update starts later, or an empty handle on
// failure. The caller's handle is passed by reference because it may be switched to another
// instance here.
SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle& handle, bool paused)
{
    AssertAudioMainThread("SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle &, bool)");
    SoundManager* manager = GetSoundManager();
    if (m_LoadState == kLoadStateFailed || manager == nullptr)
        return SoundChannel();
    if (m_Disposed)
    {
        ReportLogEntry("Error: Trying to play disposed sound!\n", "", 16, kLogModeError);
        return SoundChannel();
    }
    // With this flag a sound carries one channel at a time, so a second voice gets a sound of its
    // own. The first voice finds m_Channels empty and uses this instance.
    if ((m_Flags & kHandleSoundPerChannel) != 0 && !m_Channels.empty())
    {
        // The last argument forces a new sound; without it the search could hand back this same
        // busy instance.
        SoundHandle fresh = manager->GetHandle(m_Resource, m_SubSoundIndex, m_Mode, m_Flags, m_Clip, true);
        Instance* other = fresh.GetInstance();
        if (other == nullptr)
            return SoundChannel();
        if (other->m_LoadState == kLoadStateFailed)
        {
            manager->DisposeSound(other);
            return SoundChannel();
        }
        // Switching the handle may drop the last reference on this instance. That only queues it
        // for disposal, so the running method stays valid, and from here on it works with the
        // other instance alone.
        handle = fresh;
        // This recursion is one level deep, because the fresh sound has no channels and so skips
        // the branch above.
        if (other->m_LoadState == kLoadStateLoaded)
            return other->CreateChannel(handle, paused);
        // The new sound is still loading. The channel collects its settings meanwhile and Update
        // starts it when the load is done.
        SoundChannel deferred = SoundChannel::Create(handle, paused);
        other->m_PendingChannels.push_back(deferred->m_PendingLink);
        other->m_Channels.push_back(deferred->m_SoundLink);
        return deferred;
    }
    SoundChannel channel = SoundChannel::Create(handle, paused);
    if (m_LoadState != kLoadStateLoaded)
    {
        m_PendingChannels.push_back(channel->m_PendingLink);
        m_Channels.push_back(channel->m_SoundLink);
        return channel;
    }
    const FMOD_RESULT result = manager->StartChannel(*this, *channel.Get());
    if (result == FMOD_OK)
    {
        m_Channels.push_back(channel->m_SoundLink);
        return channel;
    }
    // The streaming system is busy for now. The channel is kept as pending although the sound is
    // loaded, and Update's pass over the loaded sounds tries it again.
    if (result == FMOD_ERR_NOTREADY)
    {
        m_PendingChannels.push_back(channel->m_PendingLink);
        m_Channels.push_back(channel->m_SoundLink);
        return channel;
    }
    // The channel is on no list and has no kit channel, so nothing else would free it.
    delete channel.Get();
    return SoundChannel();
}

void SoundHandle::Instance::Dispose()
{
    // Channels hold handles on this sound, and stopping them can drop those. This extra reference
    // keeps the count above 1, so that ReleaseIfNotReferenced does not start a second disposal in
    // the middle of this one.
    SoundHandle keep(this);
    m_Channels.ForEach([](SoundChannelInstance* channel) { channel->Stop(); });
    SoundManager* manager = GetSoundManager();
    if (m_WeakData != nullptr)
    {
        // From here on every handle reads empty, including the local one, whose destructor then
        // finds no target to release.
        m_WeakData->target = nullptr;
        m_WeakData->Release();
        m_WeakData = nullptr;
    }
    // Only queues the instance. The kit sound lives on until Update deletes it.
    if (manager != nullptr)
        manager->DisposeSound(this);
}

void SoundHandle::Instance::ReleaseIfNotReferenced()
{
    // A count of 1 is the instance's own reference. A null record means that Dispose has already
    // run.
    if (m_WeakData == nullptr || m_WeakData->Count() != 1)
        return;
    // A sound that is still loading is not queued from here, whatever its count.
    if (m_LoadState != kLoadStateLoaded && m_LoadState != kLoadStateFailed)
        return;
    if (SoundManager* manager = GetSoundManager())
        manager->DisposeSound(this);
}

// ---- SoundHandle ----

SoundHandle::SoundHandle(Instance* instance)
{
    // An instance whose record is gone, as after Dispose, gives an empty handle.
    if (instance != nullptr && instance->m_WeakData != nullptr)
    {
        m_Data = instance->m_WeakData;
        m_Data->AddRef();
    }
}

SoundHandle::SoundHandle(const SoundHandle& other) : m_Data(other.m_Data)
{
    if (m_Data != nullptr)
        m_Data->AddRef();
}

namespace
{
// Drops one reference on the record; the target lets its sound go when no handle is left.
void DropHandleReference(AudioWeakData<SoundHandle::Instance>* data)
{
    if (data == nullptr)
        return;
    // The target must be read before the release: when it is null, this may be the last reference,
    // and the record may not be read afterwards. When it is set, the instance's own reference
    // keeps the record alive.
    SoundHandle::Instance* target = data->target;
    data->Release();
    if (target != nullptr)
        target->ReleaseIfNotReferenced();
}
} // namespace

SoundHandle& SoundHandle::operator=(const SoundHandle& other)
{
    // Covers self-assignment as well as two handles on the same sound, where dropping and adding a
    // reference could dispose the sound needlessly.
    if (m_Data == other.m_Data)
        return *this;
    if (other.m_Data != nullptr)
        other.m_Data->AddRef();
    // The old reference goes last, when this handle already points at the new record, because
    // dropping it can run disposal code.
    AudioWeakData<Instance>* old = m_Data;
    m_Data = other.m_Data;
    DropHandleReference(old);
    return *this;
}

SoundHandle::~SoundHandle()
{
    Release();
}

void SoundHandle::Release()
{
    AudioWeakData<Instance>* old = m_Data;
    // Cleared first, so that a second call, such as the destructor after an explicit Release, does
    // nothing.
    m_Data = nullptr;
    DropHandleReference(old);
}

SoundChannel SoundHandle::CreateChannel(bool paused)
{
    Instance* instance = GetInstance();
    if (instance == nullptr || instance->m_LoadState == kLoadStateFailed)
        return SoundChannel();
    // Passes this handle along so that the instance can point it at a fresh sound when each
    // channel needs its own.
    return instance->CreateChannel(*this, paused);
}

SoundHandle::LoadState SoundHandle::GetLoadState() const
{
    const Instance* instance = GetInstance();
    return instance != nullptr ? instance->m_LoadState : kLoadStateNone;
}

// Answers 0 for an empty handle, a sound not yet loaded, a failed load and a kit error alike.
float SoundHandle::GetLengthMS() const
{
    const Instance* instance = GetInstance();
    if (instance == nullptr || instance->m_LoadState != kLoadStateLoaded || instance->m_Sound == nullptr)
        return 0.0f;
    unsigned int length = 0;
    if (!SM_CHECK(instance->m_Sound->getLength(&length, FMOD_TIMEUNIT_MS),
                  "instance->m_Sound->getLength(&length, FMOD_TIMEUNIT_MS)"))
        return 0.0f;
    return static_cast<float>(length);
}

float SoundHandle::GetFrequency() const
{
    const Instance* instance = GetInstance();
    if (instance == nullptr || instance->m_LoadState != kLoadStateLoaded || instance->m_Sound == nullptr)
        return 0.0f;
    float frequency = 0.0f;
    SM_CHECK(instance->m_Sound->getDefaults(&frequency, nullptr, nullptr, nullptr),
             "instance->m_Sound->getDefaults(&frequency, NULL, NULL, NULL)");
    return frequency;
}

// ---- SoundManager ----

SoundManager::SoundManager()
{
    // The check keeps the static callback from being registered twice.
    CallbackArray<>& exit = GetGlobalCallbacks().exitPlayMode;
    if (!exit.IsRegistered(&SoundManager::OnExitPlayModeStatic))
        exit.Register(&SoundManager::OnExitPlayModeStatic);
}

SoundManager::~SoundManager()
{
    GetGlobalCallbacks().exitPlayMode.Unregister(&SoundManager::OnExitPlayModeStatic);
    FMOD::System* system = KitSystem();
    // Waits until each load has ended in success or failure. Update takes settled sounds off the
    // loading list, and the kit's own update is run alongside because the manager is no longer
    // driven from outside.
    while (!m_LoadingSounds.empty())
    {
        Update();
        if (system != nullptr)
            system->update();
        if (!m_LoadingSounds.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Queues the loaded sounds; the flush below then blocks until they are deleted.
    m_LoadedSounds.ForEach([this](SoundHandle::Instance* instance) { DisposeSound(instance); });
    FlushDisposedSounds();
    m_Channels.UnlinkAll();
    // The nodes on this list belong to the clips, which may outlive the manager, so they must not
    // stay linked to it.
    m_ModifiedClips.UnlinkAll();
}

// Opens the kit sound and wraps it in a new instance that is on no list yet. On success the caller
// owns it and has to hand it to IntegrateFMODSound; on failure *out is null and nothing is left
// behind.
FMOD_RESULT SoundManager::CreateFMODSound(SoundHandle::Instance** out, const char* name, FMOD_MODE mode,
                                          SampleClip* clip, uint32_t length, uint32_t fileOffset,
                                          FMOD_CREATESOUNDEXINFO* exinfo)
{
    AssertAudioMainThread("FMOD_RESULT SoundManager::CreateFMODSound(SoundHandle::Instance **, const char *, "
                          "FMOD_MODE, SampleClip *, UInt32, UInt32, FMOD_CREATESOUNDEXINFO *)");
    if (out == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *out = nullptr;
    FMOD::System* system = KitSystem();
    if (system == nullptr)
        return FMOD_ERR_UNINITIALIZED;
    FMOD_CREATESOUNDEXINFO local;
    if (exinfo == nullptr)
    {
        // The kit reads the whole record, so the unused fields must be zero and cbsize must give
        // its size. A record passed by the caller is used as it is, and length and fileOffset are
        // then ignored.
        std::memset(&local, 0, sizeof(local));
        local.cbsize = sizeof(FMOD_CREATESOUNDEXINFO);
        local.length = length;
        local.fileoffset = fileOffset;
        if ((mode & FMOD_NONBLOCKING) == 0)
            local.suggestedsoundtype = static_cast<FMOD_SOUND_TYPE>(8);
        exinfo = &local;
    }
    SoundHandle::Instance* instance = new SoundHandle::Instance();
    // Provisional: IntegrateFMODSound writes the state again once it knows how the sound was
    // opened.
    instance->m_LoadState = (mode & FMOD_NONBLOCKING) != 0 ? SoundHandle::kLoadStateLoadingContainer
                                                           : SoundHandle::kLoadStateLoadingSubSound;
    instance->m_Mode = mode;
    instance->m_Clip = clip;
    // Set before the sound is created, since the kit's callbacks may run during the open and need
    // to find the instance. This writes into the caller's record when one was passed.
    exinfo->userdata = &instance->m_UserData;
    FMOD::Sound* sound = nullptr;
    FMOD_RESULT result = system->createSound(name, mode, exinfo, &sound);
    if (result == FMOD_ERR_FORMAT)
    {
        // The type hint may have been wrong, so the open is tried once more and the kit detects
        // the format itself.
        exinfo->suggestedsoundtype = FMOD_SOUND_TYPE_UNKNOWN;
        result = system->createSound(name, mode, exinfo, &sound);
    }
    if (result != FMOD_OK || sound == nullptr)
    {
        ReportLogEntry(Format("Error: Cannot create FMOD::Sound instance for resource %s, (%s)",
                              name != nullptr ? name : "", FMOD_ErrorString(result)),
                       "", 16, kLogModeError);
        delete instance;
        // A null sound reported with FMOD_OK is turned into an error, so success always comes with
        // an instance.
        return result != FMOD_OK ? result : FMOD_ERR_INTERNAL;
    }
    // The new sound starts out as a container; the callers decide whether it moves to m_Sound.
    instance->m_FSB = sound;
    instance->m_Sound = nullptr;
    *out = instance;
    return FMOD_OK;
}

SoundHandle SoundManager::IntegrateFMODSound(SoundHandle::Instance* instance,
                                             const StreamedResource& resource, uint32_t flags,
                                             int subSoundIndex, SoundHandle::LoadState state)
{
    AssertAudioMainThread("SoundHandle SoundManager::IntegrateFMODSound(SoundHandle::Instance *, const "
                          "StreamedResource &, UInt32, int, SoundHandle::LoadState)");
    if (instance == nullptr)
        return SoundHandle();
    // Without FMOD_NONBLOCKING the open was complete when createSound returned, so there is
    // nothing to poll and the sound counts as loaded at once. A non-blocking one keeps the
    // container state for UpdateLoadState.
    if (state == SoundHandle::kLoadStateLoadingContainer && (instance->m_Mode & FMOD_NONBLOCKING) == 0)
    {
        instance->m_Sound = PickSubSound(instance->m_FSB, subSoundIndex);
        if (instance->m_Sound == nullptr)
        {
            instance->m_Sound = instance->m_FSB;
            instance->m_FSB = nullptr;
        }
        state = SoundHandle::kLoadStateLoaded;
    }
    instance->m_Flags = flags;
    instance->m_SubSoundIndex = subSoundIndex;
    instance->m_LoadState = state;
    instance->m_Resource = resource;
    // The kit set the user data from the creation record already, and a stream sound's reads may run on
    // the kit's stream thread from then on: write it only when it differs, so that no write races them.
    void* current = nullptr;
    if (instance->m_Sound != nullptr && (instance->m_Sound->getUserData(&current) != FMOD_OK ||
                                         current != &instance->m_UserData))
        SM_CHECK(instance->m_Sound->setUserData(&instance->m_UserData),
                 "instance->m_Sound->setUserData(&instance->m_UserData)");
    if (state == SoundHandle::kLoadStateLoaded)
        m_LoadedSounds.push_back(instance->m_ManagerLink);
    else
        m_LoadingSounds.push_back(instance->m_ManagerLink);
    if (instance->m_FSB != nullptr || instance->m_Sound != nullptr)
        ApplyEncoderDelayLoopPoints(*instance);
    // This is the first handle on the instance. If the caller drops it without a copy, a loaded
    // sound is queued for disposal straight away.
    return SoundHandle(instance);
}

SoundHandle SoundManager::GetHandle(const StreamedResource& resource, int subSoundIndex, FMOD_MODE mode,
                                    uint32_t flags, SampleClip* clip, bool forceNew)
{
    AssertAudioMainThread(
        "SoundHandle SoundManager::GetHandle(const StreamedResource &, int, FMOD_MODE, UInt32, "
        "SampleClip *, bool)");
    if (!forceNew)
    {
        // The first loaded sound with the same resource, sub-sound and mode is reused if it was
        // marked shareable. The clip is not compared, and sounds still loading are not searched,
        // so two requests during one load open two sounds.
        SoundHandle::Instance* shared = nullptr;
        m_LoadedSounds.ForEach(
            [&](SoundHandle::Instance* instance)
            {
                if (shared == nullptr && instance->m_Resource == resource &&
                    instance->m_SubSoundIndex == subSoundIndex && instance->m_Mode == mode &&
                    (instance->m_Flags & kHandleShareable) != 0)
                    shared = instance;
            });
        if (shared != nullptr)
            return SoundHandle(shared);
    }
    SoundHandle::Instance* instance = nullptr;
    if (CreateFMODSound(&instance, resource.m_Source.c_str(), mode, clip,
                        static_cast<uint32_t>(resource.m_Size & 0xFFFFFFFFu),
                        static_cast<uint32_t>(resource.m_Offset & 0xFFFFFFFFu), nullptr) != FMOD_OK)
        return SoundHandle();
    return IntegrateFMODSound(instance, resource, flags, subSoundIndex,
                              SoundHandle::kLoadStateLoadingContainer);
}

SoundHandle SoundManager::GetHandleFromFMODSound(SoundHandle::Instance* instance, uint32_t flags,
                                                 SampleClip* clip)
{
    if (instance == nullptr)
        return SoundHandle();
    FMOD::Sound* sound = instance->m_FSB != nullptr ? instance->m_FSB : instance->m_Sound;
    if (sound == nullptr)
        return SoundHandle();
    // If a loaded instance already plays this kit sound, that instance is returned and the flags
    // and clip passed in are ignored.
    SoundHandle::Instance* existing = nullptr;
    m_LoadedSounds.ForEach(
        [&](SoundHandle::Instance* loaded)
        {
            if (existing == nullptr && loaded->m_LoadState == SoundHandle::kLoadStateLoaded &&
                loaded->m_Sound == sound)
                existing = loaded;
        });
    if (existing != nullptr)
        return SoundHandle(existing);
    instance->m_Clip = clip;
    // Puts the sound back in the container slot, where IntegrateFMODSound expects a newly opened
    // one.
    instance->m_FSB = sound;
    instance->m_Sound = nullptr;
    // With an empty resource, UnloadClip recognises this sound by its clip instead.
    return IntegrateFMODSound(instance, StreamedResource(), flags, -1,
                              SoundHandle::kLoadStateLoadingContainer);
}

FMOD_RESULT SoundManager::CreateSoundInternal(const char* name, FMOD_MODE mode,
                                              FMOD_CREATESOUNDEXINFO* exinfo, SoundHandle& result,
                                              uint32_t flags, SampleClip* clip)
{
    SoundHandle::Instance* instance = nullptr;
    const FMOD_RESULT created = CreateFMODSound(&instance, name, mode, clip, 0, 0, exinfo);
    if (created != FMOD_OK)
    {
        result = SoundHandle();
        return created;
    }
    // Skips the container step: the sound is playable as it is and enters the loaded list without
    // being polled.
    instance->m_Sound = instance->m_FSB;
    instance->m_FSB = nullptr;
    result = IntegrateFMODSound(instance, StreamedResource(), flags, -1, SoundHandle::kLoadStateLoaded);
    return FMOD_OK;
}

// Success means that the channel has its kit channel. On failure the channel is left as it was, so
// the caller may keep it pending or delete it.
FMOD_RESULT SoundManager::StartChannel(SoundHandle::Instance& instance, SoundChannelInstance& channel)
{
    FMOD::System* system = KitSystem();
    FMOD::Channel* kitChannel = nullptr;
    // Started paused, so that nothing is heard before the buffered settings are applied. A missing
    // system or sound is reported like a kit error.
    const FMOD_RESULT result = system != nullptr && instance.m_Sound != nullptr
                                   ? system->playSound(FMOD_CHANNEL_FREE, instance.m_Sound, true, &kitChannel)
                                   : FMOD_ERR_INVALID_HANDLE;
    const int32_t clipID = ClipInstanceID(instance.m_Clip);
    if (result == FMOD_OK && kitChannel != nullptr)
    {
        channel.SetFMODChannel(kitChannel);
        return FMOD_OK;
    }
    // Running out of channels and an overloaded stream are passing conditions and log warnings;
    // anything else logs an error.
    if (result == FMOD_ERR_CHANNEL_ALLOC)
        ReportLogEntry("Ran out of virtual channels. Sound will not be played.", "", 16, kLogModeWarning,
                       clipID);
    else if (result == FMOD_ERR_NOTREADY)
        ReportLogEntry(Format("Streaming system overload -- deferring playback. FMOD Error: %s",
                              FMOD_ErrorString(result)),
                       "", 16, kLogModeWarning, clipID);
    else
        ReportLogEntry(Format("Sound could not be played. FMOD Error: %s", FMOD_ErrorString(result)), "", 16,
                       kLogModeError, clipID);
    // FMOD_OK without a channel must not look like success to the callers.
    return result == FMOD_OK ? FMOD_ERR_INTERNAL : result;
}

void SoundManager::UpdateChannels()
{
    m_Channels.ForEach([](SoundChannelInstance* channel) { channel->Update(); });
}

void SoundManager::Update()
{
    AssertAudioMainThread("void SoundManager::Update()");
    UpdateChannels();
    // Tries each channel waiting on one sound. allStopped stays true only if every one was stopped
    // before it could start: with two stopped and one still wanted it becomes false, even if that
    // start fails.
    auto startPending = [this](SoundHandle::Instance* instance, bool& allStopped, bool& failed)
    {
        instance->m_PendingChannels.ForEach(
            [&](SoundChannelInstance* channel)
            {
                // Stopped before it ever played, so it only leaves the pending list and no kit
                // channel is taken for it.
                if (channel->m_StopRequested)
                {
                    channel->m_PendingLink.Unlink();
                    return;
                }
                allStopped = false;
                if (StartChannel(*instance, *channel) == FMOD_OK)
                {
                    channel->m_PendingLink.Unlink();
                    // The kit channel begins paused; its volume is set first and the pause state
                    // after it, so that it does not sound at the wrong level.
                    channel->UpdateVolume();
                    channel->UpdatePauseState();
                }
                else
                    failed = true;
            });
    };
    m_LoadingSounds.ForEach(
        [&](SoundHandle::Instance* instance)
        {
            // The branches below move the instance to another list during this walk, so ForEach
            // has to cope with the current node being relinked.
            instance->UpdateLoadState();
            if (instance->m_LoadState == SoundHandle::kLoadStateLoaded)
            {
                // A sound that nobody waited for, such as a preloaded one, must be kept. Only one
                // whose waiting channels were all stopped is disposed below.
                const bool hadPending = !instance->m_PendingChannels.empty();
                bool allStopped = true, failed = false;
                if (hadPending)
                    startPending(instance, allStopped, failed);
                if (hadPending && allStopped && !failed)
                {
                    DisposeSound(instance);
                    return;
                }
                // Takes the node from the loading list to the loaded one, where GetHandle can find
                // it for sharing.
                m_LoadedSounds.push_back(instance->m_ManagerLink);
            }
            else if (instance->m_LoadState == SoundHandle::kLoadStateFailed)
                DisposeSound(instance);
        });
    // Channels deferred on sounds that are already loaded (a streaming overload, or a start that failed
    // in an earlier update) are retried here too, so that none waits for good.
    m_LoadedSounds.ForEach(
        [&](SoundHandle::Instance* instance)
        {
            if (instance->m_PendingChannels.empty())
                return;
            bool allStopped = true, failed = false;
            startPending(instance, allStopped, failed);
        });
    // Releasing a kit sound that is still opening would block, so deletion waits for the load to
    // settle. A sound that becomes ready in this pass is deleted in the next update.
    m_DisposedSounds.ForEach(
        [](SoundHandle::Instance* instance)
        {
            if (instance->m_LoadState == SoundHandle::kLoadStateLoaded ||
                instance->m_LoadState == SoundHandle::kLoadStateFailed)
                delete instance;
            else
                instance->UpdateLoadState();
        });
}

void SoundManager::DisposeSound(SoundHandle::Instance* instance)
{
    // A sound can get here both from Dispose and from its last handle; the flag makes the second
    // call do nothing.
    if (instance == nullptr || instance->m_Disposed)
        return;
    // Moving the node off the loaded list also stops GetHandle from sharing the sound again.
    m_DisposedSounds.push_back(instance->m_ManagerLink);
    instance->m_Disposed = true;
}

// Blocks the calling thread until the disposed list is empty, including sounds queued by others.
// One that is still loading takes at least two rounds: one to see the load end, one to delete it.
void SoundManager::FlushDisposedSounds()
{
    FMOD::System* system = KitSystem();
    while (!m_DisposedSounds.empty())
    {
        Update();
        if (system != nullptr)
            system->update();
        if (m_DisposedSounds.empty())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void SoundManager::RegisterModifiedClip(SampleClip* clip)
{
    // The node lives inside the clip, so the clip has to be unlinked before it goes away;
    // UnloadClip does that.
    if (clip != nullptr)
        m_ModifiedClips.push_back(clip->m_ModifiedClipsNode);
}

void SoundManager::UnloadClip(SampleClip* clip)
{
    if (clip == nullptr)
        return;
    // A resource's sounds go with every clip of that resource. A sound made from another source (a
    // download, a movie, script samples) belongs to the clip that made it alone; its kit callbacks
    // read that clip's data, so it must be gone before the clip lets that data go.
    const bool fromResource = !clip->GetResource().m_Source.empty();
    auto dispose = [clip, fromResource](SoundHandle::Instance* instance)
    {
        const bool ours = fromResource ? instance->m_Resource == clip->GetResource()
                                       : instance->m_Resource.m_Source.empty() && instance->m_Clip == clip;
        if (ours)
            instance->Dispose();
    };
    // Sounds still loading are disposed too, since their open may be reading the clip's data.
    m_LoadingSounds.ForEach(dispose);
    m_LoadedSounds.ForEach(dispose);
    // Dispose only queues, so this wait is what guarantees that the kit sounds are gone when the
    // method returns.
    FlushDisposedSounds();
    clip->m_ModifiedClipsNode.Unlink();
}

void SoundManager::OnExitPlayMode()
{
    m_ModifiedClips.ForEach(
        [](SampleClip* clip)
        {
            // Reload is reached through AudioClip, so a modified clip of another type is unloaded
            // even if it is marked for preloading.
            AudioClip* audioClip = dynamic_cast<AudioClip*>(clip);
            if (clip->m_PreloadAudioData && audioClip != nullptr)
                audioClip->Reload();
            else
                clip->UnloadSound();
        });
}

void SoundManager::OnExitPlayModeStatic()
{
    // The static callback carries no object, so the manager is looked up at call time, and nothing
    // happens when there is none.
    if (SoundManager* manager = GetSoundManager())
        manager->OnExitPlayMode();
}
