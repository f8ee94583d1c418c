// The sound's API.
#include "platform/audiokit/src/SystemImpl.h"

using namespace audiokit;

namespace audiokit
{

// Fractions are cut: 10 ms at 44100 Hz is 441 frames, and 4098 bytes of 16-bit stereo, at 4 bytes
// a frame, is 1024. A sample size below 8 bits counts as one byte so that it cannot make the
// divisor zero. Other units return false and leave `frames` untouched.
bool toFrames(const SoundImpl* s, unsigned value, FMOD_TIMEUNIT unit, unsigned* frames)
{
    switch (unit)
    {
    case FMOD_TIMEUNIT_PCM:
        *frames = value;
        return true;
    case FMOD_TIMEUNIT_MS:
        *frames = unsigned(double(value) * double(s->frequency) / 1000.0);
        return true;
    case FMOD_TIMEUNIT_PCMBYTES:
        *frames = value / unsigned(s->channels * (s->bits / 8 ? s->bits / 8 : 1));
        return true;
    default:
        return false;
    }
}

} // namespace audiokit

namespace FMOD
{

namespace
{
// The cast is unchecked: each Sound passed in must be the base of a SoundImpl.
SoundImpl* simpl(Sound* s)
{
    return static_cast<SoundImpl*>(s);
}
} // namespace

FMOD_RESULT Sound::release()
{
    KIT_ENTER("Sound::release");
    SoundImpl* snd = simpl(this);
    SystemImpl* s = snd->system;
    // The loader thread may still be filling the sound in, so nothing is torn down until its open
    // has ended.
    s->waitLoaded(snd);
    if (s->initialised)
    {
        for (int i = 0; i < s->maxChannels; ++i)
            if (s->slots[i].used && s->slots[i].sound == snd)
                s->stopSlot(uint32_t(i));
        s->flush(); // no block the mixer runs from now on reaches this sound
    }
    // p points at the link rather than the node, so unlinking the head needs no special case.
    for (SoundImpl** p = &s->sounds; *p; p = &(*p)->nextSound)
        if (*p == snd)
        {
            *p = snd->nextSound;
            break;
        }
    closeStream(s, snd);
    // Commands still queued (a play, a loop change) may read it: its memory goes once they are applied.
    s->retire(
        [](void* p)
        {
            auto* x = static_cast<SoundImpl*>(p);
            freeSoundData(x);
            kitDelete(x, FMOD_MEMORY_NORMAL, "sound");
        },
        snd);
    return FMOD_OK;
}

// The stream is looked at only once the state is READY; the acquire pairs with the release store
// in finishLoad, and before that the loader may still be setting or clearing the pointer. Without
// a stream the answers are 100 percent and not starving.
FMOD_RESULT Sound::getOpenState(FMOD_OPENSTATE* openstate, unsigned int* percentbuffered, bool* starving)
{
    KIT_ENTER("Sound::getOpenState");
    if (openstate)
        *openstate = FMOD_OPENSTATE(simpl(this)->openState.load());
    SoundImpl* snd = simpl(this);
    StreamState* st =
        snd->openState.load(std::memory_order_acquire) == FMOD_OPENSTATE_READY ? snd->stream : nullptr;
    if (percentbuffered)
    {
        *percentbuffered = 100;
        if (st && !st->eof.load())
        {
            // Taking the smaller value keeps the unsigned difference at 0 should consumed be ahead
            // of playable. With a capacity of 48000, 30000 playable and 18000 consumed, 12000
            // frames are left, which is 25 percent.
            const uint64_t playable = playableFrames(*st);
            uint64_t have = playable - std::min(playable, st->consumed.load());
            *percentbuffered = unsigned(std::min<uint64_t>(100, have * 100 / st->capacity));
        }
    }
    if (starving)
        *starving = st && st->starving.load();
    return FMOD_OK;
}

FMOD_RESULT Sound::getSubSound(int, Sound** subsound)
{
    KIT_ENTER("Sound::getSubSound");
    if (subsound)
        *subsound = nullptr;
    return FMOD_ERR_INVALID_PARAM; // no sound of this kit has sub-sounds
}

FMOD_RESULT Sound::getLength(unsigned int* length, FMOD_TIMEUNIT lengthtype)
{
    KIT_ENTER("Sound::getLength");
    // Tested before the arguments, so a sound still loading gives NOTREADY even for a null
    // pointer.
    if (simpl(this)->openState.load(std::memory_order_acquire) == FMOD_OPENSTATE_LOADING)
        return FMOD_ERR_NOTREADY;
    if (!length)
        return FMOD_ERR_INVALID_PARAM;
    SoundImpl* s = simpl(this);
    switch (lengthtype)
    {
    case FMOD_TIMEUNIT_PCM:
        *length = s->frames;
        return FMOD_OK;
    // For example 66150 frames at 44100 Hz give 1500 ms; a fraction of a millisecond is cut.
    case FMOD_TIMEUNIT_MS:
        *length = unsigned(double(s->frames) * 1000.0 / double(s->frequency));
        return FMOD_OK;
    // Measured in the sound's recorded format, not in the floats held in memory: 1000 frames of
    // 16-bit stereo give 4000 although their floats take 8000 bytes.
    case FMOD_TIMEUNIT_PCMBYTES:
        *length = s->frames * unsigned(s->channels) * unsigned(s->bits / 8);
        return FMOD_OK;
    default:
        return FMOD_ERR_INVALID_PARAM;
    }
}

// Only the frequency comes from the sound; the other three are fixed values. Null outputs are
// skipped.
FMOD_RESULT Sound::getDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    KIT_ENTER("Sound::getDefaults");
    if (simpl(this)->openState.load(std::memory_order_acquire) == FMOD_OPENSTATE_LOADING)
        return FMOD_ERR_NOTREADY;
    if (frequency)
        *frequency = simpl(this)->frequency;
    if (volume)
        *volume = 1.0f;
    if (pan)
        *pan = 0.0f;
    if (priority)
        *priority = 128;
    return FMOD_OK;
}

// A compressed sound loaded whole reports float samples of 32 bits, because loadCompressed records
// the decoded form.
FMOD_RESULT Sound::getFormat(FMOD_SOUND_TYPE* type, FMOD_SOUND_FORMAT* format, int* channels, int* bits)
{
    KIT_ENTER("Sound::getFormat");
    if (simpl(this)->openState.load(std::memory_order_acquire) == FMOD_OPENSTATE_LOADING)
        return FMOD_ERR_NOTREADY;
    SoundImpl* s = simpl(this);
    if (type)
        *type = s->type;
    if (format)
        *format = s->format;
    if (channels)
        *channels = s->channels;
    if (bits)
        *bits = s->bits;
    return FMOD_OK;
}

FMOD_RESULT Sound::setLoopPoints(unsigned int loopstart, FMOD_TIMEUNIT loopstarttype, unsigned int loopend,
                                 FMOD_TIMEUNIT loopendtype)
{
    KIT_ENTER("Sound::setLoopPoints");
    if (simpl(this)->openState.load(std::memory_order_acquire) == FMOD_OPENSTATE_LOADING)
        return FMOD_ERR_NOTREADY;
    SoundImpl* s = simpl(this);
    unsigned a, b;
    if (!toFrames(s, loopstart, loopstarttype, &a) || !toFrames(s, loopend, loopendtype, &b))
        return FMOD_ERR_INVALID_PARAM;
    // The end is inclusive, so the last valid one is frames - 1. In a sound of 1000 frames, 0 to
    // 999 passes, while 0 to 1000 and 500 to 500 are refused. Nothing has been stored yet, so a
    // refused call leaves the old points in place.
    if (s->frames == 0 || a >= b || b >= s->frames)
        return FMOD_ERR_INVALID_PARAM;
    // Channels take the loop points when they start.
    s->loopStart = a;
    s->loopEnd = b;
    return FMOD_OK;
}

FMOD_RESULT Sound::getLoopPoints(unsigned int* loopstart, FMOD_TIMEUNIT loopstarttype, unsigned int* loopend,
                                 FMOD_TIMEUNIT loopendtype)
{
    KIT_ENTER("Sound::getLoopPoints");
    SoundImpl* s = simpl(this);
    // Points are kept in frames and reported only so. A unit matters only if its output is asked
    // for, and both are checked before either is written.
    if ((loopstart && loopstarttype != FMOD_TIMEUNIT_PCM) || (loopend && loopendtype != FMOD_TIMEUNIT_PCM))
        return FMOD_ERR_INVALID_PARAM;
    if (loopstart)
        *loopstart = s->loopStart;
    if (loopend)
        *loopend = s->loopEnd;
    return FMOD_OK;
}

FMOD_RESULT Sound::getMode(FMOD_MODE* mode)
{
    KIT_ENTER("Sound::getMode");
    return ReadInto(mode, simpl(this)->mode);
}

FMOD_RESULT Sound::setUserData(void* userdata)
{
    simpl(this)->userData = userdata;
    return FMOD_OK;
}

FMOD_RESULT Sound::getUserData(void** userdata)
{
    return ReadInto(userdata, simpl(this)->userData);
}

FMOD_RESULT Sound::getSystemObject(System** system)
{
    return ReadInto(system, simpl(this)->system);
}
} // namespace FMOD
