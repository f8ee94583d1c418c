/*
 * Stands between the engine's audio sources and the kit's channels. An instance can exist before
 * it has a kit channel: setters then record values, and SetFMODChannel replays them once the
 * channel arrives. When the kit reports the end of the channel, the callback deletes the instance,
 * and its destructor tells the source and empties the weak record. SoundChannel handles share that
 * record and count references to it, so they never keep the instance itself alive. Creation,
 * attaching, stopping and access through a handle are asserted to happen on the audio main thread.
 */
#include "engine/audio/sound/SoundChannel.h"

#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioErrors.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/AudioSource.h"

// Reports a failed kit call with this source path and the given text. It also works as a
// condition: the channel callback gives up when it yields false.
#define SC_CHECK(call, text) TORVO_FMOD_CHECK_TEXT(kSoundChannelSourcePath, call, text)

namespace
{
// Kit user data is an untyped pointer, so the tag is compared before the cast. Null, a foreign tag
// or an empty record gives null.
SoundChannelInstance* ChannelFromUserData(void* userData)
{
    const SoundUserDataGeneric* record = static_cast<const SoundUserDataGeneric*>(userData);
    if (record == nullptr || record->tag != GetSoundChannelUserDataTag() || record->object == nullptr)
        return nullptr;
    return static_cast<SoundChannelInstance*>(record->object);
}
} // namespace

// Replays the recorded settings on a channel that has just been attached. Only flagged values are
// sent, so settings nobody touched keep the kit's own defaults.
void SoundChannelInstance::ParameterBuffer::Apply(FMOD::Channel* channel)
{
    if (!anyPending)
        return;
    anyPending = false;
    if (mutePending)
        SC_CHECK(channel->setMute(mute), "channel->setMute(mute)");
    if (loopPending)
        channel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF);
    if (positionPending)
        SC_CHECK(channel->setPosition(position_pcm, FMOD_TIMEUNIT_PCM),
                 "channel->setPosition(position_pcm, FMOD_TIMEUNIT_PCM)");
    if (groupPending)
        SC_CHECK(channel->setChannelGroup(group), "channel->setChannelGroup(group)");
    if (priorityPending)
        SC_CHECK(channel->setPriority(priority), "channel->setPriority(priority)");
    if (reverbPending)
        SC_CHECK(channel->setReverbProperties(&reverbproperties),
                 "channel->setReverbProperties(&reverbproperties)");
    if (delayPending[FMOD_DELAYTYPE_DSPCLOCK_START])
        SC_CHECK(channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, delayhi[FMOD_DELAYTYPE_DSPCLOCK_START],
                                   delaylo[FMOD_DELAYTYPE_DSPCLOCK_START]),
                 "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, delayhi[FMOD_DELAYTYPE_DSPCLOCK_START], "
                 "delaylo[FMOD_DELAYTYPE_DSPCLOCK_START])");
    if (delayPending[FMOD_DELAYTYPE_DSPCLOCK_END])
        SC_CHECK(channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, delayhi[FMOD_DELAYTYPE_DSPCLOCK_END],
                                   delaylo[FMOD_DELAYTYPE_DSPCLOCK_END]),
                 "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, delayhi[FMOD_DELAYTYPE_DSPCLOCK_END], "
                 "delaylo[FMOD_DELAYTYPE_DSPCLOCK_END])");
    if (delayPending[FMOD_DELAYTYPE_DSPCLOCK_PAUSE])
        SC_CHECK(channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_PAUSE, delayhi[FMOD_DELAYTYPE_DSPCLOCK_PAUSE],
                                   delaylo[FMOD_DELAYTYPE_DSPCLOCK_PAUSE]),
                 "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_PAUSE, delayhi[FMOD_DELAYTYPE_DSPCLOCK_PAUSE], "
                 "delaylo[FMOD_DELAYTYPE_DSPCLOCK_PAUSE])");
    if (panPending)
        SC_CHECK(channel->setPan(pan), "channel->setPan(pan)");
    // One flag covers position and velocity: set3DAttributes raises posPending for a velocity
    // alone too, and both buffered vectors are sent together.
    if (posPending)
        SC_CHECK(channel->set3DAttributes(&pos, &vel), "channel->set3DAttributes(&pos, &vel)");
    if (dopplerPending)
        SC_CHECK(channel->set3DDopplerLevel(dopplerlevel), "channel->set3DDopplerLevel(dopplerlevel)");
    if (distPending)
        SC_CHECK(channel->set3DMinMaxDistance(minDist, maxDist),
                 "channel->set3DMinMaxDistance(minDist, maxDist)");
    if (panlevelPending)
        SC_CHECK(channel->set3DPanLevel(panlevel), "channel->set3DPanLevel(panlevel)");
    if (spreadPending)
        SC_CHECK(channel->set3DSpread(spread), "channel->set3DSpread(spread)");
    mutePending = loopPending = positionPending = groupPending = priorityPending = reverbPending = false;
    std::fill(std::begin(delayPending), std::end(delayPending), false);
    panPending = posPending = velPending = dopplerPending = distPending = panlevelPending = spreadPending =
        false;
}

// Registers the new instance with the sound manager, if there is one, and creates the weak record
// whose first reference belongs to the instance. No kit channel exists yet, so the setters buffer
// until SetFMODChannel is called.
SoundChannelInstance::SoundChannelInstance(const SoundHandle& sound, bool paused)
    : m_SoundHandle(sound), m_SourcePaused(paused)
{
    AssertAudioMainThread("SoundChannelInstance::SoundChannelInstance(SoundHandle, bool)");
    m_UserData.tag = GetSoundChannelUserDataTag();
    m_UserData.object = this;
    m_UserData.typeText = GetSoundChannelUserDataText();
    // List walks reach the instance through a node's owner, so this must be set before any of the
    // nodes is linked.
    m_SoundLink.owner = m_PendingLink.owner = m_ManagerLink.owner = this;
    m_WeakData = new AudioWeakData<SoundChannelInstance>(this);
    if (SoundManager* manager = GetSoundManager())
        manager->m_Channels.push_back(m_ManagerLink);
}

// Reporting comes first because it builds a handle from the weak record, which must still exist
// and still point here.
SoundChannelInstance::~SoundChannelInstance()
{
    ReportFinishedToSource();
    m_SoundLink.Unlink();
    m_PendingLink.Unlink();
    m_ManagerLink.Unlink();
    // Cleared before the reference is dropped: other handles may keep the record alive, and they
    // must read empty from now on.
    m_WeakData->target = nullptr;
    m_WeakData->Release();
    m_WeakData = nullptr;
    m_SoundHandle.Release();
}

// Attaches the kit channel and brings it up to date with everything set so far. Passing null only
// detaches: nothing is sent and the buffered values stay.
void SoundChannelInstance::SetFMODChannel(FMOD::Channel* channel)
{
    AssertAudioMainThread("void SoundChannelInstance::SetFMODChannel(FMOD::Channel *)");
    m_FMODChannel = channel;
    if (channel == nullptr)
        return;
    // The user data goes in before the callback is installed, as the callback finds its instance
    // through it.
    SC_CHECK(channel->setUserData(&m_UserData), "fmodchannel->setUserData(&m_UserData)");
    SC_CHECK(channel->setCallback(&SoundChannelInstance::FMODChannelCallback),
             "fmodchannel->setCallback(FMODChannelCallback)");
    // Must be read before the buffered state is applied, because UpdatePitch multiplies this
    // frequency; reading it later would pick up an already scaled one.
    SC_CHECK(channel->getFrequency(&m_BaseFrequency), "fmodchannel->getFrequency(&m_BaseFrequency)");
    ApplyBufferedParameters();
}

void SoundChannelInstance::ApplyBufferedParameters()
{
    if (m_FMODChannel == nullptr)
        return;
    m_ParameterBuffer.Apply(m_FMODChannel);
    // Volume, pitch and pause have no pending flags; they are kept in members and sent again in
    // full. Pause goes last, so a channel the kit holds paused starts sounding only with its other
    // settings in place.
    UpdateVolume();
    UpdatePitch();
    UpdatePauseState();
    if (m_Source != nullptr)
        m_Source->UpdateEffectsActiveState(false);
}

// The tail of most setters. It returns from the enclosing function on both paths, so the value
// must be stored in the buffer before it and no code after it runs. Without a channel it raises
// the flag and reports success; with one it drops the flag, makes the call and returns the kit's
// result.
#define BUFFER_OR_CALL(flag, call, text)                                                                     \
    do                                                                                                       \
    {                                                                                                        \
        if (m_FMODChannel == nullptr)                                                                        \
        {                                                                                                    \
            m_ParameterBuffer.flag = true;                                                                   \
            m_ParameterBuffer.anyPending = true;                                                             \
            return FMOD_OK;                                                                                  \
        }                                                                                                    \
        m_ParameterBuffer.flag = false;                                                                      \
        const FMOD_RESULT result = (call);                                                                   \
        SC_CHECK(result, text);                                                                              \
        return result;                                                                                       \
    } while (false)

// Either pointer may be null, which leaves that half of the buffer alone. Two values and two flags
// are involved, so BUFFER_OR_CALL does not fit here.
FMOD_RESULT SoundChannelInstance::set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel)
{
    if (pos != nullptr)
        m_ParameterBuffer.pos = *pos;
    if (vel != nullptr)
        m_ParameterBuffer.vel = *vel;
    if (m_FMODChannel == nullptr)
    {
        // Combined with the old flags, so a later call that passes only one vector does not cancel
        // the other one still waiting.
        m_ParameterBuffer.posPending = m_ParameterBuffer.posPending || pos != nullptr || vel != nullptr;
        m_ParameterBuffer.velPending = m_ParameterBuffer.velPending || vel != nullptr;
        m_ParameterBuffer.anyPending = true;
        return FMOD_OK;
    }
    m_ParameterBuffer.posPending = m_ParameterBuffer.velPending = false;
    const FMOD_RESULT result = m_FMODChannel->set3DAttributes(pos, vel);
    SC_CHECK(result, "m_FMODChannel->set3DAttributes(pos, vel)");
    return result;
}

FMOD_RESULT SoundChannelInstance::set3DDopplerLevel(float level)
{
    m_ParameterBuffer.dopplerlevel = level;
    BUFFER_OR_CALL(dopplerPending, m_FMODChannel->set3DDopplerLevel(level),
                   "m_FMODChannel->set3DDopplerLevel(dopplerlevel)");
}

FMOD_RESULT SoundChannelInstance::set3DMinMaxDistance(float minDist, float maxDist)
{
    m_ParameterBuffer.minDist = minDist;
    m_ParameterBuffer.maxDist = maxDist;
    // The kit gets a minimum of at least 0 and a maximum no smaller than the minimum: (-1, 0.5)
    // becomes (0, 0.5) and (5, 2) becomes (5, 5).
    const float lo = minDist > 0.0f ? minDist : 0.0f;
    const float hi = lo < maxDist ? maxDist : lo;
    BUFFER_OR_CALL(distPending, m_FMODChannel->set3DMinMaxDistance(lo, hi),
                   "m_FMODChannel->set3DMinMaxDistance(minDist, maxDist)");
}

FMOD_RESULT SoundChannelInstance::set3DPanLevel(float level)
{
    m_ParameterBuffer.panlevel = level;
    // The kit call takes a level from 0 (fully 2D) to 1 (fully 3D), so a level of 1.5 is sent as
    // 1.
    BUFFER_OR_CALL(panlevelPending, m_FMODChannel->set3DPanLevel(std::clamp(level, 0.0f, 1.0f)),
                   "m_FMODChannel->set3DPanLevel(panlevel)");
}

FMOD_RESULT SoundChannelInstance::set3DSpread(float spread)
{
    m_ParameterBuffer.spread = spread;
    BUFFER_OR_CALL(spreadPending, m_FMODChannel->set3DSpread(std::clamp(spread, 0.0f, 360.0f)),
                   "m_FMODChannel->set3DSpread(spread)");
}

FMOD_RESULT SoundChannelInstance::setChannelGroup(FMOD::ChannelGroup* group)
{
    m_ParameterBuffer.group = group;
    BUFFER_OR_CALL(groupPending, m_FMODChannel->setChannelGroup(group),
                   "m_FMODChannel->setChannelGroup(group)");
}

FMOD_RESULT SoundChannelInstance::setDelay(FMOD_DELAYTYPE type, uint32_t hi, uint32_t lo)
{
    // The type indexes the buffer arrays below, so it is checked before anything is stored.
    if (type < 0 || type >= FMOD_DELAYTYPE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    // The two words form one 64-bit sample clock: hi = 1 with lo = 0 means 4294967296 samples.
    m_ParameterBuffer.delayhi[type] = hi;
    m_ParameterBuffer.delaylo[type] = lo;
    BUFFER_OR_CALL(delayPending[type], m_FMODChannel->setDelay(type, hi, lo),
                   "m_FMODChannel->setDelay(delaytype, delayhi, delaylo)");
}

FMOD_RESULT SoundChannelInstance::setMute(bool mute)
{
    m_ParameterBuffer.mute = mute;
    BUFFER_OR_CALL(mutePending, m_FMODChannel->setMute(mute), "m_FMODChannel->setMute(mute)");
}

FMOD_RESULT SoundChannelInstance::setPan(float pan)
{
    m_ParameterBuffer.pan = pan;
    BUFFER_OR_CALL(panPending, m_FMODChannel->setPan(pan), "m_FMODChannel->setPan(pan)");
}

FMOD_RESULT SoundChannelInstance::setPriority(int priority)
{
    m_ParameterBuffer.priority = priority;
    BUFFER_OR_CALL(priorityPending, m_FMODChannel->setPriority(priority),
                   "m_FMODChannel->setPriority(priority)");
}

FMOD_RESULT SoundChannelInstance::setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* properties)
{
    // Null leaves the buffered copy as it was.
    if (properties != nullptr)
        m_ParameterBuffer.reverbproperties = *properties;
    BUFFER_OR_CALL(reverbPending, m_FMODChannel->setReverbProperties(properties),
                   "m_FMODChannel->setReverbProperties(reverbproperties)");
}

FMOD_RESULT SoundChannelInstance::SetLoop(bool loop)
{
    m_ParameterBuffer.loop = loop;
    BUFFER_OR_CALL(loopPending, m_FMODChannel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF),
                   "m_FMODChannel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF)");
}

// Seeking can fail for a while on a sound that is not ready. The position is then kept as pending
// for Update to retry, and the caller gets FMOD_OK in every case; other errors are only reported.
FMOD_RESULT SoundChannelInstance::SetPositionPCM(uint32_t samples)
{
    m_ParameterBuffer.position_pcm = samples;
    if (m_FMODChannel == nullptr)
    {
        m_ParameterBuffer.positionPending = true;
        m_ParameterBuffer.anyPending = true;
        return FMOD_OK;
    }
    m_ParameterBuffer.positionPending = false;
    const FMOD_RESULT result = m_FMODChannel->setPosition(samples, FMOD_TIMEUNIT_PCM);
    // Not ready is expected here and is not reported as an error. The flag is raised again so that
    // Update picks the seek up.
    if (result == FMOD_ERR_NOTREADY)
    {
        m_ParameterBuffer.positionPending = true;
        m_ParameterBuffer.anyPending = true;
    }
    else
        SC_CHECK(result, "result");
    return FMOD_OK;
}

// Answers from the buffer and not from the kit, so it works without a channel and returns the
// words last passed to setDelay. Either output pointer may be null.
FMOD_RESULT SoundChannelInstance::getDelay(FMOD_DELAYTYPE type, uint32_t* hi, uint32_t* lo)
{
    if (type < 0 || type >= FMOD_DELAYTYPE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    if (hi != nullptr)
        *hi = m_ParameterBuffer.delayhi[type];
    if (lo != nullptr)
        *lo = m_ParameterBuffer.delaylo[type];
    return FMOD_OK;
}

FMOD_RESULT SoundChannelInstance::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* properties)
{
    // The buffered copy is the answer while there is no channel; with one, the kit call below is
    // given the same structure to fill.
    if (properties != nullptr)
        *properties = m_ParameterBuffer.reverbproperties;
    if (m_FMODChannel == nullptr)
        return FMOD_OK;
    const FMOD_RESULT result = m_FMODChannel->getReverbProperties(properties);
    SC_CHECK(result, "m_FMODChannel->getReverbProperties(reverbproperties)");
    return result;
}

// An instance still waiting for its kit channel reads as not playing, and the call succeeds.
FMOD_RESULT SoundChannelInstance::isPlaying(bool* playing)
{
    if (m_FMODChannel == nullptr)
    {
        *playing = false;
        return FMOD_OK;
    }
    const FMOD_RESULT result = m_FMODChannel->isPlaying(playing);
    SC_CHECK(result, "m_FMODChannel->isPlaying(playing)");
    return result;
}

// Without a kit channel the voice counts as virtual. The end callback depends on this: it clears
// the channel before asking the source to re-evaluate its effects.
FMOD_RESULT SoundChannelInstance::isVirtual(bool* isVirtual)
{
    if (m_FMODChannel == nullptr)
    {
        *isVirtual = true;
        return FMOD_OK;
    }
    const FMOD_RESULT result = m_FMODChannel->isVirtual(isVirtual);
    SC_CHECK(result, "m_FMODChannel->isVirtual(isVirtual)");
    return result;
}

FMOD_RESULT SoundChannelInstance::GetPositionMS(uint32_t* positionMS)
{
    *positionMS = 0;
    // Unlike GetPositionPCM, a buffered seek is not reported here: without a channel the answer is
    // 0.
    if (m_FMODChannel == nullptr)
        return FMOD_OK;
    unsigned int position = 0;
    const FMOD_RESULT result = m_FMODChannel->getPosition(&position, FMOD_TIMEUNIT_MS);
    SC_CHECK(result, "m_FMODChannel->getPosition(position_ms, FMOD_TIMEUNIT_MS)");
    *positionMS = position;
    return result;
}

// The output starts as the last requested position and is replaced only by a successful kit read,
// so a seek made before the channel exists can be read back.
FMOD_RESULT SoundChannelInstance::GetPositionPCM(uint32_t* samples)
{
    *samples = m_ParameterBuffer.position_pcm;
    if (m_FMODChannel == nullptr)
        return FMOD_OK;
    unsigned int position = 0;
    const FMOD_RESULT result = m_FMODChannel->getPosition(&position, FMOD_TIMEUNIT_PCM);
    SC_CHECK(result, "m_FMODChannel->getPosition(position_pcm, FMOD_TIMEUNIT_PCM)");
    if (result == FMOD_OK)
        *samples = position;
    return result;
}

void SoundChannelInstance::UpdateVolume()
{
    if (m_FMODChannel == nullptr)
        return;
    // The one-shot scale applies to one-shots alone: source volume 0.5 with scale 0.8 gives 0.4.
    const float mixVolume = m_IsOneShot ? m_SourceVolume * m_OneShotVolumeScale : m_SourceVolume;
    SC_CHECK(m_FMODChannel->setVolume(mixVolume), "m_FMODChannel->setVolume(mixVolume)");
}

void SoundChannelInstance::UpdatePitch()
{
    if (m_FMODChannel == nullptr)
        return;
    // Pitch is a factor on the channel's original rate: 1.5 on 44100 Hz plays at 66150 Hz. Using
    // the stored base keeps repeated updates from compounding.
    SC_CHECK(m_FMODChannel->setFrequency(m_Pitch * m_BaseFrequency),
             "m_FMODChannel->setFrequency(m_Pitch * m_BaseFrequency)");
}

void SoundChannelInstance::UpdatePauseState()
{
    if (m_FMODChannel == nullptr)
        return;
    SC_CHECK(m_FMODChannel->setPaused(m_SourcePaused), "m_FMODChannel->setPaused(paused)");
}

// Handles both stages of a channel's life. One still in a pending list has no end callback to rely
// on, so the source is told at once and the request is noted in m_StopRequested.
void SoundChannelInstance::Stop()
{
    AssertAudioMainThread("void SoundChannelInstance::Stop()");
    if (m_PendingLink.IsLinked())
    {
        ReportFinishedToSource();
        m_StopRequested = true;
    }
    // Kept as the last step: stopping can trigger the end callback, which deletes this instance.
    if (m_FMODChannel != nullptr)
        SC_CHECK(m_FMODChannel->stop(), "m_FMODChannel->stop()");
}

// Tells the source at most once that this channel is finished. Stop and the destructor both call
// it, and the second call finds no source.
void SoundChannelInstance::ReportFinishedToSource()
{
    AudioSource* source = m_Source;
    // Detached before the call, so a nested call made while the source handles the report does
    // nothing.
    m_Source = nullptr;
    if (source != nullptr)
        source->ChannelFinished(SoundChannel(this));
}

// Retries a seek that the kit was not ready for. The flag falls only on success, so any failure is
// tried again at the next call, without an error report.
void SoundChannelInstance::Update()
{
    if (m_FMODChannel == nullptr || !m_ParameterBuffer.positionPending)
        return;
    if (m_FMODChannel->setPosition(m_ParameterBuffer.position_pcm, FMOD_TIMEUNIT_PCM) == FMOD_OK)
        m_ParameterBuffer.positionPending = false;
}

// The kit calls this for events on a channel; only virtual-voice changes and the end are handled.
// After an end the instance is gone, so raw pointers to it are invalid, while SoundChannel handles
// read empty. FMOD_OK is returned on every path.
FMOD_RESULT SoundChannelInstance::FMODChannelCallback(FMOD_CHANNEL* kitChannel,
                                                      FMOD_CHANNEL_CALLBACKTYPE type, void*, void*)
{
    FMOD::Channel* channel = reinterpret_cast<FMOD::Channel*>(kitChannel);
    void* userData = nullptr;
    if (channel == nullptr ||
        !SC_CHECK(channel->getUserData(&userData), "fmodchannel->getUserData ((void**)&userData)"))
        return FMOD_OK;
    SoundChannelInstance* instance = ChannelFromUserData(userData);
    if (instance == nullptr)
        return FMOD_OK;
    // The source switches its effects off while all of its channels are virtual; an ended channel counts
    // as virtual (it no longer asks the kit about its ended channel).
    if (type == FMOD_CHANNEL_CALLBACKTYPE_VIRTUALVOICE)
    {
        if (instance->m_Source != nullptr)
            instance->m_Source->UpdateEffectsActiveState(false);
        return FMOD_OK;
    }
    if (type != FMOD_CHANNEL_CALLBACKTYPE_END)
        return FMOD_OK;
    // Removes the link to the instance first, so later user-data reads on this kit channel no
    // longer lead to an object about to be deleted.
    SC_CHECK(channel->setUserData(nullptr), "fmodchannel->setUserData(NULL)");
    // Cleared before the source is notified, so isVirtual answers true for this instance without
    // calling the kit.
    instance->m_FMODChannel = nullptr;
    if (instance->m_Source != nullptr)
        instance->m_Source->UpdateEffectsActiveState(false);
    SoundHandle::Instance* sound = instance->m_SoundHandle.GetInstance();
    // Applies only to streams that have a nonzero resource size and still belong to a clip. The
    // clip is asked to let go of its sound if it is still this one.
    if (sound != nullptr && (sound->GetMode() & FMOD_CREATESTREAM) != 0 && sound->GetResource().m_Size != 0 &&
        sound->GetClip() != nullptr)
    {
        // A separate handle refers to the sound for the duration of the clip's call.
        const SoundHandle handle = instance->m_SoundHandle;
        sound->GetClip()->ReleaseSoundIfSame(handle);
    }
    // The destructor does the rest: it reports to the source, unlinks the lists, empties the weak
    // record and releases the sound.
    delete instance;
    return FMOD_OK;
}

// Gives the kit the distance gain computed by the source. The distance passed in is ignored, and
// 1, meaning no attenuation, is returned whenever no source can answer.
float SoundChannelInstance::RolloffCallback(FMOD_CHANNEL* kitChannel, float)
{
    // The read may fail and leave the pointer as it was: it starts as null.
    void* userData = nullptr;
    FMOD::Channel* channel = reinterpret_cast<FMOD::Channel*>(kitChannel);
    if (channel == nullptr || channel->getUserData(&userData) != FMOD_OK)
        return 1.0f;
    SoundChannelInstance* instance = ChannelFromUserData(userData);
    // A source with a spatializer rolls itself off (AudioSource::SetVolume).
    if (instance == nullptr || instance->m_Source == nullptr || instance->m_Source->HasSpatializer())
        return 1.0f;
    return instance->m_Source->ComputeDistanceAttenuation();
}

// Takes a reference on the instance's record, not on the instance. A fresh instance has a count of
// 1, and its first handle raises it to 2. A null instance gives an empty handle.
SoundChannel::SoundChannel(SoundChannelInstance* instance)
{
    if (instance != nullptr && instance->m_WeakData != nullptr)
    {
        m_Data = instance->m_WeakData;
        m_Data->AddRef();
    }
}

SoundChannel::SoundChannel(const SoundChannel& other) : m_Data(other.m_Data)
{
    if (m_Data != nullptr)
        m_Data->AddRef();
}

SoundChannel& SoundChannel::operator=(const SoundChannel& other)
{
    // Handles sharing a record need no count change; this also covers self-assignment.
    if (m_Data == other.m_Data)
        return *this;
    // The new record gains its reference before the old one loses its own, so the count never dips
    // for a record that is about to be held.
    if (other.m_Data != nullptr)
        other.m_Data->AddRef();
    if (m_Data != nullptr)
        m_Data->Release();
    m_Data = other.m_Data;
    return *this;
}

// Dropping the last handle does not stop or delete the channel, since the instance holds its own
// reference to the record until it is destroyed.
SoundChannel::~SoundChannel()
{
    if (m_Data != nullptr)
        m_Data->Release();
}

// The returned handle does not own the new instance. Once a kit channel is attached, the end
// callback deletes it; dropping the handle early leaks nothing from the record's count.
SoundChannel SoundChannel::Create(const SoundHandle& sound, bool paused)
{
    return SoundChannel(new SoundChannelInstance(sound, paused));
}

SoundChannelInstance* SoundChannel::operator->() const
{
    // Member calls through a handle pass this thread check; Get's result is then returned as it
    // is.
    AssertAudioMainThread("SoundChannelInstance *SoundChannel::operator->() const");
    return Get();
}
