// The channel's API, with the system's 3D settings and listener.
#include "platform/audiokit/src/SystemImpl.h"

using namespace audiokit;

namespace FMOD
{

// Opens every Channel method. The handle is resolved afresh on each call, and a method goes on
// only with a slot in hand, so nothing below it needs to check the handle again. It declares rc,
// sys and slot in the method's own scope and can return from it, so it must stand once, as a full
// statement at the top of the body. The void casts quiet warnings in methods that use only some of
// these names.
#define CHANNEL_ENTER(name)                                                                                  \
    KIT_ENTER(name);                                                                                         \
    Resolved rc = resolve(this);                                                                             \
    if (!rc.slot)                                                                                            \
        return FMOD_ERR_INVALID_HANDLE;                                                                      \
    SystemImpl* sys = rc.system;                                                                             \
    Slot& slot = *rc.slot;                                                                                   \
    (void)sys;                                                                                               \
    (void)slot

namespace
{
// Queues a command for this channel. Setters that use it write the slot first, which the getters
// read, and then send the same value on, so a getter answers the new value without waiting for the
// command to be carried out.
void send(SystemImpl* sys, const Resolved& rc, Op op, float f = 0.0f, uint64_t u = 0, uint32_t a = 0,
          uint32_t b = 0, void* ptr = nullptr)
{
    // The initialisers follow the order of Command's fields, where ptr comes before the numbers,
    // not the order of the parameters. The generation goes along with the index because a slot is
    // used again by later channels.
    Command c{op, rc.index, rc.slot->gen, ptr, f, u, a, b};
    sys->push(c);
}
} // namespace

FMOD_RESULT Channel::stop()
{
    CHANNEL_ENTER("Channel::stop");
    sys->stopSlot(rc.index);
    return FMOD_OK;
}

FMOD_RESULT Channel::isPlaying(bool* isplaying)
{
    CHANNEL_ENTER("Channel::isPlaying");
    if (!isplaying)
        return FMOD_ERR_INVALID_PARAM;
    // The state word holds a generation in its high half and flags in its low half. The ended flag
    // counts only if the generation is this channel's: with slot.gen at 6, a word still carrying 5
    // and the ended flag leaves the answer at true. A paused channel also counts as playing, since
    // only the ended flag is tested.
    uint64_t st = slot.state.load(std::memory_order_acquire);
    *isplaying = !(uint32_t(st >> 32) == slot.gen && (uint32_t(st) & kStateEnded));
    return FMOD_OK;
}

FMOD_RESULT Channel::isVirtual(bool* isvirtual)
{
    CHANNEL_ENTER("Channel::isVirtual");
    return ReadInto(isvirtual, slot.isVirtual);
}

FMOD_RESULT Channel::setPaused(bool paused)
{
    CHANNEL_ENTER("Channel::setPaused");
    slot.paused = paused;
    send(sys, rc, Op::Paused, 0.0f, 0, paused ? 1 : 0);
    return FMOD_OK;
}

FMOD_RESULT Channel::getPaused(bool* paused)
{
    CHANNEL_ENTER("Channel::getPaused");
    if (!paused)
        return FMOD_ERR_INVALID_PARAM;
    // Two sources are joined: the pause asked for through setPaused, kept in the slot, and the
    // paused flag in the published state, which a pause time on the DSP clock can raise without
    // any call. As in isPlaying, a flag from another generation is ignored.
    uint64_t st = slot.state.load(std::memory_order_acquire);
    bool pausedByClock = uint32_t(st >> 32) == slot.gen && (uint32_t(st) & kStatePaused);
    *paused = slot.paused || pausedByClock;
    return FMOD_OK;
}

FMOD_RESULT Channel::setVolume(float volume)
{
    CHANNEL_ENTER("Channel::setVolume");
    // This must come before the clamp: std::clamp hands a NaN back unchanged, since every
    // comparison with it is false.
    if (!finite(volume))
        return FMOD_ERR_INVALID_FLOAT;
    // Finite values out of range are pulled in, not refused: 1.5 is stored and sent as 1, and the
    // call still answers FMOD_OK.
    volume = std::clamp(volume, 0.0f, 1.0f);
    slot.volume = volume;
    send(sys, rc, Op::Volume, volume);
    return FMOD_OK;
}

FMOD_RESULT Channel::getVolume(float* volume)
{
    CHANNEL_ENTER("Channel::getVolume");
    return ReadInto(volume, slot.volume);
}

FMOD_RESULT Channel::setFrequency(float frequency)
{
    CHANNEL_ENTER("Channel::setFrequency");
    // Being finite is the only condition: zero and negative frequencies are stored and sent as
    // given.
    if (!finite(frequency))
        return FMOD_ERR_INVALID_FLOAT;
    slot.frequency = frequency;
    send(sys, rc, Op::Frequency, frequency);
    return FMOD_OK;
}

FMOD_RESULT Channel::getFrequency(float* frequency)
{
    CHANNEL_ENTER("Channel::getFrequency");
    return ReadInto(frequency, slot.frequency);
}

FMOD_RESULT Channel::setPan(float pan)
{
    CHANNEL_ENTER("Channel::setPan");
    if (!finite(pan))
        return FMOD_ERR_INVALID_FLOAT;
    // Clamped like the volume: -3 becomes -1, fully to one side.
    pan = std::clamp(pan, -1.0f, 1.0f);
    slot.pan = pan;
    send(sys, rc, Op::Pan, pan);
    return FMOD_OK;
}

FMOD_RESULT Channel::getPan(float* pan)
{
    CHANNEL_ENTER("Channel::getPan");
    return ReadInto(pan, slot.pan);
}

FMOD_RESULT Channel::setMute(bool mute)
{
    CHANNEL_ENTER("Channel::setMute");
    slot.mute = mute;
    send(sys, rc, Op::Mute, 0.0f, 0, mute ? 1 : 0);
    return FMOD_OK;
}

FMOD_RESULT Channel::getMute(bool* mute)
{
    CHANNEL_ENTER("Channel::getMute");
    return ReadInto(mute, slot.mute);
}

FMOD_RESULT Channel::setPriority(int priority)
{
    CHANNEL_ENTER("Channel::setPriority");
    // Both ends are allowed, so there are 257 priorities. A value outside is refused, not clamped,
    // and the old one stays. No command is sent: the priority lives only in the slot.
    if (priority < 0 || priority > 256)
        return FMOD_ERR_INVALID_PARAM;
    slot.priority = priority;
    return FMOD_OK;
}

FMOD_RESULT Channel::getPriority(int* priority)
{
    CHANNEL_ENTER("Channel::getPriority");
    return ReadInto(priority, slot.priority);
}

// Changes only the groups of bits that the argument names: 2D or 3D, hardware or software, and
// looping. The others keep their value, and a mode of 0 changes nothing. For example a channel at
// 0x52 (software, 3D, normal loop) given FMOD_2D (0x8) ends at 0x4A.
FMOD_RESULT Channel::setMode(FMOD_MODE mode)
{
    CHANNEL_ENTER("Channel::setMode");
    // 2D or 3D (3D when both are given) and software or hardware mixing; the kit mixes everything in
    // software, so the latter is only kept.
    const FMOD_MODE space = mode & (FMOD_2D | FMOD_3D), mixing = mode & (FMOD_HARDWARE | FMOD_SOFTWARE);
    if (space || mixing)
    {
        if (space)
            slot.mode = (slot.mode & ~(FMOD_2D | FMOD_3D)) | ((space & FMOD_3D) ? FMOD_3D : FMOD_2D);
        if (mixing)
            slot.mode = (slot.mode & ~(FMOD_HARDWARE | FMOD_SOFTWARE)) | mixing;
        // Carries the whole mode, not the change. If loop bits were given too, a second command
        // follows with the final mode.
        send(sys, rc, Op::Mode, 0.0f, 0, slot.mode);
    }
    FMOD_MODE loop = mode & (FMOD_LOOP_OFF | FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI);
    if (loop)
    {
        slot.mode = (slot.mode & ~(FMOD_LOOP_OFF | FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI)) | loop;
        bool loopedOn = false;
        // Null for a unit's channel, which has no sound, and for a sound that is not streamed;
        // both need only the command below.
        if (StreamState* st = slot.sound ? slot.sound->stream : nullptr)
        {
            // The stream thread reads on from the loop start only for a looping channel.
            std::lock_guard<std::mutex> lock(sys->streamMutex);
            // Must be worked out before st->loop is overwritten: it is true only when looping goes
            // from off to on, the one case that needs the flush below.
            loopedOn = !st->loop && (loop & (FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI)) != 0;
            st->loop = (loop & (FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI)) != 0;
            // The end was read already: read on from the loop start before the mixer ends it.
            if (st->loop && st->ended)
                fillStream(st);
        }
        // Sent after the block above has released streamMutex, so neither the push nor the flush
        // runs with that lock held.
        send(sys, rc, Op::Mode, 0.0f, 0, slot.mode);
        // The mixer tells the stream thread where the ring must go round the loop from: handed over
        // now rather than at the next block, the stream thread can read it again before that block.
        if (loopedOn)
            sys->flush();
    }
    return FMOD_OK;
}

FMOD_RESULT Channel::getMode(FMOD_MODE* mode)
{
    CHANNEL_ENTER("Channel::getMode");
    return ReadInto(mode, slot.mode);
}

FMOD_RESULT Channel::setLoopCount(int loopcount)
{
    CHANNEL_ENTER("Channel::setLoopCount");
    // -1 is the lowest count accepted. The command's field is unsigned, so -1 travels as
    // 0xffffffff and has to be read back as a signed number.
    if (loopcount < -1)
        return FMOD_ERR_INVALID_PARAM;
    slot.loopCount = loopcount;
    send(sys, rc, Op::LoopCount, 0.0f, 0, uint32_t(loopcount));
    return FMOD_OK;
}

// Moves the channel to a frame of its sound. A sample needs one command; a stream also needs its
// ring refilled from the new place, which is tied to the command by a serial number.
FMOD_RESULT Channel::setPosition(unsigned int position, FMOD_TIMEUNIT postype)
{
    CHANNEL_ENTER("Channel::setPosition");
    if (!slot.sound)
        return FMOD_OK; // a unit's channel has no position to move
    unsigned frames;
    if (!toFrames(slot.sound, position, postype, &frames))
        return FMOD_ERR_INVALID_PARAM;
    // The end itself is not a position: a sound of 44100 frames takes 0 to 44099, and a sound with
    // no frames takes none.
    if (frames >= slot.sound->frames)
        return FMOD_ERR_INVALID_POSITION;
    if (StreamState* st = slot.sound->stream)
    {
        // A stream can move if it is fed by a PCM callback or its source can seek. This is checked
        // before anything is sent, so a refused call leaves playback alone.
        if (!st->pcmRead && !st->seek)
            return FMOD_ERR_FILE_COULDNOTSEEK;
        // The mixer first stops reading the ring (the command, then the flush), then the stream
        // thread refills it from the new frame and the mixer goes on from there.
        uint32_t serial = ++st->seekAsked;
        // 0 is kept out of the serials because a sample's Position command below carries 0 in the
        // same field. After 0xffffffff the count wraps to 0 and is moved on to 1.
        if (serial == 0)
            serial = ++st->seekAsked;
        send(sys, rc, Op::Position, 0.0f, frames, serial);
        sys->flush();
        // Taken only after the flush. The three fields are set under the one lock, so that whoever
        // refills the ring under it never sees the pending flag with an old frame or serial.
        std::lock_guard<std::mutex> lock(sys->streamMutex);
        st->seekSerial = serial;
        st->seekFrame = frames;
        st->seekPending = true;
        // With no stream thread running nobody else would pick up the request, so the ring is
        // refilled here, with the lock still held.
        if (!sys->streamRunning)
            fillStream(st);
    }
    else
    {
        send(sys, rc, Op::Position, 0.0f, frames);
    }
    // Until the mixer has taken the new position, the published one belongs to the old.
    slot.position.store(uint64_t(slot.gen) << 32 | frames, std::memory_order_relaxed);
    return FMOD_OK;
}

FMOD_RESULT Channel::getPosition(unsigned int* position, FMOD_TIMEUNIT postype)
{
    CHANNEL_ENTER("Channel::getPosition");
    if (!position)
        return FMOD_ERR_INVALID_PARAM;
    // A unit's channel has no sound and so stands at 0, in whatever unit was asked for; the unit
    // is not checked in this case.
    if (!slot.sound)
    {
        *position = 0;
        return FMOD_OK;
    }
    // Packed like the state word: generation above, frame below. A value published for an earlier
    // channel in this slot reads as frame 0, not as that channel's place.
    uint64_t p = slot.position.load(std::memory_order_acquire);
    unsigned frames = uint32_t(p >> 32) == slot.gen ? uint32_t(p) : 0;
    const SoundImpl* s = slot.sound;
    switch (postype)
    {
    case FMOD_TIMEUNIT_PCM:
        *position = frames;
        return FMOD_OK;
    // Worked out in double, since the product can pass 32 bits: 5,000,000 frames times 1000 is
    // already over 4,294,967,295. The rate is the sound's own, not the one set on the channel, so
    // this is a place in the sound and not time elapsed. 66150 frames at 44100 Hz give 1500;
    // fractions are cut off.
    case FMOD_TIMEUNIT_MS:
        *position = unsigned(double(frames) * 1000.0 / double(s->frequency));
        return FMOD_OK;
    // Bytes of the sound's own format: 1000 frames of 16-bit stereo are 1000 x 2 x 2 = 4000.
    case FMOD_TIMEUNIT_PCMBYTES:
        *position = frames * unsigned(s->channels) * unsigned(s->bits / 8);
        return FMOD_OK;
    default:
        return FMOD_ERR_INVALID_PARAM;
    }
}

FMOD_RESULT Channel::setDelay(FMOD_DELAYTYPE delaytype, unsigned int delayhi, unsigned int delaylo)
{
    CHANNEL_ENTER("Channel::setDelay");
    // The type indexes the slot's delay arrays below, so it has to be in range first.
    if (delaytype < FMOD_DELAYTYPE_END_MS || delaytype >= FMOD_DELAYTYPE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    // The halves form one count of output frames, as getDSPClock gives it: high 1 and low 0 mean
    // frame 4294967296.
    uint64_t at = uint64_t(delayhi) << 32 | delaylo;
    bool on = true;
    if (delaytype == FMOD_DELAYTYPE_END_MS)
    {
        // A delay in milliseconds after the end of the sound is kept but has nothing to wait on.
        on = false;
    }
    else if (delaytype != FMOD_DELAYTYPE_DSPCLOCK_START)
    {
        // A start time has no such rule: it stays on even at 0.
        on = at != 0; // 0 clears an end or pause time
    }
    slot.delay[delaytype] = at;
    slot.hasDelay[delaytype] = on;
    // Sent even when the delay is off, because that is how an earlier end or pause time gets
    // cleared.
    send(sys, rc, Op::Delay, 0.0f, at, uint32_t(delaytype), on ? 1 : 0);
    return FMOD_OK;
}

FMOD_RESULT Channel::getDelay(FMOD_DELAYTYPE delaytype, unsigned int* delayhi, unsigned int* delaylo)
{
    CHANNEL_ENTER("Channel::getDelay");
    if (delaytype < FMOD_DELAYTYPE_END_MS || delaytype >= FMOD_DELAYTYPE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    // Either half may be left out by passing null. The stored number is answered whether or not
    // the delay is on, so a cleared end or pause time reads 0 and a delay in milliseconds reads
    // back as it was set.
    if (delayhi)
        *delayhi = unsigned(slot.delay[delaytype] >> 32);
    if (delaylo)
        *delaylo = unsigned(slot.delay[delaytype]);
    return FMOD_OK;
}

FMOD_RESULT Channel::setChannelGroup(ChannelGroup* channelgroup)
{
    CHANNEL_ENTER("Channel::setChannelGroup");
    // Null puts the channel back in the master group.
    auto* g = channelgroup ? static_cast<GroupImpl*>(channelgroup) : sys->master;
    // A group of another system is refused. Unlike a channel handle, a group pointer is really
    // dereferenced here and then sent on in the command, so it must belong to a live group.
    if (g->system != sys)
        return FMOD_ERR_INVALID_PARAM;
    slot.group = g;
    send(sys, rc, Op::Group, 0.0f, 0, 0, 0, g);
    return FMOD_OK;
}

FMOD_RESULT Channel::getChannelGroup(ChannelGroup** channelgroup)
{
    CHANNEL_ENTER("Channel::getChannelGroup");
    return ReadInto(channelgroup, slot.group);
}

FMOD_RESULT Channel::getCurrentSound(Sound** sound)
{
    CHANNEL_ENTER("Channel::getCurrentSound");
    return ReadInto(sound, slot.sound);
}

FMOD_RESULT Channel::setCallback(FMOD_CHANNEL_CALLBACK callback)
{
    CHANNEL_ENTER("Channel::setCallback");
    // Kept in the slot only, with no command: the callback runs from update() or stop(), not from
    // the mixer. Null takes it off.
    slot.callback = callback;
    return FMOD_OK;
}

FMOD_RESULT Channel::setUserData(void* userdata)
{
    CHANNEL_ENTER("Channel::setUserData");
    slot.userData = userdata;
    return FMOD_OK;
}

FMOD_RESULT Channel::getUserData(void** userdata)
{
    CHANNEL_ENTER("Channel::getUserData");
    return ReadInto(userdata, slot.userData);
}

FMOD_RESULT Channel::getSystemObject(System** system)
{
    CHANNEL_ENTER("Channel::getSystemObject");
    return ReadInto(system, sys);
}

FMOD_RESULT Channel::getIndex(int* index)
{
    CHANNEL_ENTER("Channel::getIndex");
    // The slot's number, which later channels will share; only the handle, with its generation,
    // tells one channel from the next.
    return ReadInto(index, int(rc.index));
}

namespace
{
// Null counts as finite because the callers use it for "leave this one as it is". Whoever needs
// the vector has to test for null separately.
bool finiteVector(const FMOD_VECTOR* v)
{
    return !v || (finite(v->x) && finite(v->y) && finite(v->z));
}
} // namespace

FMOD_RESULT System::set3DSettings(float dopplerscale, float distancefactor, float rolloffscale)
{
    KIT_ENTER("System::set3DSettings");
    // Tested before the ranges, since a NaN would pass every comparison there. Nothing is stored
    // until all three values have passed, so a refused call changes none of them.
    if (!finite(dopplerscale) || !finite(distancefactor) || !finite(rolloffscale))
        return FMOD_ERR_INVALID_FLOAT;
    // The two scales may be 0, but the distance factor may not: the speed of sound is 340 times
    // it, so 100 units a metre give 34000 units a second, and 0 would leave no speed at all.
    if (dopplerscale < 0.0f || distancefactor <= 0.0f || rolloffscale < 0.0f)
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* s = impl(this);
    s->dopplerScale = dopplerscale;
    s->distanceFactor = distancefactor;
    s->rolloffScale = rolloffscale;
    return FMOD_OK;
}

FMOD_RESULT System::get3DSettings(float* dopplerscale, float* distancefactor, float* rolloffscale)
{
    KIT_ENTER("System::get3DSettings");
    SystemImpl* s = impl(this);
    if (dopplerscale)
        *dopplerscale = s->dopplerScale;
    if (distancefactor)
        *distancefactor = s->distanceFactor;
    if (rolloffscale)
        *rolloffscale = s->rolloffScale;
    return FMOD_OK;
}

FMOD_RESULT System::set3DListenerAttributes(int listener, const FMOD_VECTOR* pos, const FMOD_VECTOR* vel,
                                            const FMOD_VECTOR* forward, const FMOD_VECTOR* up)
{
    KIT_ENTER("System::set3DListenerAttributes");
    if (listener != 0)
        return FMOD_ERR_INVALID_PARAM;
    // All the vectors are checked before the first is stored, so one bad vector leaves the
    // listener wholly unchanged.
    if (!finiteVector(pos) || !finiteVector(vel) || !finiteVector(forward) || !finiteVector(up))
        return FMOD_ERR_INVALID_FLOAT;
    SystemImpl* s = impl(this);
    if (pos)
        s->listenerPos = *pos;
    if (vel)
        s->listenerVel = *vel;
    // Stored as given: forward and up are neither scaled to unit length nor checked for being at
    // right angles.
    if (forward)
        s->listenerForward = *forward;
    if (up)
        s->listenerUp = *up;
    return FMOD_OK;
}

FMOD_RESULT System::get3DListenerAttributes(int listener, FMOD_VECTOR* pos, FMOD_VECTOR* vel,
                                            FMOD_VECTOR* forward, FMOD_VECTOR* up)
{
    KIT_ENTER("System::get3DListenerAttributes");
    if (listener != 0)
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* s = impl(this);
    if (pos)
        *pos = s->listenerPos;
    if (vel)
        *vel = s->listenerVel;
    if (forward)
        *forward = s->listenerForward;
    if (up)
        *up = s->listenerUp;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel)
{
    CHANNEL_ENTER("Channel::set3DAttributes");
    if (!finiteVector(pos) || !finiteVector(vel))
        return FMOD_ERR_INVALID_FLOAT;
    // Only the slot is written; no command goes out. Like the listener, the new place is heard
    // from the next update(), so several changes made between two updates arrive together.
    if (pos)
        slot.pos3d = *pos;
    if (vel)
        slot.vel3d = *vel;
    return FMOD_OK;
}

FMOD_RESULT Channel::get3DAttributes(FMOD_VECTOR* pos, FMOD_VECTOR* vel)
{
    CHANNEL_ENTER("Channel::get3DAttributes");
    if (pos)
        *pos = slot.pos3d;
    if (vel)
        *vel = slot.vel3d;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DMinMaxDistance(float mindistance, float maxdistance)
{
    CHANNEL_ENTER("Channel::set3DMinMaxDistance");
    if (!finite(mindistance) || !finite(maxdistance))
        return FMOD_ERR_INVALID_FLOAT;
    // Keeps 0 <= min <= max. Equal distances are accepted, so code that divides by their
    // difference must allow for 0.
    if (mindistance < 0.0f || maxdistance < mindistance)
        return FMOD_ERR_INVALID_PARAM;
    slot.minDistance = mindistance;
    slot.maxDistance = maxdistance;
    return FMOD_OK;
}

FMOD_RESULT Channel::get3DMinMaxDistance(float* mindistance, float* maxdistance)
{
    CHANNEL_ENTER("Channel::get3DMinMaxDistance");
    if (mindistance)
        *mindistance = slot.minDistance;
    if (maxdistance)
        *maxdistance = slot.maxDistance;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DConeSettings(float insideconeangle, float outsideconeangle, float outsidevolume)
{
    CHANNEL_ENTER("Channel::set3DConeSettings");
    if (!finite(insideconeangle) || !finite(outsideconeangle) || !finite(outsidevolume))
        return FMOD_ERR_INVALID_FLOAT;
    // Keeps 0 <= inside <= outside <= 360 and the volume within 0 to 1. An inside angle of 90 with
    // an outside one of 60 is refused, and the old cone stays.
    if (insideconeangle < 0.0f || outsideconeangle < insideconeangle || outsideconeangle > 360.0f ||
        outsidevolume < 0.0f || outsidevolume > 1.0f)
        return FMOD_ERR_INVALID_PARAM;
    slot.coneInside = insideconeangle;
    slot.coneOutside = outsideconeangle;
    slot.coneOutsideVolume = outsidevolume;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DConeOrientation(FMOD_VECTOR* orientation)
{
    CHANNEL_ENTER("Channel::set3DConeOrientation");
    // Required here, unlike the optional vectors of set3DAttributes: finiteVector lets null
    // through, and the copy below would dereference it.
    if (!orientation)
        return FMOD_ERR_INVALID_PARAM;
    if (!finiteVector(orientation))
        return FMOD_ERR_INVALID_FLOAT;
    slot.coneOrientation = *orientation;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DSpread(float angle)
{
    CHANNEL_ENTER("Channel::set3DSpread");
    // The limits are in degrees, up to a full circle. The value goes into the slot and no command
    // is sent, as with the pan and Doppler levels below.
    return StoreInRange(slot.spread, angle, 0.0f, 360.0f);
}

FMOD_RESULT Channel::get3DSpread(float* angle)
{
    CHANNEL_ENTER("Channel::get3DSpread");
    return ReadInto(angle, slot.spread);
}

FMOD_RESULT Channel::set3DPanLevel(float level)
{
    CHANNEL_ENTER("Channel::set3DPanLevel");
    return StoreInRange(slot.panLevel, level, 0.0f, 1.0f);
}

FMOD_RESULT Channel::get3DPanLevel(float* level)
{
    CHANNEL_ENTER("Channel::get3DPanLevel");
    return ReadInto(level, slot.panLevel);
}

FMOD_RESULT Channel::set3DDopplerLevel(float level)
{
    CHANNEL_ENTER("Channel::set3DDopplerLevel");
    return StoreInRange(slot.dopplerLevel, level, 0.0f, 5.0f);
}

FMOD_RESULT Channel::get3DDopplerLevel(float* level)
{
    CHANNEL_ENTER("Channel::get3DDopplerLevel");
    return ReadInto(level, slot.dopplerLevel);
}

FMOD_RESULT Channel::setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* prop)
{
    CHANNEL_ENTER("Channel::setReverbProperties");
    if (!prop)
        return FMOD_ERR_INVALID_PARAM;
    // The whole record is copied, so the caller's need not outlive the call; ConnectionPoint is
    // copied as a bare pointer and not followed.
    slot.reverb = *prop; // kept for the getter: the kit has no reverb yet
    return FMOD_OK;
}

FMOD_RESULT Channel::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* prop)
{
    CHANNEL_ENTER("Channel::getReverbProperties");
    return ReadInto(prop, slot.reverb);
}
} // namespace FMOD
