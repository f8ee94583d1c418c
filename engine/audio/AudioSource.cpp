/*
 * Plays clips and script-generated sound through FMOD channels for one scene object. A source owns
 * at most one main channel plus a list of one-shots, and ForEachChannel pushes volume, pitch,
 * pause and 3D settings to both. Channels feed a dry group, which normally feeds a wet group
 * holding the object's filters, which feeds a mixer group or one of the manager's groups.
 * SetupGroups must run before a channel is routed, and ReleaseGroupsAndDSPs tears the graph down
 * when the source leaves the manager. Update or FixedUpdate then refreshes distance effects, and
 * ChannelFinished drops channels that have ended.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioCustomFilter.h"
#include "engine/audio/AudioErrors.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/mixer/AudioMixer.h"
#include "engine/audio/mixer/AudioMixerGroup.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/objects/transform/Transform.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/scripting/BehaviourModules.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/serialize/SafeBinaryReader.h"

TORVO_IMPLEMENT_CLASS(AudioSource, "AudioSource")

namespace
{
constexpr const char* kAudioSourceSourcePath = "Runtime/Audio/AudioSource";

// Replaces the whole curve with one flat key at time 0, so SampleDistanceCurve returns the same
// value at any distance. The keys are edited in place, so the evaluation cache has to be dropped
// by hand.
void SetSingleKey(AnimationCurve& curve, float value)
{
    curve.GetKeys().clear();
    curve.AddKey(Keyframe(0.0f, value, 0.0f, 0.0f));
    curve.InvalidateCache();
}

// A curve without keys gets the single key (0, `value`); one key has its value clamped to lo..hi.
void EnsureSingleKeyCurve(AnimationCurve& curve, float value, float lo, float hi)
{
    // Curves with two or more keys are left as authored; their values are limited where they are
    // sampled, in ApplySpatialSettings and ApplyReverbZoneMix.
    if (curve.GetKeyCount() == 0)
        SetSingleKey(curve, value);
    else if (curve.GetKeyCount() == 1)
        curve.GetKey(0).value = std::clamp(curve.GetKey(0).value, lo, hi);
    curve.InvalidateCache();
}

FMOD_VECTOR ToKit(const Vector3f& v)
{
    return FMOD_VECTOR{v.x, v.y, v.z};
}

// A filter component added while the source already has its groups joins the wet group's chain at
// once. Before the groups exist AttachFiltersToWetGroup returns early, and the next play picks the
// filter up.
void OnDidAddComponent(Object* receiver, int32_t, MessageData&)
{
    static_cast<AudioSource*>(receiver)->AttachFiltersToWetGroup();
}
} // namespace

// Message IDs exist once the message registry is created, after the class initialisers.
void AudioSource::PostInitializeClass()
{
    RegisterMessageCallback(kClassID, kOnDidAddComponent, &OnDidAddComponent, Torvo::Component::kClassID);
}

// The curves start with one key each, so a new source is fully 3D with full reverb zone mix and no
// spread. Reset clears these keys, and CheckConsistency then refills the spatial blend with 0
// instead.
AudioSource::AudioSource(MemoryLabel label, CreationRegistration mode) : AudioBehaviour(label, mode)
{
    SetSingleKey(panLevelCustomCurve, 1.0f);
    SetSingleKey(reverbZoneMixCustomCurve, 1.0f);
    SetSingleKey(spreadCustomCurve, 0.0f);
}

// The source leaves the manager first, so the manager's lists hold no pointer to it while the
// members go away. Channel instances can be held by other handles, hence their back pointers are
// cleared rather than the instances deleted; the one-shot records belong to the source and are
// freed here.
AudioSource::~AudioSource()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveSource(this);
    // Channels that outlive the source no longer report to it.
    if (SoundChannelInstance* instance = MainInstance())
        instance->m_Source = nullptr;
    m_Channel = SoundChannel();
    m_OneShots.ForEach(
        [](OneShot* shot)
        {
            if (SoundChannelInstance* instance = shot->channel.Get())
                instance->m_Source = nullptr;
            shot->node.Unlink();
            delete shot;
        });
}

// Turns a time into a sample index, rounding down: 1.5 s at 44100 Hz gives 66150. Negative, NaN
// and infinite times give 0.
uint32_t AudioSource::SecondsToSamples(float seconds, uint32_t frequency)
{
    // The product is taken in double because a float holds whole numbers exactly only up to
    // 16777216, about 380 seconds at 44100 Hz.
    const double samples = static_cast<double>(seconds) * static_cast<double>(frequency);
    if (!std::isfinite(samples) || samples <= 0.0)
        return 0;
    // Converting a double outside the range of uint32_t is undefined in C++, so large values are
    // capped before the cast.
    if (samples >= static_cast<double>(std::numeric_limits<uint32_t>::max()))
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(samples);
}

// A source without a game object or transform counts as being at the world origin.
Vector3f AudioSource::WorldPosition() const
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

// Calls apply(instance, isOneShot) for the main channel first and then for the one-shots in list
// order, skipping handles with no instance behind them. AreAllChannelsVirtual depends on the main
// channel coming first.
template <class F> void AudioSource::ForEachChannel(F&& apply)
{
    if (SoundChannelInstance* instance = MainInstance())
        apply(*instance, false);
    m_OneShots.ForEach(
        [&apply](OneShot* shot)
        {
            if (SoundChannelInstance* instance = shot->channel.Get())
                apply(*instance, true);
        });
}

AudioClip* AudioSource::GetAudioClip() const
{
    return m_audioClip;
}

// --- playback ------------------------------------------------------------------------------------------

void AudioSource::Play(double delay)
{
    // Play either resumes a paused main channel or replaces the main channel with a new one;
    // running one-shots are kept in both cases. The delay is handed to the manager's
    // ScheduleSource and is not used on the resume path.
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->m_DisableAudio)
        return;
    if (!IsAddedToManager())
    {
        ReportLogEntry("Can not play a disabled audio source", __LINE__, kLogModeWarning, GetInstanceID());
        return;
    }
    // The groups have to exist before a channel is routed, because both the resume path and the
    // new channel are put into m_dryGroup.
    SetupGroups();
    if (AudioMixerGroup* output = OutputAudioMixerGroup)
        if (AudioMixer* mixer = output->GetAudioMixer())
            mixer->Wake();
    AudioClip* clip = m_audioClip;
    if (clip != nullptr && clip->GetLoadState() == 0)
        clip->EnsureLoaded();

    // m_SourcePaused is set by the source's own pause and by the manager's global pause.
    // ApplyPauseState works it out again after m_Paused is cleared, so a source resumed here stays
    // silent while the global pause lasts.
    if (SoundChannelInstance* instance = MainInstance())
    {
        instance->setChannelGroup(m_dryGroup);
        if (instance->m_SourcePaused)
        {
            ApplyAllSettings();
            m_Paused = false;
            ApplyPauseState();
            return;
        }
        Stop(false);
    }

    // With a clip the channel comes from the clip. Without one, a script filter on the same object
    // can act as the sound generator, and PlayScriptFilter then fills m_Channel itself.
    if (clip != nullptr)
    {
        m_Channel = clip->CreateChannel(true, 0);
        if (MainInstance() == nullptr)
            return;
        clip->m_ChannelStarts.fetch_add(1, std::memory_order_relaxed);
        // The back pointer ties the instance to this source; the destructor clears it again for
        // channels that live longer.
        MainInstance()->m_Source = this;
    }
    else if (!PlayScriptFilter())
        return;
    SoundChannelInstance* instance = MainInstance();

    // Routing, filters, settings and start position are all in place before ScheduleSource hands
    // the source to the manager, so the sound begins with its proper volume, pitch and sample.
    instance->setChannelGroup(m_dryGroup);
    AttachFiltersToWetGroup();
    ApplyAllSettings();
    m_Paused = false;
    instance->SetPositionPCM(m_StartSample);
    manager->ScheduleSource(this, delay);
}

// Uses a script filter's DSP as the main channel's sound source when there is no clip. It returns
// true only once m_Channel holds a new instance, which Play relies on when it dereferences
// MainInstance afterwards.
bool AudioSource::PlayScriptFilter()
{
    std::vector<FMOD::DSP*> dsps;
    if (!CollectFilterDSPs(dsps, true))
        return false;
    // Only the first filter in component order is considered. CollectFilterDSPs returned true, so
    // the vector is not empty here. A DSP without user data is not a script filter and ends the
    // attempt with a warning.
    FMOD::DSP* dsp = dsps.front();
    void* userData = nullptr;
    dsp->getUserData(&userData);
    auto* filter = static_cast<AudioCustomFilter*>(userData);
    if (filter == nullptr)
    {
        GameObject* gameObject = GetGameObjectPtr();
        ReportLogEntry(Format("Only custom filters can be played. Please add a custom filter or an audioclip to the "
                              "audiosource (%s).",
                              gameObject != nullptr ? gameObject->GetName() : "")
                           .c_str(),
                       __LINE__, kLogModeWarning, 0);
        return false;
    }
    if (filter->m_Listener != nullptr)
    {
        ReportLogEntry("GameObject has both an AudioSource and an AudioListener attached. While built-in filters like "
                       "lowpass are instantiated separately, the custom script DSP filter components may only be used "
                       "by either the AudioSource or AudioListener at a time. In this case it was attached to the "
                       "AudioListener first, so it remains connected to this.",
                       __LINE__, kLogModeWarning, GetInstanceID());
        return false;
    }
    // The filter and the source now refer to each other. m_PlayingDSP also makes
    // AttachFiltersToWetGroup skip this DSP, and Stop undoes both links.
    filter->m_PlayingSource = this;
    m_PlayingDSP = dsp;
    // The DSP may still sit in the wet group's chain from an earlier one-shot; it is unhooked
    // before it becomes the head of a channel of its own.
    TORVO_FMOD_CHECK_TEXT(kAudioSourceSourcePath, m_PlayingDSP->remove(), "m_PlayingDSP->remove()");
    AudioManager* manager = GetAudioManagerPtr();
    FMOD::System* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    if (system == nullptr)
        return false;
    FMOD::Channel* channel = nullptr;
    // The third argument starts the channel paused, so that mode, frequency and the source's
    // settings are applied before it can be heard.
    const FMOD_RESULT result = system->playDSP(FMOD_CHANNEL_FREE, m_PlayingDSP, true, &channel);
    if (result != FMOD_OK || channel == nullptr)
    {
        if (result == FMOD_ERR_CHANNEL_ALLOC)
            ReportLogEntry("Ran out of virtual channels. Sound will not be played.", __LINE__, kLogModeWarning,
                           GetInstanceID());
        else
            ReportLogEntry(Format("Sound could not be played. FMOD Error: %s", FMOD_ErrorString(result)).c_str(),
                           __LINE__, kLogModeError, GetInstanceID());
        return false;
    }
    TORVO_FMOD_CHECK_TEXT(kAudioSourceSourcePath, channel->setMode(FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_NORMAL),
                          "fmodChannel->setMode (mode)");
    // The filter produces samples at the mixer's output rate. Giving the channel the same
    // frequency, say 48000 for a 48000 Hz mixer, makes the kit play them at normal speed.
    int rate = 0;
    TORVO_FMOD_CHECK_TEXT(kAudioSourceSourcePath, system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr),
                          "GetAudioManager().GetFMODSystem()->getSoftwareFormat(&samplerate, NULL, NULL, NULL, NULL, NULL)");
    TORVO_FMOD_CHECK_TEXT(kAudioSourceSourcePath, channel->setFrequency(float(rate)), "fmodChannel->setFrequency(samplerate)");
    // The instance gets an empty sound handle because no clip stands behind it. m_Channel takes
    // hold of it before the FMOD channel is attached.
    auto* instance = new SoundChannelInstance(SoundHandle(), true);
    m_Channel = SoundChannel(instance);
    instance->SetFMODChannel(channel);
    instance->m_Source = this;
    return true;
}

// Starts an extra channel beside the main one and records it in m_OneShots until ChannelFinished
// or the destructor frees the record. A null clip is ignored without a message, while a disabled
// source logs a warning.
void AudioSource::PlayOneShot(AudioClip* clip, float volumeScale)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->m_DisableAudio || clip == nullptr)
        return;
    if (!IsAddedToManager())
    {
        ReportLogEntry("Can not play a disabled audio source", __LINE__, kLogModeWarning, GetInstanceID());
        return;
    }
    SetupGroups();
    if (clip->GetLoadState() == 0)
        clip->EnsureLoaded();

    auto* shot = new OneShot();
    // The list links nodes, not records, so each node must point back to its OneShot before it is
    // pushed; ResumePlaybackAfterRestart reads this pointer from the list's last node.
    shot->node.owner = shot;
    shot->channel = clip->CreateChannel(true, 0);
    SoundChannelInstance* instance = shot->channel.Get();
    if (instance == nullptr)
    {
        // The record is not linked into the list yet, so deleting it is all the clean-up a failed
        // channel needs.
        delete shot;
        return;
    }
    clip->m_ChannelStarts.fetch_add(1, std::memory_order_relaxed);
    instance->m_IsOneShot = true;
    // The scale is not clamped, but a non-finite one would reach the kit's mix: it plays silent instead.
    instance->m_OneShotVolumeScale = std::isfinite(volumeScale) ? volumeScale : 0.0f;
    // The clip and the cleaned-up scale are also kept in the record, so CapturePlaybackForRestart
    // can rebuild the one-shot after the channel itself is gone.
    shot->clip = clip;
    shot->volumeScale = instance->m_OneShotVolumeScale;
    instance->UpdateVolume();
    instance->SetLoop(false);
    instance->m_Source = this;

    AttachFiltersToWetGroup();
    if (m_dryGroup != nullptr)
        instance->setChannelGroup(m_dryGroup);
    const FMOD_VECTOR position = ToKit(WorldPosition());
    instance->set3DAttributes(&position, nullptr);
    // From here on ForEachChannel reaches the new channel, so the record has to be in the list
    // before ApplyAllSettings and ApplyPauseState run.
    m_OneShots.push_back(shot->node);

    ApplyAllSettings();
    UpdateChannel3D(*instance);
    manager->AddSource(this);
    // Clearing m_Paused applies to the whole source: a main channel paused by Pause goes on as
    // well, unless the global pause holds it.
    m_Paused = false;
    ApplyPauseState();
}

// Ends the main channel and, on request, the one-shots. With stopOneShots false, any one-shot
// still running keeps the filters in the graph and the source registered with the manager.
void AudioSource::Stop(bool stopOneShots)
{
    m_HasScheduledStart = false;
    if (SoundChannelInstance* instance = MainInstance())
        instance->Stop();
    m_Channel = SoundChannel();

    if (stopOneShots)
    {
        // Stopping a channel reports its end back here, which frees its record: copy the handles first.
        std::vector<SoundChannel> stopList;
        stopList.reserve(size_t(m_OneShots.size()));
        m_OneShots.ForEach(
            [&stopList](OneShot* shot)
            {
                if (std::find(stopList.begin(), stopList.end(), shot->channel) == stopList.end())
                    stopList.push_back(shot->channel);
            });
        for (const SoundChannel& channel : stopList)
        {
            if (SoundChannelInstance* instance = channel.Get())
                instance->Stop();
        }
    }

    // Undoes PlayScriptFilter: the DSP leaves the graph and the filter forgets its source.
    // m_PlayingDSP is cleared last because the calls before it still need the pointer.
    if (m_PlayingDSP != nullptr)
    {
        TORVO_FMOD_CHECK_TEXT(kAudioSourceSourcePath, m_PlayingDSP->remove(), "m_PlayingDSP->remove()");
        void* filter = nullptr;
        if (TORVO_FMOD_CHECK_TEXT(kAudioSourceSourcePath, m_PlayingDSP->getUserData(&filter),
                                  "m_PlayingDSP->getUserData((void**)&filter)") &&
            filter != nullptr)
            static_cast<AudioCustomFilter*>(filter)->m_PlayingSource = nullptr;
        m_PlayingDSP = nullptr;
    }
    // The list is tested after the channels were stopped, since their end reports come back
    // through ChannelFinished, which unlinks the records.
    if (m_OneShots.empty())
    {
        // Nothing plays through the filters any more: they leave the graph until the next play.
        std::vector<FMOD::DSP*> dsps;
        // Passing false keeps a stop from creating a script filter that has not been used so far;
        // only those that exist are collected.
        CollectFilterDSPs(dsps, false);
        for (FMOD::DSP* dsp : dsps)
            TORVO_FMOD_CHECK_TEXT(kAudioSourceSourcePath, dsp->remove(), "dsp->remove()");
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->RemoveSource(this);
    }
}

// Reacts to a channel's end. For the main channel it drops the handle and any pending schedule;
// for a one-shot it frees the record. A channel that matches neither, such as one the source has
// already replaced, changes nothing.
void AudioSource::ChannelFinished(const SoundChannel& channel)
{
    if (channel == m_Channel)
    {
        m_Channel = SoundChannel();
        m_HasScheduledStart = false;
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->UnscheduleSource(this);
        return;
    }
    m_OneShots.ForEach(
        [&channel](OneShot* shot)
        {
            if (shot->channel == channel)
            {
                // The node is taken out of the list before its record is deleted, otherwise the
                // neighbours would still point into freed memory.
                shot->node.Unlink();
                delete shot;
            }
        });
}

// Pauses the main channel and all one-shots together. The flag stays set until Play or PlayOneShot
// clears it.
void AudioSource::Pause()
{
    m_Paused = true;
    ApplyPauseState();
}

// Moves the main channel's start later by the given number of DSP clock ticks. The sum is capped
// at the largest 64-bit value, as a wrapped one would lie in the past and start the sound at once.
void AudioSource::ShiftScheduledStart(uint64_t ticks)
{
    SoundChannelInstance* instance = MainInstance();
    if (instance == nullptr)
        return;
    uint32_t hi = 0, lo = 0;
    instance->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo);
    // The kit passes the 64-bit clock as two 32-bit halves. With hi 1, lo 0xFFFFFF00 and 0x200
    // ticks the sum is 0x200000100, written back as hi 2 and lo 0x100, so the carry is kept.
    const uint64_t start = (uint64_t(hi) << 32) | lo;
    const uint64_t shifted =
        ticks > std::numeric_limits<uint64_t>::max() - start ? std::numeric_limits<uint64_t>::max() : start + ticks;
    instance->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, uint32_t(shifted >> 32), uint32_t(shifted));
}

// Sets an absolute start on the DSP clock. The flag tells ApplyPauseState to move that start when
// a global pause ends; without a main channel neither is set.
void AudioSource::SetScheduledStart(uint64_t startTick)
{
    SoundChannelInstance* instance = MainInstance();
    if (instance == nullptr)
        return;
    instance->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, uint32_t(startTick >> 32), uint32_t(startTick));
    m_HasScheduledStart = true;
}

// Combines the global pause with the source's own and pushes the result to every channel. It also
// makes up for time a scheduled start loses during a global pause.
void AudioSource::ApplyPauseState()
{
    AudioManager* manager = GetAudioManagerPtr();
    const bool globallyPaused = manager != nullptr && manager->IsPaused(false);
    if (manager != nullptr)
    {
        // The DSP clock is noted once, when the global pause is first seen, and 0 means none is
        // noted. With a start at 96000, a pause seen at 48000 and lifted at 144000, the start
        // moves by 96000 to 192000, so the 48000 ticks still to wait are preserved.
        if (globallyPaused && m_PauseStartClock == 0)
            m_PauseStartClock = manager->GetDSPClock();
        else if (!globallyPaused && m_PauseStartClock != 0)
        {
            if (m_HasScheduledStart)
                ShiftScheduledStart(manager->GetDSPClock() - m_PauseStartClock);
            m_PauseStartClock = 0;
        }
    }
    const bool paused = globallyPaused || m_Paused;
    ForEachChannel(
        [paused](SoundChannelInstance& instance, bool)
        {
            instance.m_SourcePaused = paused;
            instance.UpdatePauseState();
        });
    UpdateEffectsActiveState(false);
}

// A scheduled source and one with one-shots count as playing unless the source itself is paused. A
// main channel on its own is judged by m_SourcePaused, which the global pause sets too.
bool AudioSource::IsPlaying() const
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager != nullptr && manager->IsScheduled(this) && !m_Paused)
        return true;
    if (!m_OneShots.empty() && !m_Paused)
        return true;
    SoundChannelInstance* instance = MainInstance();
    if (instance == nullptr)
        return false;
    bool playing = false;
    // When the kit cannot answer for the channel, an instance linked through m_PendingLink is
    // still waiting to start and counts as playing.
    if (instance->isPlaying(&playing) != FMOD_OK)
        return instance->m_PendingLink.IsLinked();
    if (!playing)
        return false;
    return !instance->m_SourcePaused;
}

// Records what is needed to start the same sounds again: clip, sample position, one-shot scale and
// pause state. It returns false when neither a main channel nor a one-shot was live, even if the
// paused flag was recorded.
bool AudioSource::CapturePlaybackForRestart(RestartPlayback& playback) const
{
    auto live = [](SoundChannelInstance& instance)
    {
        bool playing = false;
        return instance.isPlaying(&playing) == FMOD_OK ? playing : instance.m_PendingLink.IsLinked();
    };
    playback = RestartPlayback();
    playback.paused = m_Paused;
    SoundChannelInstance* instance = MainInstance();
    // The clip test leaves out a main channel fed by a script filter, as there is no clip position
    // to return to.
    if (instance != nullptr && m_audioClip.GetInstanceID() != 0 && live(*instance))
    {
        playback.main = true;
        instance->GetPositionPCM(&playback.sample);
    }
    // The const_cast only gives access to ForEach; the callback reads the records and leaves the
    // list as it is.
    const_cast<AudioList<OneShot>&>(m_OneShots).ForEach(
        [&](OneShot* shot)
        {
            SoundChannelInstance* oneShot = shot->channel.Get();
            if (oneShot == nullptr || shot->clip.GetInstanceID() == 0 || !live(*oneShot))
                return;
            RestartOneShot kept;
            kept.clip = shot->clip;
            kept.volumeScale = shot->volumeScale;
            oneShot->GetPositionPCM(&kept.sample);
            playback.oneShots.push_back(kept);
        });
    return playback.main || !playback.oneShots.empty();
}

// Starts the captured sounds again through the normal Play and PlayOneShot paths, then moves each
// to its old position. A source that is no longer added to the manager is left silent.
void AudioSource::ResumePlaybackAfterRestart(const RestartPlayback& playback)
{
    if (!IsAddedToManager())
        return;
    if (playback.main && m_audioClip.GetInstanceID() != 0)
    {
        // Play starts a new channel at the start sample: lend it the captured one, keeping the script's own.
        const uint32_t startSample = m_StartSample;
        m_StartSample = playback.sample;
        Play(0.0);
        m_StartSample = startSample;
    }
    for (const RestartOneShot& kept : playback.oneShots)
    {
        AudioClip* clip = kept.clip;
        if (clip == nullptr)
            continue;
        // PlayOneShot returns nothing, so a list that did not grow is the sign that no channel was
        // made. Without this test the position would be set on an older one-shot.
        const int before = m_OneShots.size();
        PlayOneShot(clip, kept.volumeScale);
        if (m_OneShots.size() == before)
            continue;
        // The newest record is the list's last: it goes on from where the old kit left it.
        OneShot* newest = m_OneShots.head.prev->owner;
        if (SoundChannelInstance* instance = newest != nullptr ? newest->channel.Get() : nullptr)
            instance->SetPositionPCM(kept.sample);
    }
    // The pause comes last because Play and PlayOneShot both clear m_Paused.
    if (playback.paused)
        Pause();
}

// With a main channel this is its live position; without one it is the position the next Play
// starts from. For example, a start sample of 22050 in a 44100 Hz clip reads as 0.5 seconds.
float AudioSource::GetTime() const
{
    if (SoundChannelInstance* instance = MainInstance())
    {
        uint32_t positionMS = 0;
        if (instance->GetPositionMS(&positionMS) != FMOD_OK)
            return 0.0f;
        return float(positionMS) * 0.001f;
    }
    AudioClip* clip = m_audioClip;
    // A clip with frequency 0 would make this a division by zero, so it reads as 0 seconds.
    if (clip != nullptr && clip->GetFrequency() != 0)
        return float(m_StartSample) / float(clip->GetFrequency());
    return 0.0f;
}

// Moves a running main channel and also keeps the sample for later plays, as Play seeks to
// m_StartSample. Without a clip there is no sample rate to convert with, so the start goes back to
// 0.
void AudioSource::SetTime(float seconds)
{
    AudioClip* clip = m_audioClip;
    if (clip == nullptr)
    {
        m_StartSample = 0;
        return;
    }
    const uint32_t sample = SecondsToSamples(seconds, clip->GetFrequency());
    if (SoundChannelInstance* instance = MainInstance())
        instance->SetPositionPCM(sample);
    m_StartSample = sample;
}

// Assigning the clip already in use leaves playback undisturbed. Any other clip first stops all
// channels, one-shots included, while the old clip is still assigned.
void AudioSource::SetAudioClip(AudioClip* clip)
{
    if (GetInstanceIdOfObject(clip) == m_audioClip.GetInstanceID())
        return;
    Stop(true);
    m_audioClip = clip;
}

// --- settings --------------------------------------------------------------------------------------------

void AudioSource::ApplyAllSettings()
{
    // Pushes every stored setting to the channels. The order matters in places: the minimum
    // distance goes before the maximum, which is limited against it, and the 3D update goes before
    // the volume, which uses the blend it computes.
    ConnectGroups();
    SetDopplerLevel(DopplerLevel);
    SetPitch(m_Pitch);
    SetPriority(Priority);
    SetMinDistance(MinDistance);
    SetMaxDistance(MaxDistance);
    // std::clamp returns NaN unchanged because comparisons with NaN are false, so NaN is tested
    // separately.
    Pan2D = std::isnan(Pan2D) ? 0.0f : std::clamp(Pan2D, -1.0f, 1.0f);
    UpdateChannels3D();
    SetVolume(m_Volume);
    SetLoop(Loop);
    SetMute(Mute);
    // This may create or release the spatializer through SetupGroups when the flag and the DSP
    // disagree.
    SetSpatialize(Spatialize);
}

// Stores the volume and sends it to each channel, where UpdateVolume combines it with the
// instance's other factors. m_Volume keeps the plain value, so the attenuation below is not
// applied twice on the next call.
void AudioSource::SetVolume(float volume)
{
    // NaN has no place in 0..1: the volume stays as it was rather than reaching the kit.
    if (!std::isnan(volume))
        m_Volume = std::clamp(volume, 0.0f, 1.0f);
    // With a spatializer the kit does not roll the source off: the source does, by the spatial blend.
    float channelVolume = m_Volume;
    // The blend fades between no attenuation at 0 and full attenuation at 1. With volume 0.8,
    // attenuation 0.25 and blend 0.5 the channel gets 0.8 * (-0.75 * 0.5 + 1) = 0.5.
    if (m_SpatializerData != nullptr)
        channelVolume = m_Volume * ((ComputeDistanceAttenuation() - 1.0f) * m_SpatializerData->spatialBlend + 1.0f);
    ForEachChannel(
        [channelVolume](SoundChannelInstance& instance, bool)
        {
            instance.m_SourceVolume = channelVolume;
            instance.UpdateVolume();
        });
}

// A refused pitch leaves both m_Pitch and the running channels as they were. ApplyAllSettings
// calls this with m_Pitch itself, so a stored value the current clip does not support logs the
// warning on each play.
void AudioSource::SetPitch(float pitch)
{
    if (std::isinf(pitch))
    {
        ReportLogEntry("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!", __LINE__,
                       kLogModeWarning, GetInstanceID());
        return;
    }
    if (std::isnan(pitch))
    {
        ReportLogEntry("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!", __LINE__,
                       kLogModeWarning, GetInstanceID());
        return;
    }
    AudioClip* clip = m_audioClip;
    // Playing backwards needs samples that can be read in any order, which a compressed clip that
    // is not fully decoded does not offer.
    if (pitch < 0.0f && clip != nullptr && clip->GetCompressionFormat() != 0 &&
        clip->m_LoadType != kAudioClipDecoded)
    {
        ReportLogEntry("Attempt to set pitch to a negative value in AudioSource::SetPitch ignored! This is only "
                       "supported for AudioClips which are stored in an uncompressed format or will be "
                       "decompressed at load time.",
                       __LINE__, kLogModeWarning, GetInstanceID());
        return;
    }
    // For a clip driven by a movie the pitch is limited to 0..3 instead of refused, and the
    // limited value is what gets stored.
    if (clip != nullptr && clip->GetLegacyData() != nullptr && clip->GetLegacyData()->m_Movie != nullptr)
        pitch = std::clamp(pitch, 0.0f, 3.0f);
    m_Pitch = pitch;
    ForEachChannel(
        [pitch](SoundChannelInstance& instance, bool)
        {
            instance.m_Pitch = pitch;
            instance.UpdatePitch();
        });
}

// One-shots are kept from looping, since a looping one would not end by itself and its record
// would stay in the list.
void AudioSource::SetLoop(bool loop)
{
    Loop = loop;
    ForEachChannel([loop](SoundChannelInstance& instance, bool oneShot) { instance.SetLoop(loop && !oneShot); });
}

void AudioSource::SetMute(bool mute)
{
    Mute = mute;
    ForEachChannel([mute](SoundChannelInstance& instance, bool) { instance.setMute(mute); });
}

// In FMOD 0 is the most important priority and 256 the least, so a higher number makes a channel
// more likely to lose its voice.
void AudioSource::SetPriority(int32_t priority)
{
    Priority = std::clamp(priority, 0, 256);
    ForEachChannel([this](SoundChannelInstance& instance, bool) { instance.setPriority(Priority); });
}

// --- 3D --------------------------------------------------------------------------------------------------

void AudioSource::SetDopplerLevel(float level)
{
    // A level that is not finite keeps the old one, which is still sent on so that new channels
    // receive it.
    DopplerLevel = std::isfinite(level) ? std::clamp(level, 0.0f, 5.0f) : DopplerLevel;
    ForEachChannel([this](SoundChannelInstance& instance, bool) { instance.set3DDopplerLevel(DopplerLevel); });
}

void AudioSource::SetMinDistance(float distance)
{
    if (std::isfinite(distance))
        MinDistance = std::max(distance, 0.0f);
    ForEachChannel([this](SoundChannelInstance& instance, bool)
                   { instance.set3DMinMaxDistance(MinDistance, MaxDistance); });
}

void AudioSource::SetMaxDistance(float distance)
{
    // The small offset keeps the maximum above the minimum for small distances. Beside a large
    // minimum it is lost: in float, 500 + 0.000001 is again 500, so code that divides by the
    // difference has to allow for zero.
    if (std::isfinite(distance))
        MaxDistance = std::max(distance, MinDistance + 0.000001f);
    ForEachChannel([this](SoundChannelInstance& instance, bool)
                   { instance.set3DMinMaxDistance(MinDistance, MaxDistance); });
}

// Overwrites the blend curve with one constant key, so a curve authored over distance is lost. NaN
// becomes 0, fully 2D.
void AudioSource::SetSpatialBlend(float blend)
{
    if (std::isnan(blend))
        blend = 0.0f;
    SetSingleKey(panLevelCustomCurve, std::clamp(blend, 0.0f, 1.0f));
    UpdateChannels3D();
}

// For a curve with several keys this is the first key's value, not the blend at the current
// distance.
float AudioSource::GetSpatialBlend() const
{
    // An empty curve counts as fully 2D.
    return panLevelCustomCurve.GetKeyCount() == 0 ? 0.0f : panLevelCustomCurve.GetKey(0).value;
}

// Curves run over d / MaxDistance, so a distance of 125 with a maximum of 500 is read at 0.25. A
// single key is a constant and is returned without evaluation; an empty curve gives the caller's
// fallback.
float AudioSource::SampleDistanceCurve(AnimationCurve& curve, float d, float fallback) const
{
    if (MaxDistance > 0.0f && curve.GetKeyCount() > 1)
        return curve.Evaluate(d / MaxDistance);
    return curve.GetKeyCount() == 0 ? fallback : curve.GetKey(0).value;
}

// Gives the volume factor for a distance by the chosen mode: 0 is inverse distance, 1 linear, 2
// the custom curve. Any other mode means no attenuation.
float AudioSource::EvaluateRolloff(float d)
{
    float factor = 1.0f;
    switch (rolloffMode)
    {
    case 0:
    {
        AudioManager* manager = GetAudioManagerPtr();
        const float scale = manager != nullptr ? manager->m_RolloffScale : 1.0f;
        // The global scale stretches only the part beyond MinDistance. With a minimum of 1, a
        // distance of 5 and a scale of 2, d becomes 1 + 2 * 4 = 9 and the factor drops from 1/5 to
        // 1/9.
        if (scale != 1.0f && MinDistance < d)
            d = MinDistance + scale * (d - MinDistance);
        // The lower bound on d avoids dividing by zero at the listener. Inside MinDistance the
        // quotient exceeds 1 and the final clamp brings it back to 1.
        factor = MinDistance / std::max(d, 0.000001f);
        break;
    }
    case 1:
        // Falls in a straight line from 1 at MinDistance to 0 at MaxDistance: with 10 and 110, a
        // distance of 35 gives 75 / 100 = 0.75. Equal distances would divide by zero and count as
        // no attenuation.
        factor = MaxDistance - MinDistance <= 0.0f ? 1.0f : (MaxDistance - d) / (MaxDistance - MinDistance);
        break;
    case 2:
        factor = MaxDistance > 0.0f ? SampleDistanceCurve(rolloffCustomCurve, d, 1.0f) : 1.0f;
        break;
    default:
        break;
    }
    // A NaN factor (from a NaN distance) counts as no attenuation rather than reaching the kit.
    return std::isnan(factor) ? 1.0f : std::clamp(factor, 0.0f, 1.0f);
}

// Without an active listener the distance is 0, as if the source were at the listener's position.
float AudioSource::ListenerDistance(const Vector3f& position) const
{
    AudioManager* manager = GetAudioManagerPtr();
    AudioListener* listener = manager != nullptr ? manager->GetActiveListener() : nullptr;
    return listener != nullptr ? Magnitude(position - listener->GetLastPosition()) : 0.0f;
}

// Computes the rolloff and lets a spatializer plug-in replace it. The built-in value stands when
// there is no callback, no plug-in state, a non-zero return code or a result that is not finite.
float AudioSource::ComputeDistanceAttenuation()
{
    const float d = ListenerDistance(WorldPosition());
    const float attenuation = EvaluateRolloff(d);
    if (m_SpatializerDSP == nullptr || m_SpatializerData == nullptr ||
        m_SpatializerData->distanceAttenuationCallback == nullptr)
        return attenuation;
    void* state = nullptr;
    if (m_SpatializerDSP->getUserData(&state) != FMOD_OK || state == nullptr)
        return attenuation;
    float replaced = 0.0f;
    const int answer = m_SpatializerData->distanceAttenuationCallback(static_cast<EffectPluginState*>(state), d,
                                                                      attenuation, &replaced);
    // A plug-in's answer reaches the mix only as a number the kit can use.
    return answer == 0 && std::isfinite(replaced) ? replaced : attenuation;
}

// Converts a linear mix to the kit's hundredths of a decibel. A mix of 0.5 gives 2000 *
// log10(0.5), cut to -602; 1 gives 0, and 1.1 gives about 1000. At 0 the logarithm has no finite
// value, so the floor of -10000 is used.
int32_t AudioSource::ReverbMixToMillibels(float mix)
{
    if (mix > 1.0f)
        return static_cast<int32_t>((mix - 1.0f) * 10000.0f);
    if (mix > 0.0f)
        return static_cast<int32_t>(2000.0f * std::log10(mix));
    return -10000;
}

// Refreshes one channel's position, velocity and distance effects. m_LastPosition is only read
// here; UpdateChannels3D moves it on after all channels are done, so they share the same velocity.
void AudioSource::UpdateChannel3D(SoundChannelInstance& instance)
{
    bool playing = false;
    // Only a handle the kit no longer knows ends the update; other errors let it go on, so the
    // stored settings are still applied.
    if (instance.isPlaying(&playing) == FMOD_ERR_INVALID_HANDLE)
        return;
    const Vector3f p = WorldPosition();
    const TimeManager* time = GetTimeManagerPtr();
    const float inverseDelta = time != nullptr ? time->GetInvDeltaTime() : 1.0f;
    const FMOD_VECTOR position = ToKit(p);
    // The velocity feeds the Doppler effect and is the move since the last update times the
    // inverse frame time: 0.5 units at 50 updates per second is 25 units per second.
    const FMOD_VECTOR velocity = ToKit((p - m_LastPosition) * inverseDelta);
    instance.set3DAttributes(&position, &velocity);
    const float d = ListenerDistance(p);
    ApplyLowPassByDistance(d);

    ApplySpatialSettings(instance, d);
    ApplyReverbZoneMix(instance, d);
    UpdateSpatializerMatrices();
}

// Samples blend and spread at distance d and gives them either to the kit or to the spatializer.
// The data block gets the real values, from which SetVolume later reads the blend.
void AudioSource::ApplySpatialSettings(SoundChannelInstance& instance, float d)
{
    // The NaN test follows the clamp because the clamp lets NaN through; a NaN blend then counts
    // as 2D.
    const float blendValue = std::clamp(SampleDistanceCurve(panLevelCustomCurve, d, 0.0f), 0.0f, 1.0f);
    const float blend = std::isnan(blendValue) ? 0.0f : blendValue;
    const float spreadValue = SampleDistanceCurve(spreadCustomCurve, d, 0.0f);
    // The curve holds the spread as a fraction of a full circle, so 0.25 becomes 90 degrees, and
    // values outside 0..1 stop at 0 or 360.
    const float spreadDegrees = spreadValue < 0.0f ? 0.0f : spreadValue > 1.0f ? 360.0f : spreadValue * 360.0f;
    const float spread = std::isnan(spreadDegrees) ? 0.0f : spreadDegrees;
    const float pan = std::isnan(Pan2D) ? 0.0f : std::clamp(Pan2D, -1.0f, 1.0f);
    if (m_SpatializerDSP != nullptr)
    {
        // The spatializer does the panning.
        instance.set3DPanLevel(1.0f);
        instance.set3DSpread(180.0f);
        instance.setPan(0.0f);
    }
    else
    {
        instance.set3DPanLevel(blend);
        instance.set3DSpread(spread);
        instance.setPan(pan);
    }
    if (m_SpatializerData != nullptr)
    {
        m_SpatializerData->spatialBlend = blend;
        m_SpatializerData->spread = spread;
        m_SpatializerData->stereoPan = pan;
    }
}

void AudioSource::ApplyReverbZoneMix(SoundChannelInstance& instance, float d)
{
    const float mixValue = BypassReverbZones ? 0.0f : SampleDistanceCurve(reverbZoneMixCustomCurve, d, 1.0f);
    const float mix = std::isnan(mixValue) ? 0.0f : std::clamp(mixValue, 0.0f, 1.1f);
    // The current properties are read first so that only Room changes; writing a zeroed structure
    // would overwrite the channel's other reverb settings.
    FMOD_REVERB_CHANNELPROPERTIES props{};
    TORVO_FMOD_CHECK_TEXT(kAudioSourceSourcePath, instance.getReverbProperties(&props),
                          "channel->getReverbProperties (&props)");
    props.Room = ReverbMixToMillibels(mix);
    TORVO_FMOD_CHECK_TEXT(kAudioSourceSourcePath, instance.setReverbProperties(&props),
                          "channel->setReverbProperties(&props)");
    if (m_SpatializerData != nullptr)
        m_SpatializerData->reverbZoneMix = mix;
}

// Copies the source's and the listener's world matrices into the spatializer's data block. A
// source without a transform uses the identity matrix.
void AudioSource::UpdateSpatializerMatrices()
{
    if (m_SpatializerDSP == nullptr || m_SpatializerData == nullptr)
        return;
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    const Matrix4x4f source =
        transform != nullptr ? transform->GetLocalToWorldMatrix() : Matrix4x4f(Matrix4x4f::kIdentity);
    AudioManager* manager = GetAudioManagerPtr();
    AudioListener* listener = manager != nullptr ? manager->GetActiveListener() : nullptr;
    // With no active listener the source's own matrix stands in, so the plug-in sees both at the
    // same place and facing the same way.
    const Matrix4x4f& ears = listener != nullptr ? listener->GetListenerMatrix() : source;
    std::copy(std::begin(source.m_Data), std::end(source.m_Data), m_SpatializerData->sourceMatrix);
    std::copy(std::begin(ears.m_Data), std::end(ears.m_Data), m_SpatializerData->listenerMatrix);
}

void AudioSource::UpdateChannels3D()
{
    ForEachChannel([this](SoundChannelInstance& instance, bool) { UpdateChannel3D(instance); });
    // The position moves on only after every channel has used the old one for its velocity. The
    // volume follows because, with a spatializer, it depends on the new distance and blend.
    m_LastPosition = WorldPosition();
    SetVolume(m_Volume);
}

// Refreshes the 3D state here in mode 2 and in FixedUpdate in mode 1, so a source is refreshed in
// one loop only. Mode 0 means undecided and is resolved by whichever loop runs first.
void AudioSource::Update()
{
    if (m_VelocityUpdateMode == 0 && GetGameObjectPtr() != nullptr)
        m_VelocityUpdateMode = AudioListener::ResolveVelocityUpdateMode(GetGameObject());
    if (m_VelocityUpdateMode == 2 && IsAddedToManager())
        UpdateChannels3D();
}

void AudioSource::FixedUpdate()
{
    if (m_VelocityUpdateMode == 0 && GetGameObjectPtr() != nullptr)
        m_VelocityUpdateMode = AudioListener::ResolveVelocityUpdateMode(GetGameObject());
    if (m_VelocityUpdateMode == 1 && IsAddedToManager())
        UpdateChannels3D();
}

// --- groups ----------------------------------------------------------------------------------------------

void AudioSource::SetupGroups()
{
    // Creates whatever is missing from the source's part of the graph and links it up. Existing
    // groups are kept, so repeated calls are cheap; without a running FMOD system nothing happens.
    AudioManager* manager = GetAudioManagerPtr();
    FMOD::System* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    if (system == nullptr)
        return;
    if (m_dryGroup == nullptr)
        TORVO_FMOD_CHECK_TEXT(kAudioSourceSourcePath, system->createChannelGroup("ASrcDryGroup", &m_dryGroup),
                              "GetAudioManager().GetFMODSystem()->createChannelGroup(\"ASrcDryGroup\", &m_dryGroup)");
    if (m_wetGroup == nullptr)
        TORVO_FMOD_CHECK_TEXT(kAudioSourceSourcePath, system->createChannelGroup("ASrcWetGroup", &m_wetGroup),
                              "GetAudioManager().GetFMODSystem()->createChannelGroup(\"ASrcWetGroup\", &m_wetGroup)");
    // The spatializer follows the Spatialize flag: it is released when the flag is off and created
    // once when it is on. After a failed creation the DSP stays null, so a later call tries again
    // and may log again.
    if (!Spatialize)
        ReleaseSpatializer();
    else if (m_SpatializerDSP == nullptr && manager->HasSpatializerPluginName())
    {
        const EffectPluginRef spatializer = manager->GetSpatializerDefinition();
        if (!spatializer.IsValid())
            ReportLogEntry("Audio source failed to initialize audio spatializer. An audio spatializer is specified "
                           "in the audio project settings, but the associated plugin was not found or initialized "
                           "properly. Please make sure that the selected spatializer is compatible with the target.",
                           __LINE__, kLogModeWarning, GetInstanceID());
        else
        {
            void* data = nullptr;
            m_SpatializerDSP = spatializer.CreateDSP(system, nullptr, nullptr, &data);
            m_SpatializerData = m_SpatializerDSP != nullptr ? static_cast<SpatializerData*>(data) : nullptr;
            // In the dry group the spatializer works on the source's sound before the filters of
            // the wet group get it.
            if (m_SpatializerDSP != nullptr && m_dryGroup != nullptr)
                m_dryGroup->addDSP(m_SpatializerDSP, nullptr);
            if (m_SpatializerDSP == nullptr)
                ReportLogEntry("Audio source failed to initialize audio spatializer. Please check that the project "
                               "audio settings and make sure that the selected spatializer is compatible with the "
                               "target.",
                               __LINE__, kLogModeWarning, GetInstanceID());
        }
    }
    // Linking comes first; the 3D update then fills a newly created spatializer's data and moves
    // the panning from the kit to the plug-in.
    ConnectGroups();
    UpdateChannels3D();
}

// The groups are touched only when the flag and the existing DSP disagree, so calling this from
// ApplyAllSettings normally costs nothing.
void AudioSource::SetSpatialize(bool spatialize)
{
    if (Spatialize != spatialize)
        Spatialize = spatialize;
    if (Spatialize != (m_SpatializerDSP != nullptr))
        SetupGroups();
}

// The data block came from the DSP's creation, so its pointer is dropped together with the DSP.
// With both null, the kit does the panning and rolloff again.
void AudioSource::ReleaseSpatializer()
{
    m_SpatializerData = nullptr;
    if (m_SpatializerDSP != nullptr)
        m_SpatializerDSP->release();
    m_SpatializerDSP = nullptr;
}

// Links dry into wet and wet into the output, or dry straight into the output when effects are
// bypassed. Groups move only if their parent differs, so this can run on every settings update.
void AudioSource::ConnectGroups()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || m_dryGroup == nullptr || m_wetGroup == nullptr)
        return;
    // The output group's channel group in its mixer's runtime, else one of the manager's groups.
    FMOD::ChannelGroup* newParentGroup = nullptr;
    if (AudioMixerGroup* output = OutputAudioMixerGroup)
        if (AudioMixer* mixer = output->GetAudioMixer(); mixer != nullptr && mixer->EnsureRuntime())
            newParentGroup = mixer->GetGroupChannelGroup(output->m_GroupID.words);
    // The fallback is used without an output group and also when its mixer cannot provide a
    // channel group, so the source is still heard.
    if (newParentGroup == nullptr)
        newParentGroup = BypassListenerEffects ? manager->GetChannelGroup_NoFX_UseVolume()
                                               : manager->GetChannelGroup_FX_UseVolume();
    if (newParentGroup == nullptr)
        return;
    // A failed parent query leaves the parent unknown, and the group is added again.
    FMOD::ChannelGroup* parentGroup = nullptr;
    TORVO_FMOD_CHECK_TEXT(kAudioSourceSourcePath, m_dryGroup->getParentGroup(&parentGroup),
                          "m_dryGroup->getParentGroup(&parentGroup)");
    if (BypassEffects)
    {
        if (parentGroup != newParentGroup)
            TORVO_FMOD_CHECK_TEXT(kAudioSourceSourcePath, newParentGroup->addGroup(m_dryGroup),
                                  "newParentGroup->addGroup(m_dryGroup)");
    }
    else if (parentGroup != m_wetGroup)
        TORVO_FMOD_CHECK_TEXT(kAudioSourceSourcePath, m_wetGroup->addGroup(m_dryGroup),
                              "m_wetGroup->addGroup(m_dryGroup)");
    // Cleared before the second query, so a failed call cannot leave the dry group's parent to be
    // taken for the wet group's.
    parentGroup = nullptr;
    TORVO_FMOD_CHECK_TEXT(kAudioSourceSourcePath, m_wetGroup->getParentGroup(&parentGroup),
                          "m_wetGroup->getParentGroup(&parentGroup)");
    if (parentGroup != newParentGroup)
        TORVO_FMOD_CHECK_TEXT(kAudioSourceSourcePath, newParentGroup->addGroup(m_wetGroup),
                              "newParentGroup->addGroup(m_wetGroup)");
    UpdateEffectsActiveState(false);
}

// Gathers the filter DSPs in component order. The create flag concerns script filters only: true
// makes a missing one, false takes just those that exist. Returns whether dsps holds anything.
bool AudioSource::CollectFilterDSPs(std::vector<FMOD::DSP*>& dsps, bool create)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return false;
    for (int32_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Torvo::Component* component = gameObject->GetComponentPtrAtIndex(i);
        if (component == nullptr)
            continue;
        FMOD::DSP* dsp = nullptr;
        if (auto* filter = dynamic_instanceID_cast<AudioFilter>(component))
            dsp = filter->GetOrCreateDSP();
        if (dsp == nullptr)
        {
            if (auto* behaviour = dynamic_instanceID_cast<MonoBehaviour>(component))
                dsp = static_cast<FMOD::DSP*>(create ? behaviour->GetAudioFilter()
                                                     : behaviour->GetExistingAudioFilter());
        }
        if (dsp != nullptr)
            dsps.push_back(dsp);
    }
    return !dsps.empty();
}

// Rebuilds the wet group's filter chain from the components. Each DSP is removed before it is
// added, so running this again restores the order without linking a filter twice.
void AudioSource::AttachFiltersToWetGroup()
{
    if (m_wetGroup == nullptr)
        return;
    std::vector<FMOD::DSP*> dsps;
    CollectFilterDSPs(dsps, true);
    // Each goes to the head of the chain: the last component's filter processes first.
    for (FMOD::DSP* dsp : dsps)
    {
        // The script filter the source plays as its main channel stays out of its own wet group.
        if (dsp == m_PlayingDSP)
            continue;
        TORVO_FMOD_CHECK_TEXT(kAudioSourceSourcePath, dsp->remove(), "dsp->remove()");
        TORVO_FMOD_CHECK_TEXT(kAudioSourceSourcePath, m_wetGroup->addDSP(dsp, nullptr), "m_wetGroup->addDSP(dsp, 0)");
    }
}

// True when no channel can be heard, which includes having no channel at all. A failed query
// leaves isVirtual at true and counts the same way.
bool AudioSource::AreAllChannelsVirtual()
{
    bool allVirtual = true;
    ForEachChannel(
        [&allVirtual](SoundChannelInstance& instance, bool oneShot)
        {
            bool isVirtual = true;
            instance.isVirtual(&isVirtual);
            // The main channel sets the result and the one-shots can only lower it: a real main
            // channel with a virtual one-shot gives false, so the effects stay on.
            allVirtual = oneShot ? allVirtual && isVirtual : isVirtual;
        });
    return allVirtual;
}

// Switches the effect DSPs off while all channels are virtual, to save processing. If the manager
// does not virtualize effects, an unforced call does nothing and a forced one turns them on.
void AudioSource::UpdateEffectsActiveState(bool force)
{
    AudioManager* manager = GetAudioManagerPtr();
    const bool virtualizeEffects = manager != nullptr && manager->m_VirtualizeEffects;
    if (!force && !virtualizeEffects)
        return;
    const bool active = virtualizeEffects ? !AreAllChannelsVirtual() : true;
    if (m_SpatializerDSP != nullptr)
        TORVO_FMOD_CHECK_TEXT(kAudioSourceSourcePath, m_SpatializerDSP->setActive(active),
                              "m_SpatializerDSP->setActive (active)");
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    for (int32_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        auto* filter = dynamic_instanceID_cast<AudioFilter>(gameObject->GetComponentPtrAtIndex(i));
        // BypassEffects turns off the built-in filters but not the spatializer, which only follows
        // the channels' state.
        if (FMOD::DSP* dsp = filter != nullptr ? filter->GetOrCreateDSP() : nullptr)
            dsp->setActive(active && !BypassEffects);
    }
}

// Sets the object's low-pass cutoff from its level curve at distance d. The filter sits behind the
// groups, so one cutoff applies to all channels of the source.
void AudioSource::ApplyLowPassByDistance(float d)
{
    GameObject* gameObject = GetGameObjectPtr();
    auto* filter = gameObject != nullptr ? gameObject->QueryComponent<AudioLowPassFilter>() : nullptr;
    if (filter == nullptr)
        return;
    const float level =
        SampleDistanceCurve(filter->lowpassLevelCustomCurve, d, AudioLowPassFilter::kDefaultLevel);
    // A NaN level (from a NaN distance) reads as the filter's own cutoff rather than reaching the kit.
    filter->ApplyCutoff(std::isnan(level) ? filter->GetCutoffFrequency() : AudioLowPassFilter::LevelToCutoff(level));
}

// Takes the graph apart from the inside out: channels, filters, spatializer, then the groups that
// held them. The pointers are cleared so that SetupGroups builds everything afresh on the next
// play.
void AudioSource::ReleaseGroupsAndDSPs()
{
    Stop(true);
    if (GameObject* gameObject = GetGameObjectPtr())
        ReleaseFilterDSPs(*gameObject);
    ReleaseSpatializer();
    if (m_dryGroup != nullptr)
        TORVO_FMOD_CHECK_TEXT(kAudioSourceSourcePath, m_dryGroup->release(), "m_dryGroup->release()");
    m_dryGroup = nullptr;
    if (m_wetGroup != nullptr)
        TORVO_FMOD_CHECK_TEXT(kAudioSourceSourcePath, m_wetGroup->release(), "m_wetGroup->release()");
    m_wetGroup = nullptr;
}

// --- lifecycle -------------------------------------------------------------------------------------------

void AudioSource::Reset()
{
    Super::Reset();
    m_Volume = 1.0f;
    m_Pitch = 1.0f;
    Priority = 128;
    Loop = false;
    Pan2D = 0.0f;
    DopplerLevel = 1.0f;
    MinDistance = 1.0f;
    MaxDistance = 500.0f;
    rolloffMode = 0;
    Mute = Spatialize = BypassEffects = BypassListenerEffects = BypassReverbZones = false;
    m_PlayOnAwake = true;
    // The curves are only emptied here. CheckConsistency refills them with its defaults: blend 0,
    // spread 0, reverb zone mix 1 and a rolloff from 1 down to 0.
    for (AnimationCurve* curve : {&panLevelCustomCurve, &reverbZoneMixCustomCurve, &spreadCustomCurve,
                                  &rolloffCustomCurve})
    {
        curve->GetKeys().clear();
        curve->InvalidateCache();
    }
    CheckConsistency();
}

// Brings stored or edited fields into the ranges the rest of the code expects. It runs on the
// fields alone and does not touch running channels.
void AudioSource::CheckConsistency()
{
    Super::CheckConsistency();
    // A value that is not a number would pass every clamp and reach the kit: it gets its default.
    const std::pair<float*, float> defaults[] = {{&m_Volume, 1.0f},     {&m_Pitch, 1.0f},
                                                 {&DopplerLevel, 1.0f}, {&MinDistance, 1.0f},
                                                 {&MaxDistance, 500.0f}, {&Pan2D, 0.0f}};
    for (const auto& [value, fallback] : defaults)
    {
        if (std::isnan(*value))
            *value = fallback;
    }
    m_Volume = std::clamp(m_Volume, 0.0f, 1.0f);
    Priority = std::clamp(Priority, 0, 256);
    m_Pitch = std::clamp(m_Pitch, -3.0f, 3.0f);
    DopplerLevel = std::clamp(DopplerLevel, 0.0f, 5.0f);
    if (MinDistance < 0.0f)
        MinDistance = 0.0f;
    // The maximum is corrected after the minimum, because its lower bound depends on the final
    // minimum.
    if (MaxDistance < MinDistance + 0.000001f)
        MaxDistance = MinDistance + 0.000001f;

    // An empty rolloff curve becomes a smooth fall from 1 at the source to 0 at MaxDistance, as
    // the time axis is the fraction of that distance.
    if (rolloffCustomCurve.GetKeyCount() == 0)
    {
        rolloffCustomCurve.AddKey(Keyframe(0.0f, 1.0f, 0.0f, 0.0f));
        rolloffCustomCurve.AddKey(Keyframe(1.0f, 0.0f, 0.0f, 0.0f));
    }
    else if (rolloffCustomCurve.GetKeyCount() == 1)
        rolloffCustomCurve.GetKey(0).value = std::clamp(rolloffCustomCurve.GetKey(0).value, 0.0f, 1.0f);
    rolloffCustomCurve.InvalidateCache();
    EnsureSingleKeyCurve(panLevelCustomCurve, 0.0f, 0.0f, 1.0f);
    EnsureSingleKeyCurve(spreadCustomCurve, 0.0f, 0.0f, 1.0f);
    EnsureSingleKeyCurve(reverbZoneMixCustomCurve, 1.0f, 0.0f, 1.1f);

    // Older data kept the 3D choice in the clip. For a clip marked as not 3D the source is made 2D
    // and taken out of the reverb zones. The reverb curve has at least one key by now, thanks to
    // EnsureSingleKeyCurve above.
    AudioClip* clip = m_NeedsUpgrade ? static_cast<AudioClip*>(m_audioClip) : nullptr;
    if (clip != nullptr && panLevelCustomCurve.GetKeyCount() == 1 && !clip->m_Legacy3D)
    {
        panLevelCustomCurve.GetKey(0).value = 0.0f;
        reverbZoneMixCustomCurve.GetKey(0).value = 0.0f;
        panLevelCustomCurve.InvalidateCache();
        reverbZoneMixCustomCurve.InvalidateCache();
    }
}

// --- serialization -------------------------------------------------------------------------------------

namespace
{
// The stored volume range and rolloff factor of version-1 data; a record that lacks them rolls off as
// 1 / distance over the full volume range.
struct LegacyRolloff
{
    float minVolume = 0.0f;
    float maxVolume = 1.0f;
    float rolloffFactor = 1.0f;
};
} // namespace

// Reads and writes the fields for each transfer type. The order and names of the calls make up the
// stored layout, so changing either affects existing data, and a new layout needs a higher version
// with an upgrade step.
template <class TransferFunction> void AudioSource::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    if constexpr (TransferFunction::IsSafeBinaryReader())
    {
        if (!transfer.IsCurrentVersion())
            m_NeedsUpgrade = true;
        // Version 1 has its own short field list, so it is read separately and returns before the
        // current layout. Its rolloff numbers are turned into a custom curve, and mode 2 selects
        // that curve.
        if (transfer.IsVersion(1))
        {
            LegacyRolloff legacy;
            transfer.Transfer(m_audioClip, "m_audioClip");
            transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
            transfer.Transfer(m_Volume, "m_Volume");
            transfer.Transfer(m_Pitch, "m_Pitch");
            transfer.Transfer(legacy.minVolume, "m_MinVolume");
            transfer.Transfer(legacy.maxVolume, "m_MaxVolume");
            transfer.Transfer(legacy.rolloffFactor, "m_RolloffFactor");
            transfer.Transfer(Loop, "Loop");
            BuildLegacyRolloffCurve(legacy.rolloffFactor, legacy.minVolume, legacy.maxVolume);
            rolloffMode = 2;
            return;
        }
    }
    transfer.Transfer(OutputAudioMixerGroup, "OutputAudioMixerGroup");
    transfer.Transfer(m_audioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake", kMetaFlagSetting);
    // Realigns the stream after a bool, so the wider values that follow start on an aligned
    // position.
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(Loop, "Loop");
    transfer.Transfer(Mute, "Mute");
    transfer.Transfer(Spatialize, "Spatialize");
    transfer.Align();
    transfer.Transfer(Priority, "Priority");
    transfer.Transfer(DopplerLevel, "DopplerLevel");
    transfer.Transfer(MinDistance, "MinDistance");
    transfer.Transfer(MaxDistance, "MaxDistance");
    transfer.Transfer(Pan2D, "Pan2D");
    transfer.Transfer(rolloffMode, "rolloffMode");
    transfer.Transfer(BypassEffects, "BypassEffects");
    transfer.Transfer(BypassListenerEffects, "BypassListenerEffects");
    transfer.Transfer(BypassReverbZones, "BypassReverbZones");
    transfer.Align();
    transfer.Transfer(rolloffCustomCurve, "rolloffCustomCurve");
    transfer.Transfer(panLevelCustomCurve, "panLevelCustomCurve");
    transfer.Transfer(spreadCustomCurve, "spreadCustomCurve");
    transfer.Transfer(reverbZoneMixCustomCurve, "reverbZoneMixCustomCurve");
    if constexpr (TransferFunction::IsSafeBinaryReader())
    {
        // Version 2 kept the distance curves over absolute distance; they are over d / MaxDistance now.
        // A damaged distance (not above 0, not finite) leaves them as stored rather than infinite.
        if (transfer.IsVersion(2) && MaxDistance > 0.0f && std::isfinite(MaxDistance))
        {
            // Only the key times change, not the values: with a maximum of 500, a key at distance
            // 250 moves to 0.5, which is where SampleDistanceCurve looks for it.
            const float scale = 1.0f / MaxDistance;
            rolloffCustomCurve.ScaleTime(scale);
            panLevelCustomCurve.ScaleTime(scale);
            spreadCustomCurve.ScaleTime(scale);
        }
    }
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(AudioSource)

void AudioSource::BuildLegacyRolloffCurve(float rolloffFactor, float minVolume, float maxVolume)
{
    // Samples the old rolloff formula into curve keys. m_Volume must already be read, because it
    // scales the result.
    const float volume = m_Volume;
    auto attenuation = [&](float t)
    {
        // The result is volume / ((t - 1) * factor + 1), so volume 1 and factor 0.5 give 1/3 at t
        // = 5. Near the source the denominator can reach zero or below, for example at t = 0 with
        // factor 1, and the plain volume is used. The minimum is applied last and wins over the
        // maximum.
        const float denominator = (t - 1.0f) * rolloffFactor + 1.0f;
        const float v = denominator > 0.0f ? volume / denominator : volume;
        return std::max(std::min(v, maxVolume), minVolume);
    };
    rolloffCustomCurve.GetKeys().clear();
    rolloffCustomCurve.AddKey(Keyframe(0.0f, attenuation(0.0f), 0.0f, 0.0f));
    // The key times double from 0.1, so keys lie close together where the curve is steep. A
    // maximum of 500 gives 13 of them, up to 409.6, plus one at each end.
    for (float t = 0.1f; t < MaxDistance; t *= 2.0f)
    {
        // The slopes are measured over a tenth of t on each side. Taking them separately keeps the
        // kinks where the volume reaches its minimum or maximum.
        const float step = t / 10.0f;
        const float value = attenuation(t);
        rolloffCustomCurve.AddKey(Keyframe(t, value, (value - attenuation(t - step)) / step,
                                           (attenuation(t + step) - value) / step));
    }
    rolloffCustomCurve.AddKey(Keyframe(MaxDistance, attenuation(MaxDistance), 0.0f, 0.0f));
    rolloffCustomCurve.InvalidateCache();
}

// Loaded values reach running channels only while the source is added to the manager. Otherwise
// they wait in the fields until the next play applies them.
void AudioSource::AfterLoad(int32_t awakeMode)
{
    if (IsAddedToManager())
    {
        ApplyAllSettings();
        if ((awakeMode & 0xD) != 0)
            m_LastPosition = WorldPosition();
    }
    Super::AfterLoad(awakeMode);
}

// Starts the sound as the source is enabled, but only in a world that is playing for scripts, so
// loading it elsewhere stays silent.
void AudioSource::AddToManager()
{
    if (m_PlayOnAwake && IsWorldPlayingForScripts())
        Play(0.0);
}

// A disabled source keeps no channels or groups; the next Play or PlayOneShot creates the groups
// again.
void AudioSource::RemoveFromManager()
{
    Stop(true);
    ReleaseGroupsAndDSPs();
}
