#include "engine/audio/AudioClip.h"

#include "engine/audio/AudioErrors.h"
#include "engine/audio/AudioManager.h"
#include "engine/core/utilities/Logging.h"
#include "engine/objects/ObjectTransfer.h"

TORVO_IMPLEMENT_CLASS(SampleClip, "SampleClip")
TORVO_IMPLEMENT_CLASS(AudioClip, "AudioClip")

SampleClip::SampleClip(MemoryLabel label, CreationRegistration mode) : NamedObject(label, mode)
{
    m_ModifiedClipsNode.owner = this;
}

SampleClip::~SampleClip()
{
    m_ModifiedClipsNode.Unlink();
    m_Sound.Release();
}

void SampleClip::CleanupBeforeDestroy()
{
    m_ModifiedClipsNode.Unlink();
    Super::CleanupBeforeDestroy();
}

int32_t SampleClip::GetLoadState() const
{
    if (IsAudioDisabledBySettings())
        return SoundHandle::kLoadStateNone;
    return m_Sound.GetLoadState();
}

FMOD_MODE SampleClip::GetMode() const
{
    FMOD_MODE mode = FMOD_3D | FMOD_LOOP_NORMAL;
    const bool hardware = m_CompressionFormat == 4 || m_CompressionFormat == 5 || m_CompressionFormat == 8;
    mode |= hardware ? FMOD_HARDWARE : FMOD_SOFTWARE;
    if (m_IsTrackerFormat)
    {
        mode |= FMOD_ACCURATETIME;
        if (m_LoadInBackground)
            ReportLogEntry("At present background loading of tracked music files is not supported and will "
                           "therefore block the system. Consider changing the load type of the AudioClip such "
                           "that it is loaded when the scene is initialized.",
                           "", 16, kLogModeError, GetInstanceID());
    }
    else if (m_LoadInBackground)
        mode |= FMOD_NONBLOCKING;

    int32_t loadType = m_LoadType;
    if (m_Channels < 3)
    {
        if (loadType == kAudioClipStreamed && m_Length < 0.5f)
            loadType = kAudioClipCompressed;
    }
    else if (loadType == kAudioClipCompressed && m_CompressionFormat != 0)
        loadType = kAudioClipStreamed;
    if (loadType == kAudioClipStreamed)
        mode |= FMOD_CREATESTREAM;
    else if (loadType == kAudioClipCompressed)
        mode |= FMOD_CREATECOMPRESSEDSAMPLE;
    else if (loadType == kAudioClipDecoded)
        mode |= FMOD_CREATESAMPLE;
    return mode;
}

uint32_t SampleClip::GetLoadFlags() const
{
    if ((GetMode() & FMOD_CREATESTREAM) != 0)
        return kHandleSoundPerChannel;
    if (m_IsTrackerFormat && m_LoadType == kAudioClipCompressed)
        return kHandleSoundPerChannel;
    return 0;
}

void SampleClip::LoadFromResource()
{
    if (IsAudioDisabledBySettings() || m_Resource.m_Source.empty())
        return;
    SoundManager* manager = GetSoundManager();
    if (manager == nullptr)
        return;
    m_Sound = manager->GetHandle(m_Resource, m_SubsoundIndex, GetMode(), GetLoadFlags(), this, false);
}

bool SampleClip::EnsureLoaded()
{
    if (IsAudioDisabledBySettings())
        return true;
    LoadFromResource();
    if (!m_PreloadAudioData)
    {
        if (SoundManager* manager = GetSoundManager())
            manager->RegisterModifiedClip(this);
    }
    return true;
}

bool SampleClip::UnloadSound()
{
    if (IsAudioDisabledBySettings())
        return true;
    SoundHandle::Instance* instance = m_Sound.GetInstance();
    if (instance != nullptr && instance->GetLoadState() != SoundHandle::kLoadStateLoaded &&
        instance->GetLoadState() != SoundHandle::kLoadStateFailed)
        ReportLogEntry("Dynamically unloading a sound that hasn't finished loading yet. If you see this message a "
                       "lot, some scripts may be doing too many dynamic load/unload operations which will "
                       "negatively affect performance.",
                       "", 16, kLogModeWarning, GetInstanceID());
    if (SoundManager* manager = GetSoundManager())
    {
        manager->UnloadClip(this);
        if (m_PreloadAudioData)
            manager->RegisterModifiedClip(this);
    }
    return true;
}

SoundChannel SampleClip::CreateChannel(bool paused, uint64_t startTime)
{
    if (IsAudioDisabledBySettings())
        return SoundChannel();
    if (!m_Sound.IsValid())
        LoadFromResource();
    SoundChannel channel = m_Sound.CreateChannel(paused);
    if (channel.IsValid() && startTime != 0)
    {
        const FMOD_RESULT result = channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START,
                                                     static_cast<uint32_t>(startTime >> 32),
                                                     static_cast<uint32_t>(startTime & 0xFFFFFFFFu));
        ReportFMODResult(result, kAudioClipSourcePath, 135,
                         "channel->setDelay (FMOD_DELAYTYPE_DSPCLOCK_START, Torvo_HiWord(startTime), "
                         "Torvo_LoWord(startTime))");
    }
    return channel;
}

void SampleClip::ReleaseSoundIfSame(const SoundHandle& handle)
{
    if (m_Sound.GetInstance() != nullptr && m_Sound.GetInstance() == handle.GetInstance())
        m_Sound.Release();
}

template <class TransferFunction> void SampleClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(SampleClip)

AudioClip::AudioClip(MemoryLabel label, CreationRegistration mode) : SampleClip(label, mode) {}

AudioClip::~AudioClip() = default;

void AudioClip::CleanupBeforeDestroy()
{
    ReleaseSound();
    Super::CleanupBeforeDestroy();
}

void AudioClip::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
    if (IsAudioDisabledBySettings())
        return;
    if ((awakeMode & 2) != 0)
    {
        if (m_PendingSound != nullptr)
        {
            if (SoundManager* manager = GetSoundManager())
                m_Sound = manager->IntegrateFMODSound(m_PendingSound, m_Resource, GetLoadFlags(), m_SubsoundIndex,
                                                      SoundHandle::kLoadStateLoadingContainer);
            m_PendingSound = nullptr;
        }
        return;
    }
    if (m_PreloadAudioData && m_LoadType != kAudioClipStreamed)
        LoadSound();
}

uint32_t AudioClip::GetFrequency() const
{
    return static_cast<uint32_t>(m_Frequency);
}

float AudioClip::GetLength() const
{
    return m_Length;
}

void AudioClip::ReleaseSound()
{
    m_Sound.Release();
    AudioManager* audio = GetAudioManagerPtr();
    if (m_Resource.m_Source.empty() || (audio != nullptr && audio->IsAudioDisabled()))
        return;
    if (SoundManager* manager = GetSoundManager())
        manager->UnloadClip(this);
}

bool AudioClip::LoadSound()
{
    if (IsAudioDisabledBySettings())
        return false;
    ReleaseSound();
    m_Sound = BuildSound();
    return m_Sound.IsValid();
}

SoundHandle AudioClip::BuildSound()
{
    LoadFromResource();
    return m_Sound;
}

void AudioClip::Reload()
{
    m_ModifiedClipsNode.Unlink();
    LoadSound();
}

template <class TransferFunction> void AudioClip::Transfer(TransferFunction& transfer)
{
    // The NamedObject part, then the clip's own fields (SampleClip adds none to the stored form).
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_LoadType, "m_LoadType");
    transfer.Transfer(m_Channels, "m_Channels");
    transfer.Transfer(m_Frequency, "m_Frequency");
    transfer.Transfer(m_BitsPerSample, "m_BitsPerSample");
    transfer.Transfer(m_Length, "m_Length");
    transfer.Transfer(m_IsTrackerFormat, "m_IsTrackerFormat");
    transfer.Align();
    transfer.Transfer(m_SubsoundIndex, "m_SubsoundIndex");
    transfer.Transfer(m_PreloadAudioData, "m_PreloadAudioData");
    transfer.Transfer(m_LoadInBackground, "m_LoadInBackground");
    transfer.Transfer(m_Legacy3D, "m_Legacy3D");
    transfer.Align();
    transfer.Transfer(m_Resource, "m_Resource");
    transfer.Transfer(m_CompressionFormat, "m_CompressionFormat");
    transfer.Align();
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(AudioClip)

void RegisterAudioClipClassCallbacks()
{
    RegisterClassCallbacks(SampleClip::kClassID, &SampleClip::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(AudioClip::kClassID, &AudioClip::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
}
