// Sounds read whole into memory: file access (the standard file calls or the user's), decoding, and
// the loader thread of non-blocking opens.
#include "platform/audiokit/src/SystemImpl.h"

using namespace audiokit;

namespace audiokit
{

// Finds the size by seeking to the end, then rewinds, since readFile reads from the current
// position when its offset is 0. Sizes above 0x7fffffff are refused. Each failure closes the file
// itself, so a caller closes the handle only after FMOD_OK.
FMOD_RESULT stdOpen(const char* name, int, unsigned int* filesize, void** handle, void**)
{
    FILE* f = std::fopen(name, "rb");
    if (!f)
        return FMOD_ERR_FILE_NOTFOUND;
    if (std::fseek(f, 0, SEEK_END) != 0)
    {
        std::fclose(f);
        return FMOD_ERR_FILE_BAD;
    }
    long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    if (size < 0 || size > 0x7fffffffL)
    {
        std::fclose(f);
        return FMOD_ERR_FILE_BAD;
    }
    *filesize = unsigned(size);
    *handle = f;
    return FMOD_OK;
}

FMOD_RESULT stdClose(void* handle, void*)
{
    std::fclose(static_cast<FILE*>(handle));
    return FMOD_OK;
}

// A short read returns FMOD_ERR_FILE_EOF with the count still set, so a caller has to take the
// bytes before acting on the result, as readFile does. A read error looks the same.
FMOD_RESULT stdRead(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    std::size_t n = std::fread(buffer, 1, size, static_cast<FILE*>(handle));
    *read = unsigned(n);
    return n < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT stdSeek(void* handle, unsigned int pos, void*)
{
    return std::fseek(static_cast<FILE*>(handle), long(pos), SEEK_SET) == 0 ? FMOD_OK
                                                                            : FMOD_ERR_FILE_COULDNOTSEEK;
}

// Reads bytes [offset, offset + length) of the named file (length 0: to the end) into a kit block.
FMOD_RESULT readFile(const FileAccess& fa, const char* name, unsigned offset, unsigned length,
                     unsigned char** out, std::size_t* outSize)
{
    unsigned fileSize = 0;
    void* handle = nullptr;
    void* user = nullptr;
    FMOD_RESULT r = fa.open(name, 0, &fileSize, &handle, &user);
    if (r != FMOD_OK)
        return r;
    unsigned char* buf = nullptr;
    std::size_t want = 0;
    // Tested first, so that fileSize - offset below cannot wrap.
    if (offset > fileSize)
    {
        r = FMOD_ERR_FILE_COULDNOTSEEK;
    }
    else if (length && uint64_t(offset) + length > fileSize)
    {
        r = FMOD_ERR_FILE_EOF; // the asked slice runs past the end of the file
    }
    else
    {
        want = length ? std::min<std::size_t>(length, fileSize - offset) : fileSize - offset;
        // A seek function is optional and is missed only when there is an offset to reach.
        if (offset && fa.seek)
            r = fa.seek(handle, offset, user);
        else if (offset)
            r = FMOD_ERR_FILE_COULDNOTSEEK;
    }
    if (r == FMOD_OK)
    {
        // An empty range still asks for one byte, so a null result means only that memory ran out.
        buf = static_cast<unsigned char*>(kitAlloc(want ? want : 1, FMOD_MEMORY_NORMAL, "file bytes"));
        if (!buf)
            r = FMOD_ERR_MEMORY;
    }
    std::size_t got = 0;
    // Reads at most 65536 bytes a time: 150000 bytes take 65536, 65536 and 18928. The count is
    // added before the result is examined, since the last bytes may arrive together with the
    // end-of-file code.
    while (r == FMOD_OK && got < want)
    {
        unsigned chunk = unsigned(std::min<std::size_t>(want - got, 65536));
        unsigned n = 0;
        FMOD_RESULT rr = fa.read(handle, buf + got, chunk, &n, user);
        // The count comes from a callback that may be the user's; capping it keeps `got` from
        // passing `want` and the end of the buffer.
        if (n > chunk)
            n = chunk;
        got += n;
        // Success with nothing read also ends the loop, which would otherwise spin. Neither case
        // is an error: outSize then reports the shorter length.
        if (rr == FMOD_ERR_FILE_EOF || (rr == FMOD_OK && n == 0))
            break;
        // NOTREADY is what the sound's getters return during a load, so a failed read is reported
        // as FILE_BAD instead.
        if (rr != FMOD_OK)
            r = rr == FMOD_ERR_NOTREADY ? FMOD_ERR_FILE_BAD : rr;
    }
    if (fa.close)
        fa.close(handle, user);
    if (r != FMOD_OK)
    {
        kitFree(buf, FMOD_MEMORY_NORMAL, "file bytes");
        return r;
    }
    *out = buf;
    *outSize = got;
    return FMOD_OK;
}

// Fills the sound with `frames` frames converted from `bytes` of `format`.
FMOD_RESULT fillSound(SoundImpl* s, const unsigned char* bytes, std::size_t frames, int channels,
                      FMOD_SOUND_FORMAT format)
{
    // Dividing the limit avoids overflowing the product: stereo allows up to 1073741823 frames.
    // The channel count must be at least 1.
    if (frames > 0x7fffffff / std::size_t(channels))
        return FMOD_ERR_MEMORY;
    std::size_t samples = frames * std::size_t(channels);
    s->data = static_cast<float*>(
        kitAlloc(sizeof(float) * (samples ? samples : 1), FMOD_MEMORY_SAMPLEDATA, "sample"));
    if (!s->data)
        return FMOD_ERR_MEMORY;
    // With null bytes the samples stay uninitialised and the caller has to write them, as loadUser
    // does.
    if (bytes)
        toFloat(bytes, format, samples, s->data);
    s->frames = unsigned(frames);
    s->channels = channels;
    s->format = format;
    s->bits = bytesPerSample(format) * 8;
    s->loopStart = 0;
    // The loop end is the last frame itself, not one past it; an empty sound keeps 0 instead of
    // wrapping.
    s->loopEnd = s->frames ? s->frames - 1 : 0;
    return FMOD_OK;
}

// A user sound's read callback is asked for a whole number of float frames (4 bytes a channel), since
// its callers fill float arrays of length / 4 elements and copy length bytes back: the frames of the
// sound's own format that make such a number.
std::size_t floatFrameUnit(int channels, FMOD_SOUND_FORMAT format)
{
    // Euclid's algorithm leaves the greatest common divisor in a. Mono with 3 bytes a sample
    // compares 3 with 4, whose divisor is 1, so the unit is 4 frames: 12 bytes, or 3 floats.
    // Stereo with 2 bytes a sample compares 4 with 8 and gives 8 / 4 = 2.
    std::size_t frameBytes = std::size_t(channels) * std::size_t(bytesPerSample(format));
    std::size_t floatBytes = std::size_t(channels) * 4, a = frameBytes, b = floatBytes;
    while (b)
    {
        std::size_t t = a % b;
        a = b;
        b = t;
    }
    return floatBytes / a; // lcm(frameBytes, floatBytes) / frameBytes
}

// Rounds up to a multiple of the unit: with a unit of 4, 10 frames become 12 and 12 stay 12.
std::size_t roundToFloatFrames(std::size_t frames, int channels, FMOD_SOUND_FORMAT format)
{
    std::size_t unit = floatFrameUnit(channels, format);
    return (frames + unit - 1) / unit * unit;
}

// Has to pass before a frame size is computed from the info, as a zero channel or sample size
// would make it a zero divisor.
bool validRaw(const FMOD_CREATESOUNDEXINFO* info)
{
    return info && info->numchannels >= 1 && info->numchannels <= 8 && info->defaultfrequency > 0 &&
           bytesPerSample(info->format) > 0;
}

FMOD_RESULT loadUser(SoundImpl* s, FMOD_CREATESOUNDEXINFO* info)
{
    if (!validRaw(info) || info->length == 0)
        return FMOD_ERR_INVALID_PARAM;
    std::size_t frameBytes = std::size_t(info->numchannels) * std::size_t(bytesPerSample(info->format));
    std::size_t frames = info->length / frameBytes;
    s->frequency = float(info->defaultfrequency);
    s->type = FMOD_SOUND_TYPE_USER;
    FMOD_RESULT r = fillSound(s, nullptr, frames, info->numchannels, info->format);
    if (r != FMOD_OK || !info->pcmreadcallback)
    {
        // fillSound was given no bytes and left the samples unset, so without a callback they are
        // made silent here.
        if (r == FMOD_OK)
            std::memset(s->data, 0, sizeof(float) * frames * std::size_t(info->numchannels));
        return r;
    }
    // The callback is asked for whole float frames (see floatFrameUnit), at most 16384 bytes at a time,
    // into a kit buffer.
    const std::size_t unit = floatFrameUnit(info->numchannels, info->format);
    // Rounded down to a multiple of the unit. Mono with 3 bytes a sample has 16384 / 3 = 5461
    // frames, which a unit of 4 turns into 5460, or 16380 bytes.
    std::size_t chunkFrames = std::max<std::size_t>(unit, 16384 / frameBytes / unit * unit);
    auto* buf =
        static_cast<unsigned char*>(kitAlloc(chunkFrames * frameBytes, FMOD_MEMORY_NORMAL, "user read"));
    // s->data is already set and stays with the sound; for a queued open, finishLoad frees it.
    if (!buf)
        return FMOD_ERR_MEMORY;
    std::size_t done = 0;
    while (done < frames)
    {
        std::size_t n = std::min(chunkFrames, frames - done);
        // Only the last chunk can need rounding up. As chunkFrames is itself a multiple of the
        // unit, the rounded request still fits the buffer; the frames past n are asked for but not
        // kept.
        const std::size_t ask = roundToFloatFrames(n, info->numchannels, info->format);
        // Cleared for each call, so bytes the callback leaves unwritten do not repeat the previous
        // chunk.
        std::memset(buf, 0, ask * frameBytes);
        info->pcmreadcallback(reinterpret_cast<FMOD_SOUND*>(static_cast<FMOD::Sound*>(s)), buf,
                              unsigned(ask * frameBytes));
        toFloat(buf, info->format, n * std::size_t(info->numchannels),
                s->data + done * std::size_t(info->numchannels));
        done += n;
    }
    kitFree(buf, FMOD_MEMORY_NORMAL, "user read");
    return FMOD_OK;
}

// The codec the bytes show; MPEG audio without a recognisable head is still tried when the caller
// says it is MPEG or asks for a search for its first frame.
FMOD_SOUND_TYPE codecTypeOf(const unsigned char* head, std::size_t size, FMOD_MODE mode,
                            const FMOD_CREATESOUNDEXINFO* info)
{
    FMOD_SOUND_TYPE kind = detectType(head, size);
    if (kind == FMOD_SOUND_TYPE_UNKNOWN &&
        ((mode & FMOD_MPEGSEARCH) || (info && info->suggestedsoundtype == FMOD_SOUND_TYPE_MPEG)))
        kind = FMOD_SOUND_TYPE_MPEG;
    return kind;
}

// A compressed sound held in memory as decoded floats (samples and compressed samples alike).
FMOD_RESULT loadCompressed(SoundImpl* s, FMOD_SOUND_TYPE kind, const ByteSource& src, FMOD_MODE mode)
{
    Decoder* d = nullptr;
    FMOD_RESULT r = openDecoder(kind, src, mode, &d);
    if (r == FMOD_ERR_NOTREADY)
        r = FMOD_ERR_FORMAT; // the whole file is at hand: headers that do not come are not there
    if (r != FMOD_OK)
        return r;
    float* data = nullptr;
    unsigned frames = 0;
    r = decodeAll(d, &data, &frames);
    if (r == FMOD_OK)
    {
        // The decoded buffer now belongs to the sound, and freeSoundData releases it. The format
        // is recorded as float because that is what is held, whatever the source was.
        s->data = data;
        s->frames = frames;
        s->channels = d->channels;
        s->frequency = float(d->rate);
        s->type = d->type;
        s->format = FMOD_SOUND_FORMAT_PCMFLOAT;
        s->bits = 32;
        s->loopStart = 0;
        s->loopEnd = frames ? frames - 1 : 0;
    }
    // Runs after a failed decode too, and comes last because the fields above are read from the
    // decoder.
    closeDecoder(d);
    return r;
}

// Tries the routes in order: a user stream, a user sample, a stream from a file, and then
// everything that is brought whole into memory. A stream asked for from memory takes that last
// route as well. A failure can leave the sound partly filled.
FMOD_RESULT loadSound(SystemImpl* sys, SoundImpl* s, const char* name, FMOD_MODE mode,
                      FMOD_CREATESOUNDEXINFO* info)
{
    if ((mode & FMOD_OPENUSER) && (mode & FMOD_CREATESTREAM) && info && info->pcmreadcallback)
    {
        FMOD_RESULT r = openUserStream(sys, s, mode, info);
        // startStreaming runs only if the open worked, and its result replaces r. A stream that
        // opened but could not start is freed, and the pointer is cleared so that later cleanup
        // does not reach it.
        if (r == FMOD_OK && (r = startStreaming(sys, s)) != FMOD_OK)
        {
            freeStream(s->stream);
            s->stream = nullptr;
        }
        return r;
    }
    if (mode & FMOD_OPENUSER)
        return loadUser(s, info);
    // Sample banks and tracker modules are not read by this kit; asked for one, it says so before
    // touching the file, and a caller retrying without the type has the bytes detected.
    if (!(mode & FMOD_OPENRAW) && info && refusedType(info->suggestedsoundtype))
        return FMOD_ERR_FORMAT;
    if ((mode & FMOD_CREATESTREAM) && !(mode & FMOD_OPENMEMORY))
    {
        FMOD_RESULT r = openStream(sys, s, name, mode, info);
        if (r == FMOD_OK && (r = startStreaming(sys, s)) != FMOD_OK)
        {
            freeStream(s->stream);
            s->stream = nullptr;
        }
        return r;
    }
    unsigned char* bytes = nullptr;
    std::size_t size = 0;
    bool owned = true;
    FMOD_RESULT r;
    if (mode & FMOD_OPENMEMORY)
    {
        // `name` is the address of the data here, not a path, and nothing marks its end, so a
        // length is required.
        if (!info || info->length == 0)
            return FMOD_ERR_INVALID_PARAM;
        bytes = reinterpret_cast<unsigned char*>(const_cast<char*>(name)) + info->fileoffset;
        size = info->length;
        // These bytes belong to the caller and are not freed below; the sound keeps floats of its
        // own made from them.
        owned = false;
        r = FMOD_OK;
    }
    else
    {
        // The functions given for this sound win, then the system's unless the info opts out, then
        // the standard ones. A set counts only if it has both open and read.
        FileAccess fa{stdOpen, stdClose, stdRead, stdSeek};
        if (info && info->useropen && info->userread)
            fa = FileAccess{info->useropen, info->userclose, info->userread, info->userseek};
        else if (sys->fileOpen && sys->fileRead && !(info && info->ignoresetfilesystem))
            fa = FileAccess{sys->fileOpen, sys->fileClose, sys->fileRead, sys->fileSeek};
        r = readFile(fa, name, info ? info->fileoffset : 0, info ? info->length : 0, &bytes, &size);
        if (r != FMOD_OK)
            return r;
    }
    if (mode & FMOD_OPENRAW)
    {
        if (!validRaw(info))
        {
            r = FMOD_ERR_INVALID_PARAM;
        }
        else
        {
            std::size_t frameBytes =
                std::size_t(info->numchannels) * std::size_t(bytesPerSample(info->format));
            s->frequency = float(info->defaultfrequency);
            s->type = FMOD_SOUND_TYPE_RAW;
            // A part frame at the end is dropped: 10 bytes at 4 bytes a frame give 2 frames.
            r = fillSound(s, bytes, size / frameBytes, info->numchannels, info->format);
        }
    }
    else
    {
        // The suggested type is only a hint: the bytes say what they are.
        FMOD_SOUND_TYPE kind = codecTypeOf(bytes, size, mode, info);
        PcmLayout layout;
        // Anything but WAV starts out as a format error, which stands for unknown kinds. Vorbis
        // and MPEG replace it in the branch below, which is why that branch looks at the kind
        // before r is tested.
        r = kind == FMOD_SOUND_TYPE_WAV ? parseWav(bytes, size, &layout) : FMOD_ERR_FORMAT;
        if (kind == FMOD_SOUND_TYPE_OGGVORBIS || kind == FMOD_SOUND_TYPE_MPEG)
        {
            ByteSource src;
            src.memory = bytes;
            src.length = size;
            r = loadCompressed(s, kind, src, mode);
        }
        else if (r == FMOD_OK)
        {
            std::size_t frameBytes = std::size_t(layout.channels) * std::size_t(layout.bits / 8);
            s->frequency = float(layout.rate);
            s->type = FMOD_SOUND_TYPE_WAV;
            r = fillSound(s, bytes + layout.dataOffset, layout.dataBytes / frameBytes, layout.channels,
                          layout.format);
        }
    }
    if (owned)
        kitFree(bytes, FMOD_MEMORY_NORMAL, "file bytes");
    return r;
}

// Streaming stops before the samples go. The pointer is cleared because this can run twice for one
// sound: in finishLoad after a failed open, and again when the released sound is finally freed.
void freeSoundData(SoundImpl* s)
{
    stopStreaming(s->system, s);
    kitFree(s->data, FMOD_MEMORY_SAMPLEDATA, "sample");
    s->data = nullptr;
}

void finishLoad(SoundImpl* snd, FMOD_RESULT r)
{
    kitFree(snd->ownedName, FMOD_MEMORY_NORMAL, "sound name");
    snd->ownedName = nullptr;
    snd->loadName = nullptr;
    if (r != FMOD_OK)
        freeSoundData(snd);
    // Stored last and with release order, so a thread that reads READY with acquire also sees the
    // fields the load filled in. After a failure the cleanup is likewise done before ERROR shows.
    snd->openState.store(r == FMOD_OK ? FMOD_OPENSTATE_READY : FMOD_OPENSTATE_ERROR,
                         std::memory_order_release);
}

// Runs the queued opens one at a time. loadMutex guards the queue and its flags but is dropped
// during the load and the callback, so other threads can queue more sounds meanwhile.
void* SystemImpl::loaderMain(void* arg)
{
    auto* s = static_cast<SystemImpl*>(arg);
    std::unique_lock<std::mutex> lock(s->loadMutex);
    for (;;)
    {
        // Wakes for work that is not held back, or for a stop once the queue is empty; a stop
        // alone therefore does not discard queued opens.
        s->loadWake.wait(lock,
                         [s] { return (s->loadQueue && !s->holdLoads) || (s->loaderStop && !s->loadQueue); });
        if (!s->loadQueue)
            return nullptr;
        SoundImpl* snd = s->loadQueue;
        s->loadQueue = snd->nextLoad;
        snd->nextLoad = nullptr;
        // Set under the same lock that unlinks the sound, so waitLoaded finds it either in the
        // queue or here, with no gap between.
        s->loading = snd;
        lock.unlock();
        FMOD_CREATESOUNDEXINFO* info = snd->hasLoadInfo ? &snd->loadInfo : nullptr;
        FMOD_RESULT r = loadSound(s, snd, snd->loadName, snd->mode, info);
        FMOD_SOUND_NONBLOCKCALLBACK done = info ? info->nonblockcallback : nullptr;
        finishLoad(snd, r);
        // Called after the state is published, so the callback sees the outcome. `loading` still
        // names the sound, so a release on another thread waits until the callback has returned.
        if (done)
            done(reinterpret_cast<FMOD_SOUND*>(static_cast<FMOD::Sound*>(snd)), r);
        lock.lock();
        s->loading = nullptr;
        s->loadWake.notify_all();
    }
}

// Appends at the tail, so opens run in the order they were queued. The sound's nextLoad must be
// null on entry, as it becomes the end of the list. If the thread cannot be created, the sound is
// not queued.
FMOD_RESULT SystemImpl::queueLoad(SoundImpl* snd)
{
    std::lock_guard<std::mutex> lock(loadMutex);
    if (!loaderRunning)
    {
        loaderStop = false;
        // The new thread blocks on loadMutex, which is held here until the sound is linked in.
        if (pthread_create(&loader, nullptr, &SystemImpl::loaderMain, this) != 0)
            return FMOD_ERR_MEMORY;
        loaderRunning = true;
    }
    SoundImpl** tail = &loadQueue;
    while (*tail)
        tail = &(*tail)->nextLoad;
    *tail = snd;
    loadWake.notify_all();
    return FMOD_OK;
}

// Returns once the sound's open has ended (ready or failed).
void SystemImpl::waitLoaded(SoundImpl* snd)
{
    // The wait releases the mutex the loader needs. A sound counts as pending while it is queued
    // or named by `loading`, which covers its callback too. Dropping the hold lets all queued
    // opens run, not just this one.
    std::unique_lock<std::mutex> lock(loadMutex);
    holdLoads = false; // a held open would never end
    loadWake.notify_all();
    loadWake.wait(lock,
                  [&]
                  {
                      if (loading == snd)
                          return false;
                      for (SoundImpl* q = loadQueue; q; q = q->nextLoad)
                          if (q == snd)
                              return false;
                      return true;
                  });
}

// Lets every queued open end, then stops the loader thread.
void SystemImpl::stopLoader()
{
    {
        std::lock_guard<std::mutex> lock(loadMutex);
        if (!loaderRunning)
            return;
        // Set together with lifting the hold: the loader leaves only with an empty queue, and held
        // opens would keep it from emptying.
        loaderStop = true;
        holdLoads = false;
        loadWake.notify_all();
    }
    // Joined with the mutex released, because the loader has to take it to finish. Clearing
    // loaderRunning afterwards lets a later queueLoad start a new thread.
    pthread_join(loader, nullptr);
    loaderRunning = false;
}

} // namespace audiokit
