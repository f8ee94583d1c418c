// The system's API: creation and release, output and drivers, the software format, init and close,
// update, and the creation of groups, sounds and channels.
#include "platform/audiokit/src/SystemImpl.h"

using namespace audiokit;

namespace FMOD
{

// The new system goes into g_systems only after its master group and driver list exist, because
// resolve() finds systems through that table. On an earlier failure the caller's pointer stays
// null and the table is unchanged; with 64 systems alive the call gives FMOD_ERR_MEMORY.
FMOD_RESULT System_Create(System** system)
{
    KIT_ENTER("System_Create");
    if (!system)
        return FMOD_ERR_INVALID_PARAM;
    *system = nullptr;
    // The first empty entry is taken, so an index is used again after a release: with entries 0
    // and 2 taken, the new system gets 1.
    int index = -1;
    for (int i = 0; i < 64; ++i)
        if (!g_systems[i].load())
        {
            index = i;
            break;
        }
    if (index < 0)
        return FMOD_ERR_MEMORY;
    SystemImpl* s = kitNew<SystemImpl>(FMOD_MEMORY_NORMAL, "system");
    if (!s)
        return FMOD_ERR_MEMORY;
    s->master = newGroup(s, "master");
    if (!s->master)
    {
        kitDelete(s, FMOD_MEMORY_NORMAL, "system");
        return FMOD_ERR_MEMORY;
    }
    // handleOf() puts this index plus one into the top byte of a channel handle, so it has to be
    // set before a channel can start.
    s->index = index;
    s->listDrivers();
    g_systems[index].store(s);
    *system = s;
    return FMOD_OK;
}

// close() comes first so that the device no longer mixes when the sounds, groups and units it read
// are released. The table entry is cleared before the object is deleted, so a handle looked up
// after that resolves to nothing.
FMOD_RESULT System::release()
{
    KIT_ENTER("System::release");
    SystemImpl* s = impl(this);
    close();
    // Each pass takes the list head afresh, so these loops rely on release() to take the object
    // off its list.
    while (s->sounds)
        s->sounds->release();
    while (s->groups)
        s->groups->release();
    while (s->dsps)
        s->dsps->release();
    // newGroup() does not link the master into s->groups, so the loop above does not reach it. It
    // goes last, as it is the first parent of the groups made by createChannelGroup().
    deleteGroup(s->master);
    g_systems[s->index].store(nullptr);
    kitDelete(s, FMOD_MEMORY_NORMAL, "system");
    return FMOD_OK;
}

FMOD_RESULT System::setOutput(FMOD_OUTPUTTYPE output)
{
    KIT_ENTER("System::setOutput");
    SystemImpl* s = impl(this);
    if (output < FMOD_OUTPUTTYPE_AUTODETECT || output >= FMOD_OUTPUTTYPE_MAX ||
        output == FMOD_OUTPUTTYPE_UNKNOWN)
        return FMOD_ERR_INVALID_PARAM;
    if (s->initialised)
        return FMOD_ERR_INITIALIZED;
    s->output = output;
    // The driver list belongs to the output type, so it is built again here; a chosen driver
    // number that no longer fits the new list falls back to 0.
    s->listDrivers();
    return FMOD_OK;
}

// While a device is open its own kind is reported rather than the setting, so a system set to
// FMOD_OUTPUTTYPE_AUTODETECT reads back that value before init() and the device's kind afterwards.
FMOD_RESULT System::getOutput(FMOD_OUTPUTTYPE* output)
{
    KIT_ENTER("System::getOutput");
    if (!output)
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* s = impl(this);
    *output = s->device ? s->device->kind() : s->output;
    return FMOD_OK;
}

FMOD_RESULT System::getNumDrivers(int* numdrivers)
{
    KIT_ENTER("System::getNumDrivers");
    return ReadInto(numdrivers, impl(this)->numDrivers);
}

FMOD_RESULT System::getDriverInfo(int id, char* name, int namelen, FMOD_GUID* guid)
{
    KIT_ENTER("System::getDriverInfo");
    SystemImpl* s = impl(this);
    if (id < 0 || id >= s->numDrivers || (name && namelen <= 0))
        return FMOD_ERR_INVALID_PARAM;
    if (name)
    {
        // One byte is kept for the terminator: a name of 20 characters put into a buffer of 8
        // gives 7 characters and a zero, and namelen 1 gives an empty string.
        std::size_t n = std::min<std::size_t>(std::strlen(s->drivers[id].name), std::size_t(namelen - 1));
        std::memcpy(name, s->drivers[id].name, n);
        name[n] = 0;
    }
    if (guid)
        *guid = s->drivers[id].guid;
    return FMOD_OK;
}

// Before init() the number is only stored, and openDevice() uses it later. With three drivers
// listed, -1 to 2 are accepted, and -1 and 0 both choose the first.
FMOD_RESULT System::setDriver(int driver)
{
    KIT_ENTER("System::setDriver");
    SystemImpl* s = impl(this);
    if (driver < -1 || driver >= s->numDrivers || (driver >= 0 && s->numDrivers == 0))
        return FMOD_ERR_INVALID_PARAM;
    if (driver == -1)
        driver = 0;
    if (!s->initialised)
    {
        s->driver = driver;
        return FMOD_OK;
    }
    // Switching while running: the mixer goes on over the new device; a device that fails to open
    // leaves the old one playing.
    if (s->drivers[driver].failing)
        return FMOD_ERR_OUTPUT_INIT;
    // openDevice() reads s->driver, so the old number has to be kept aside before the new one is
    // stored.
    int old = s->driver;
    s->closeDevice();
    s->driver = driver;
    if (s->openDevice() != FMOD_OK)
    {
        // The old device object was destroyed above, so going back means opening a device for the
        // old driver again, not just restoring the number.
        s->driver = old;
        s->openDevice();
        return FMOD_ERR_OUTPUT_INIT;
    }
    return FMOD_OK;
}

FMOD_RESULT System::getDriver(int* driver)
{
    KIT_ENTER("System::getDriver");
    return ReadInto(driver, impl(this)->driver);
}

FMOD_RESULT System::setSpeakerMode(FMOD_SPEAKERMODE speakermode)
{
    KIT_ENTER("System::setSpeakerMode");
    SystemImpl* s = impl(this);
    if (speakermode < FMOD_SPEAKERMODE_RAW || speakermode >= FMOD_SPEAKERMODE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    // init() sizes the mix buffers by outChannels and freeRunState() frees them with the same
    // count, so the count must not change between the two.
    if (s->initialised)
        return FMOD_ERR_INITIALIZED;
    s->speakerMode = speakermode;
    // Mono and stereo set the channel count; another mode is recorded and leaves it alone, so a
    // count of 6 from setSoftwareFormat() stays 6.
    if (speakermode == FMOD_SPEAKERMODE_MONO)
        s->outChannels = 1;
    else if (speakermode == FMOD_SPEAKERMODE_STEREO)
        s->outChannels = 2;
    return FMOD_OK;
}

FMOD_RESULT System::getSpeakerMode(FMOD_SPEAKERMODE* speakermode)
{
    KIT_ENTER("System::getSpeakerMode");
    return ReadInto(speakermode, impl(this)->speakerMode);
}

FMOD_RESULT System::setDSPBufferSize(unsigned int bufferlength, int numbuffers)
{
    KIT_ENTER("System::setDSPBufferSize");
    SystemImpl* s = impl(this);
    if (s->initialised)
        return FMOD_ERR_INITIALIZED;
    if (bufferlength == 0 || numbuffers < 2 || numbuffers > 16)
        return FMOD_ERR_INVALID_PARAM;
    // The mixer always works in blocks of 1024 frames; the numbers asked for are kept for the getter.
    s->bufferLength = bufferlength;
    s->numBuffers = numbuffers;
    return FMOD_OK;
}

FMOD_RESULT System::getDSPBufferSize(unsigned int* bufferlength, int* numbuffers)
{
    KIT_ENTER("System::getDSPBufferSize");
    SystemImpl* s = impl(this);
    if (bufferlength)
        *bufferlength = s->bufferLength;
    if (numbuffers)
        *numbuffers = s->numBuffers;
    return FMOD_OK;
}

FMOD_RESULT System::setSoftwareFormat(int samplerate, FMOD_SOUND_FORMAT format, int numoutputchannels,
                                      int maxinputchannels, FMOD_DSP_RESAMPLER resamplemethod)
{
    KIT_ENTER("System::setSoftwareFormat");
    SystemImpl* s = impl(this);
    if (s->initialised)
        return FMOD_ERR_INITIALIZED;
    // The format and the resampling method are checked for range but not stored: the mix is in
    // floats, and getSoftwareFormat() answers PCMFLOAT, spline and 32 bits whatever was passed
    // here.
    if (samplerate < 8000 || samplerate > 192000 || numoutputchannels < 0 || numoutputchannels > 8 ||
        maxinputchannels < 0 || maxinputchannels > 8 || format < FMOD_SOUND_FORMAT_NONE ||
        format >= FMOD_SOUND_FORMAT_MAX || resamplemethod < 0 || resamplemethod >= FMOD_DSP_RESAMPLER_MAX)
        return FMOD_ERR_INVALID_PARAM;
    s->rate = samplerate;
    // Zero keeps the present count, so a call with 48000 and two zeros changes the rate alone.
    if (numoutputchannels > 0)
        s->outChannels = numoutputchannels;
    if (maxinputchannels > 0)
        s->maxInputChannels = maxinputchannels;
    return FMOD_OK;
}

FMOD_RESULT System::getSoftwareFormat(int* samplerate, FMOD_SOUND_FORMAT* format, int* numoutputchannels,
                                      int* maxinputchannels, FMOD_DSP_RESAMPLER* resamplemethod, int* bits)
{
    KIT_ENTER("System::getSoftwareFormat");
    SystemImpl* s = impl(this);
    if (samplerate)
        *samplerate = s->rate;
    if (format)
        *format = FMOD_SOUND_FORMAT_PCMFLOAT;
    if (numoutputchannels)
        *numoutputchannels = s->outChannels;
    if (maxinputchannels)
        *maxinputchannels = s->maxInputChannels;
    if (resamplemethod)
        *resamplemethod = FMOD_DSP_RESAMPLER_SPLINE;
    if (bits)
        *bits = 32;
    return FMOD_OK;
}

FMOD_RESULT System::setSoftwareChannels(int numsoftwarechannels)
{
    KIT_ENTER("System::setSoftwareChannels");
    SystemImpl* s = impl(this);
    if (s->initialised)
        return FMOD_ERR_INITIALIZED;
    if (numsoftwarechannels < 0 || numsoftwarechannels > kMaxChannelsLimit)
        return FMOD_ERR_INVALID_PARAM;
    // rankVoices() makes voices virtual from this rank on: with 32, ranks 0 to 31 are mixed as
    // real voices and rank 32 is the first virtual one. Zero makes each ranked voice virtual.
    s->softwareChannels = numsoftwarechannels;
    return FMOD_OK;
}

FMOD_RESULT System::getSoftwareChannels(int* numsoftwarechannels)
{
    KIT_ENTER("System::getSoftwareChannels");
    return ReadInto(numsoftwarechannels, impl(this)->softwareChannels);
}

FMOD_RESULT System::setFileSystem(FMOD_FILE_OPENCALLBACK useropen, FMOD_FILE_CLOSECALLBACK userclose,
                                  FMOD_FILE_READCALLBACK userread, FMOD_FILE_SEEKCALLBACK userseek, int)
{
    KIT_ENTER("System::setFileSystem");
    SystemImpl* s = impl(this);
    // Open and read have to be given together or both be null. One without the other is refused
    // before anything is stored, so the earlier set stays whole.
    if ((useropen == nullptr) != (userread == nullptr))
        return FMOD_ERR_INVALID_PARAM;
    s->fileOpen = useropen;
    s->fileClose = userclose;
    s->fileRead = userread;
    s->fileSeek = userseek;
    return FMOD_OK;
}

FMOD_RESULT System::setStreamBufferSize(unsigned int filebuffersize, FMOD_TIMEUNIT filebuffersizetype)
{
    KIT_ENTER("System::setStreamBufferSize");
    if (filebuffersize == 0 ||
        (filebuffersizetype != FMOD_TIMEUNIT_PCMBYTES && filebuffersizetype != FMOD_TIMEUNIT_MS &&
         filebuffersizetype != FMOD_TIMEUNIT_PCM && filebuffersizetype != 8))
        return FMOD_ERR_INVALID_PARAM;
    impl(this)->streamBufferSize = filebuffersize;
    return FMOD_OK;
}

FMOD_RESULT System::setCallback(FMOD_SYSTEM_CALLBACK callback)
{
    KIT_ENTER("System::setCallback");
    // Null turns the callback off, as update() tests the pointer before it calls.
    impl(this)->systemCallback = callback;
    return FMOD_OK;
}

FMOD_RESULT System::set3DRolloffCallback(FMOD_3D_ROLLOFFCALLBACK callback)
{
    KIT_ENTER("System::set3DRolloffCallback");
    // Null goes back to the built-in distance curve: spatialise() chooses between the two for each
    // 3D channel at each update.
    impl(this)->rolloffCallback = callback;
    return FMOD_OK;
}

// What the mixer reads is put in place before openDevice(), because that call hands mixBlock() to
// the device. A failure on the way frees the arrays and leaves the system uninitialised, so init()
// can be called again.
FMOD_RESULT System::init(int maxchannels, FMOD_INITFLAGS, void*)
{
    KIT_ENTER("System::init");
    SystemImpl* s = impl(this);
    if (s->initialised)
        return FMOD_ERR_INITIALIZED;
    if (maxchannels < 0 || maxchannels > kMaxChannelsLimit)
        return FMOD_ERR_INVALID_PARAM;
    s->listDrivers();
    // Both sizes are set before the arrays are allocated, because freeRunState() needs them to
    // give back the part that was allocated when one allocation fails.
    s->maxChannels = maxchannels;
    s->ringSize = 4096;
    s->slots = kitArray<Slot>(std::size_t(maxchannels), FMOD_MEMORY_NORMAL, "channels");
    s->voices = kitArray<Voice>(std::size_t(maxchannels), FMOD_MEMORY_NORMAL, "voices");
    s->ring = kitArray<Command>(s->ringSize, FMOD_MEMORY_NORMAL, "command ring");
    // Each of the four float buffers holds one mixer block: 1024 frames of 2 channels make 2048
    // floats.
    s->block = kitArray<float>(kBlockFrames * std::size_t(s->outChannels), FMOD_MEMORY_DSPBUFFER, "block");
    s->scratch =
        kitArray<float>(kBlockFrames * std::size_t(s->outChannels), FMOD_MEMORY_DSPBUFFER, "scratch");
    s->dspIn =
        kitArray<float>(kBlockFrames * std::size_t(s->outChannels), FMOD_MEMORY_DSPBUFFER, "dsp input");
    s->dryIn =
        kitArray<float>(kBlockFrames * std::size_t(s->outChannels), FMOD_MEMORY_DSPBUFFER, "dry input");
    s->order = kitArray<int>(std::size_t(maxchannels), FMOD_MEMORY_NORMAL, "ranking");
    if (!s->slots || !s->voices || !s->ring || !s->block || !s->scratch || !s->dspIn || !s->dryIn || !s->order)
    {
        s->freeRunState();
        return FMOD_ERR_MEMORY;
    }
    // Equal counters mean an empty ring. They can start at 0 again because close() has already
    // reaped the retired objects, whose tickets are values of head from the run before.
    s->head.store(0);
    s->tail.store(0);
    s->clock.store(s->startClock);
    s->blocks.store(0);
    s->blockUsed = kBlockFrames;
    // Nothing mixes yet: the mixer's view of the groups is set up directly.
    s->mGroups = nullptr;
    // Groups made before init() sent no GroupAdd command, and groups left from an earlier run
    // still carry mListed, which would make listGroup() skip them. So the list is emptied, the
    // flag cleared and each group listed anew.
    for (GroupImpl* g = s->groups; g; g = g->nextGroup)
    {
        g->mListed = false;
        s->listGroup(g);
    }
    // Set before the device opens and taken back if that fails, so code reached from the device's
    // first callback already finds a running system.
    s->initialised = true;
    FMOD_RESULT r = s->openDevice();
    if (r != FMOD_OK)
    {
        s->initialised = false;
        s->freeRunState();
        return r;
    }
    return FMOD_OK;
}

// The order matters: the END callbacks run while slots and handles still work, then the device
// closes, and only then does this thread apply what is left in the ring. Closing a system that is
// not running just stops the loader.
FMOD_RESULT System::close()
{
    KIT_ENTER("System::close");
    SystemImpl* s = impl(this);
    s->stopLoader(); // every open under way ends first
    if (!s->initialised)
        return FMOD_OK;
    s->stopAll();
    s->closeDevice();
    s->stopStreamer();
    s->applyCommands();
    // Cleared before reap(), which then treats each ticket as applied and empties the retired
    // list. The arrays go last, since applyCommands() still writes to the voices.
    s->initialised = false;
    s->reap();
    s->freeRunState();
    return FMOD_OK;
}

// The host calls this regularly. spatialise() runs before rankVoices() because the ranking uses
// the rolloff it stores in the slots; ended channels are handled after both, and the driver
// callback comes last.
FMOD_RESULT System::update()
{
    KIT_ENTER("System::update");
    SystemImpl* s = impl(this);
    if (!s->initialised)
        return FMOD_ERR_UNINITIALIZED;
    // The change is noted in a flag and reported at the end, where exchange() clears it, so
    // several changes before one update give a single callback.
    if (s->device && s->device->takeDeviceListChange())
    {
        s->listDrivers();
        s->driversChanged.store(true);
    }
    s->spatialise();
    s->rankVoices();
    for (int i = 0; i < s->maxChannels; ++i)
    {
        Slot& slot = s->slots[i];
        if (!slot.used)
            continue;
        uint64_t st = slot.state.load(std::memory_order_acquire);
        // The state word has the generation in its upper half and flags in its lower half. If the
        // slot is at generation 7 and the word still says 6, the ended flag belongs to an earlier
        // play and is ignored.
        if (uint32_t(st >> 32) != slot.gen || !(uint32_t(st) & kStateEnded))
            continue;
        FMOD_CHANNEL_CALLBACK cb = slot.callback;
        FMOD::Channel* handle = s->handleOf(uint32_t(i));
        // Cleared before the call, so a stop from inside the callback finds none and END is sent
        // once. The slot is freed only after the callback returns, which keeps the handle valid
        // during it.
        slot.callback = nullptr;
        if (cb)
            cb(reinterpret_cast<FMOD_CHANNEL*>(handle), FMOD_CHANNEL_CALLBACKTYPE_END, nullptr, nullptr);
        s->freeSlot(slot);
    }
    s->reap();
    if (s->driversChanged.exchange(false) && s->systemCallback)
        s->systemCallback(reinterpret_cast<FMOD_SYSTEM*>(this), FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED,
                          nullptr, nullptr);
    return FMOD_OK;
}

FMOD_RESULT System::getDSPClock(unsigned int* hi, unsigned int* lo)
{
    KIT_ENTER("System::getDSPClock");
    if (!hi || !lo)
        return FMOD_ERR_INVALID_PARAM;
    // Both halves come from a single load, so they belong to the same moment: a clock of
    // 0x100000005 gives hi 1 and lo 5.
    uint64_t c = impl(this)->clock.load(std::memory_order_acquire);
    *hi = unsigned(c >> 32);
    *lo = unsigned(c);
    return FMOD_OK;
}

FMOD_RESULT System::getMasterChannelGroup(ChannelGroup** channelgroup)
{
    KIT_ENTER("System::getMasterChannelGroup");
    return ReadInto(channelgroup, impl(this)->master);
}

FMOD_RESULT System::createChannelGroup(const char* name, ChannelGroup** channelgroup)
{
    KIT_ENTER("System::createChannelGroup");
    if (!channelgroup)
        return FMOD_ERR_INVALID_PARAM;
    *channelgroup = nullptr;
    SystemImpl* s = impl(this);
    GroupImpl* g = newGroup(s, name);
    if (!g)
        return FMOD_ERR_MEMORY;
    g->parent = s->master;
    g->mParent = s->master; // the mixer cannot reach the group before the command below
    g->nextGroup = s->groups;
    s->groups = g;
    // Before init() the group is only put on s->groups; init() walks that list and shows the
    // groups to the mixer itself.
    if (s->initialised)
    {
        Command c{Op::GroupAdd, 0, 0, g, 0.0f, 0, 0, 0};
        s->push(c);
    }
    *channelgroup = g;
    return FMOD_OK;
}

// The sound joins s->sounds and reaches the caller only once it is loaded or queued; on failure it
// is deleted and the caller's pointer stays null.
FMOD_RESULT System::createSound(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo,
                                Sound** sound)
{
    KIT_ENTER("System::createSound");
    if (!sound)
        return FMOD_ERR_INVALID_PARAM;
    *sound = nullptr;
    SystemImpl* s = impl(this);
    // The record's size field has to match exactly, so a caller must fill it in even when the
    // other fields are zero.
    if (exinfo && exinfo->cbsize != int(sizeof(FMOD_CREATESOUNDEXINFO)))
        return FMOD_ERR_INVALID_PARAM;
    if (!(mode & FMOD_OPENUSER) && !name_or_data)
        return FMOD_ERR_INVALID_PARAM;
    if (!s->initialised)
        return FMOD_ERR_UNINITIALIZED;
    SoundImpl* snd = kitNew<SoundImpl>(FMOD_MEMORY_NORMAL, "sound");
    if (!snd)
        return FMOD_ERR_MEMORY;
    snd->system = s;
    snd->mode = mode;
    if (exinfo)
        snd->userData = exinfo->userdata;
    if (!(snd->mode & (FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI)))
        snd->mode |= FMOD_LOOP_OFF;
    if (mode & FMOD_NONBLOCKING)
    {
        // The loader thread opens it; until then the sound answers FMOD_ERR_NOTREADY to playSound.
        // With file callbacks in the record, or bytes in memory, the name is the caller's pointer;
        // a file name is copied.
        bool opaque = (exinfo && exinfo->useropen) || (mode & (FMOD_OPENMEMORY | FMOD_OPENUSER));
        if (!opaque)
        {
            // The caller may reuse its string as soon as this call returns, possibly before the
            // loader thread gets to it. The copy includes the terminator, so a name of 9
            // characters takes 10 bytes.
            std::size_t n = std::strlen(name_or_data) + 1;
            snd->ownedName = static_cast<char*>(kitAlloc(n, FMOD_MEMORY_NORMAL, "sound name"));
            if (!snd->ownedName)
            {
                kitDelete(snd, FMOD_MEMORY_NORMAL, "sound");
                return FMOD_ERR_MEMORY;
            }
            std::memcpy(snd->ownedName, name_or_data, n);
            snd->ownedNameSize = n;
        }
        // A pointer passed through as it is has to stay valid until the loader has finished with
        // it.
        snd->loadName = opaque ? name_or_data : snd->ownedName;
        if (exinfo)
        {
            // The record is copied for the same reason as the name, but pointers inside it still
            // lead to the caller's memory.
            snd->loadInfo = *exinfo;
            snd->hasLoadInfo = true;
        }
        // Set before the sound is queued: the loader may finish at once, and a later store would
        // overwrite its result.
        snd->openState.store(FMOD_OPENSTATE_LOADING);
        FMOD_RESULT q = s->queueLoad(snd);
        if (q != FMOD_OK)
        {
            kitFree(snd->ownedName, FMOD_MEMORY_NORMAL, "sound name");
            kitDelete(snd, FMOD_MEMORY_NORMAL, "sound");
            return q;
        }
        snd->nextSound = s->sounds;
        s->sounds = snd;
        *sound = snd;
        return FMOD_OK;
    }
    FMOD_RESULT r = loadSound(s, snd, name_or_data, mode, exinfo);
    if (r != FMOD_OK)
    {
        // Loading may have got part of the way, so the sound's data is freed before the object
        // that holds it.
        freeSoundData(snd);
        kitDelete(snd, FMOD_MEMORY_NORMAL, "sound");
        return r;
    }
    snd->nextSound = s->sounds;
    s->sounds = snd;
    *sound = snd;
    return FMOD_OK;
}

FMOD_RESULT System::createStream(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo,
                                 Sound** sound)
{
    return createSound(name_or_data, mode | FMOD_CREATESTREAM, exinfo, sound);
}

FMOD_RESULT System::playSound(FMOD_CHANNELINDEX channelid, Sound* sound, bool paused, Channel** channel)
{
    KIT_ENTER("System::playSound");
    SystemImpl* s = impl(this);
    if (channel)
        *channel = nullptr;
    if (!sound || (channelid != FMOD_CHANNEL_FREE && channelid != FMOD_CHANNEL_REUSE))
        return FMOD_ERR_INVALID_PARAM;
    if (!s->initialised)
        return FMOD_ERR_UNINITIALIZED;
    auto* snd = static_cast<SoundImpl*>(sound);
    // A sound's commands go into the ring of its own system, so one that belongs to another system
    // is refused.
    if (snd->system != s)
        return FMOD_ERR_INVALID_PARAM;
    if (snd->openState.load() != FMOD_OPENSTATE_READY)
        return FMOD_ERR_NOTREADY;
    if (StreamState* st = snd->stream)
    {
        // A stream plays on one channel at a time: a new play takes it over from the start.
        for (int i = 0; i < s->maxChannels; ++i)
            if (s->slots[i].used && s->slots[i].sound == snd)
                s->stopSlot(uint32_t(i));
        // flush() waits for a block under way to end, so the stopped channel is no longer being
        // mixed when the stream's counters are changed below under streamMutex.
        s->flush();
        std::lock_guard<std::mutex> lock(s->streamMutex);
        st->loop = (snd->mode & (FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI)) != 0; // a channel may have changed it
        // The ring is read again from the start when it was read with other loop points, or past
        // the loop end without going round.
        const bool otherLoop = st->loopStart != snd->loopStart || st->loopEnd != snd->loopEnd ||
                               (st->loop && st->produced.load() > uint64_t(snd->loopEnd) + 1);
        // Stored after the comparison above, which needs the old points. With loopEnd 999 a pass
        // has 1000 frames, so a looping stream with 1200 frames produced counts as changed.
        st->loopStart = snd->loopStart;
        st->loopEnd = snd->loopEnd;
        // The new play loops without end until its channel is told otherwise.
        const bool wasCut = st->lastPass;
        st->lastPass = false;
        // UINT64_MAX stands for no cut at all. Setting cutDone to the present serial counts
        // requests from the earlier play as dealt with, so they do not act on the new one.
        st->cutKnown = UINT64_MAX;
        st->cutAt.store(UINT64_MAX);
        st->rejoinAt.store(UINT64_MAX);
        st->cutDone.store(st->cutSerial.load());
        // A stream that still stands at its start, with nothing consumed and no seek or loop
        // change, keeps the frames it has and is not read again.
        if (wasCut || st->consumed.load() > 0 || st->eof.load() ||
            st->readBytes < st->produced.load() * st->frameBytes || st->seekPending || st->startFrame != 0 ||
            otherLoop)
        {
            st->seekPending = false;
            st->startFrame = 0;
            if (seekSource(st, 0))
            {
                // The counters go back together, and fillStream() runs on this thread, so the ring
                // is refilled before the Start command is pushed.
                st->readBytes = 0;
                st->produced.store(0);
                st->consumed.store(0);
                st->eof.store(false);
                st->ended = false;
                fillStream(st);
            }
        }
    }
    int index = -1;
    for (int i = 0; i < s->maxChannels; ++i)
        if (!s->slots[i].used)
        {
            index = i;
            break;
        }
    // Virtual and paused channels hold a slot too, so the limit here is maxChannels and not
    // softwareChannels.
    if (index < 0)
        return FMOD_ERR_CHANNEL_ALLOC;
    Slot& slot = s->startSlot(uint32_t(index), snd, nullptr, snd->frequency, snd->mode, paused);
    // The command carries the slot's generation, which later commands must match. The last field
    // is 0 for a sound; apply() takes another value there to mean a DSP.
    Command c{Op::Start, uint32_t(index), slot.gen, snd, 0.0f, 0, paused ? 1u : 0u, 0};
    s->push(c);
    if (channel)
        *channel = s->handleOf(uint32_t(index));
    return FMOD_OK;
}

// Slots in use are counted, so paused and virtual channels are included, and so is one that has
// ended but that update() has not freed yet.
FMOD_RESULT System::getChannelsPlaying(int* channels)
{
    KIT_ENTER("System::getChannelsPlaying");
    if (!channels)
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* s = impl(this);
    int n = 0;
    for (int i = 0; i < s->maxChannels; ++i)
        n += s->slots[i].used ? 1 : 0;
    *channels = n;
    return FMOD_OK;
}

FMOD_RESULT System::setUserData(void* userdata)
{
    impl(this)->userData = userdata;
    return FMOD_OK;
}

FMOD_RESULT System::getUserData(void** userdata)
{
    return ReadInto(userdata, impl(this)->userData);
}

} // namespace FMOD
