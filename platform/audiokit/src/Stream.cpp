// Streams: sounds read while they play, their sources (a file, a decoder or the user's callback) and
// the stream thread that keeps each ring ahead of the mixer.
#include "platform/audiokit/src/SystemImpl.h"

using namespace audiokit;

namespace audiokit
{

void SystemImpl::wakeStreamer(const StreamState* st, bool starved)
{
    if (!streamIdle.load(std::memory_order_relaxed))
        return;
    const uint64_t have = st->produced.load(std::memory_order_relaxed) -
                          std::min(st->produced.load(std::memory_order_relaxed),
                                   st->consumed.load(std::memory_order_relaxed));
    if ((starved || have < st->capacity / 2) && streamIdle.exchange(false))
    {
        // Taken between the stream thread's look at the flag and its sleep, the wake would be lost
        // and the ring left to run dry for the whole pause: the lock waits for it to be asleep.
        { std::lock_guard<std::mutex> lock(streamWaitMutex); }
        streamWake.notify_one();
    }
}

// Moves the stream's source to `frame` of the sound: a file seek, or for a user stream the
// set-position callback (when it has one; its reads simply go on otherwise).
bool seekSource(StreamState* st, uint64_t frame)
{
    if (st->decoder)
        return st->decoder->seek(frame);
    if (st->pcmRead)
    {
        if (st->pcmSetPosition && frame <= 0xffffffffu)
            st->pcmSetPosition(st->owner, 0, unsigned(frame), FMOD_TIMEUNIT_PCM);
        return true;
    }
    uint64_t at = uint64_t(st->dataStart) + frame * st->frameBytes;
    return st->seek && at <= 0xffffffffu && st->seek(st->handle, unsigned(at), st->user) == FMOD_OK;
}

// The frame the stream reads up to in this pass (0: the end is not known): a looping stream that has
// not read past its loop end stops there, before the end of the samples, unless this is its last pass.
uint64_t readEnd(const StreamState* st)
{
    const uint64_t total = st->dataBytes / st->frameBytes;
    const uint64_t loopEnd = uint64_t(st->loopEnd) + 1;
    if (st->loop && !st->lastPass && total && loopEnd < total &&
        st->readBytes / st->frameBytes <= loopEnd)
        return loopEnd;
    return total;
}

// Moves the source of a looping stream back to its loop start.
bool seekLoopStart(StreamState* st)
{
    if (!seekSource(st, st->loopStart))
        return false;
    st->readBytes = uint64_t(st->loopStart) * st->frameBytes;
    return true;
}

// The end of this pass was read: a looping stream reads on from its loop start, another ends. At the
// loop end of its last pass it reads on to the end of the sound instead.
void endOfSamples(StreamState* st)
{
    if (st->loop && !st->lastPass && st->produced.load(std::memory_order_relaxed) >= st->cutKnown)
    {
        st->lastPass = true;
        const uint64_t total = st->dataBytes / st->frameBytes;
        if (!total || st->readBytes / st->frameBytes < total)
            return;
    }
    if (st->loop && !st->lastPass && st->readBytes > uint64_t(st->loopStart) * st->frameBytes &&
        seekLoopStart(st))
        return;
    st->ended = true;
    st->eof.store(true, std::memory_order_release);
}

// A compressed stream: decodes straight into the ring, at most the decode buffer's frames a pass.
void fillDecoded(StreamState* st)
{
    const uint64_t p = st->produced.load(std::memory_order_relaxed);
    const uint64_t c = st->consumed.load(std::memory_order_acquire);
    const uint64_t room = st->capacity - (p - c);
    const uint64_t at = p % st->capacity;
    uint64_t frames = std::min<uint64_t>({room, st->decodeFrames, st->capacity - at});
    const uint64_t total = readEnd(st);
    const uint64_t done = st->readBytes / st->frameBytes;
    if (total)
        frames = std::min(frames, total > done ? total - done : 0);
    bool atEnd = total && done >= total;
    if (!atEnd && frames < 64 && room < st->capacity / 4 && st->capacity - at >= 64)
        return; // nearly full: wait for room
    unsigned got = 0;
    FMOD_RESULT r = FMOD_OK;
    if (!atEnd && frames > 0)
    {
        r = st->decoder->read(st->ring + std::size_t(at) * std::size_t(st->channels), unsigned(frames), &got);
        got = std::min<unsigned>(got, unsigned(frames));
        st->readBytes += uint64_t(got) * st->frameBytes;
        st->produced.store(p + got, std::memory_order_release);
        if (r == FMOD_ERR_NOTREADY)
            return; // starving, not ended: the bytes are still arriving
        if (r != FMOD_OK)
        {
            // Bad data or a changed layout: the stream ends where it stands.
            st->ended = true;
            st->eof.store(true, std::memory_order_release);
            return;
        }
        atEnd = got == 0 || (total && st->readBytes / st->frameBytes >= total);
    }
    if (atEnd)
        endOfSamples(st);
}

// Takes the cut the mixer last set. A stream thread that went round the loop past it already reads
// the ring again from there, with the frames after the loop end.
void takeCut(StreamState* st)
{
    const uint32_t serial = st->cutSerial.load(std::memory_order_acquire);
    if (serial == st->cutDone.load(std::memory_order_relaxed))
        return;
    const uint64_t cut = st->cutAt.load(std::memory_order_relaxed);
    const uint64_t rejoinAt = st->rejoinAt.load(std::memory_order_relaxed);
    st->cutKnown = cut;
    if (rejoinAt != UINT64_MAX && rejoinAt <= st->produced.load(std::memory_order_relaxed))
    {
        // Read past the loop end without going round: read the ring again from there, in the loop.
        const uint64_t frame = st->rejoinFrame.load(std::memory_order_relaxed);
        const bool ok = seekSource(st, frame);
        st->produced.store(rejoinAt, std::memory_order_relaxed);
        st->readBytes = frame * st->frameBytes;
        st->lastPass = false;
        st->ended = false;
        st->eof.store(!ok, std::memory_order_relaxed);
    }
    else if (!st->lastPass && cut < st->produced.load(std::memory_order_relaxed))
    {
        const uint64_t after = uint64_t(st->loopEnd) + 1;
        const bool ok = seekSource(st, after);
        st->produced.store(cut, std::memory_order_relaxed);
        st->readBytes = after * st->frameBytes;
        st->lastPass = true;
        st->ended = false;
        // A failed seek ends the stream at the cut rather than playing another round.
        st->eof.store(!ok, std::memory_order_relaxed);
    }
    st->cutDone.store(serial, std::memory_order_release);
}

// Reads what fits into the ring: whole frames, at most the raw buffer's bytes. A read answering
// FMOD_ERR_NOTREADY leaves the stream starving until a later read; the end of the samples loops
// back or ends the stream.
void fillStream(StreamState* st)
{
    if (st->seekPending)
    {
        // The mixer holds the channel, so the ring can restart at the asked frame. A looping stream
        // moved past its loop end goes on inside the loop, as the mixer counts it.
        st->seekPending = false;
        if (st->loop)
            st->seekFrame = loopedFrame(st->seekFrame, st->loopStart, st->loopEnd);
        bool ok = seekSource(st, st->seekFrame);
        st->produced.store(0, std::memory_order_relaxed);
        st->consumed.store(0, std::memory_order_relaxed);
        st->readBytes = ok ? st->seekFrame * st->frameBytes : 0;
        st->startFrame = ok ? st->seekFrame : 0;
        st->ended = false;
        st->lastPass = false;
        st->cutKnown = st->cutAt.load(std::memory_order_relaxed);
        // A failed seek ends the stream: the channel stops rather than playing the wrong place.
        st->eof.store(!ok, std::memory_order_relaxed);
        if (ok)
            fillStream(st);
        st->seekDone.store(st->seekSerial, std::memory_order_release);
        return;
    }
    takeCut(st);
    if (st->eof.load(std::memory_order_relaxed))
    {
        // A channel switched to looping after the end was read: read on from the loop start.
        if (!(st->ended && st->loop && !st->lastPass && seekLoopStart(st)))
            return;
        st->ended = false;
        st->eof.store(false, std::memory_order_release);
    }
    if (st->decoder)
    {
        fillDecoded(st);
        return;
    }
    uint64_t p = st->produced.load(std::memory_order_relaxed);
    uint64_t c = st->consumed.load(std::memory_order_acquire);
    uint64_t room = st->capacity - (p - c);
    uint64_t frames = std::min<uint64_t>(room, st->rawBytes / st->frameBytes);
    const uint64_t end = readEnd(st), done = st->readBytes / st->frameBytes;
    if (end)
        frames = std::min<uint64_t>(frames, end > done ? end - done : 0);
    if (st->pcmRead)
    {
        // A user stream is asked for whole chunks of 16384 bytes (less only at the end of its length),
        // once the ring has room for one.
        const uint64_t unit = floatFrameUnit(st->channels, st->format);
        uint64_t chunk = std::max<uint64_t>(unit, 16384 / st->frameBytes / unit * unit);
        uint64_t left = end ? (end > done ? end - done : 0) : chunk;
        if (room < std::min(chunk, left))
            return;
        frames = std::min(frames, chunk);
        if (frames > unit)
            frames = frames / unit * unit;
    }
    if (frames == 0 && end && done >= end)
    {
        // At the end of the samples.
    }
    else if (frames < 64 && room < st->capacity / 4)
    {
        return; // nearly full: wait for room
    }
    unsigned got = 0;
    FMOD_RESULT r = FMOD_OK;
    if (frames > 0)
    {
        unsigned want = unsigned(frames) * st->frameBytes;
        if (st->pcmRead)
        {
            // Whole float frames are asked for; past the end of the length the frames are dropped.
            const unsigned ask = unsigned(roundToFloatFrames(frames, st->channels, st->format)) * st->frameBytes;
            std::memset(st->raw, 0, ask);
            r = st->pcmRead(st->owner, st->raw, ask);
            got = want;
        }
        else
        {
            r = st->read(st->handle, st->raw, want, &got, st->user);
            got = std::min(got, want);
        }
        if (r == FMOD_ERR_NOTREADY)
            return; // starving, not ended
        unsigned whole = got / st->frameBytes;
        std::size_t ch = std::size_t(st->channels);
        for (unsigned i = 0; i < whole; ++i)
        {
            std::size_t at = std::size_t((p + i) % st->capacity) * ch;
            toFloat(st->raw + std::size_t(i) * st->frameBytes, st->format, ch, st->ring + at);
        }
        st->readBytes += uint64_t(whole) * st->frameBytes;
        st->produced.store(p + whole, std::memory_order_release);
        if (r != FMOD_OK && r != FMOD_ERR_FILE_EOF)
        {
            st->eof.store(true, std::memory_order_release);
            return;
        }
        if (!st->pcmRead && got < want &&
            uint64_t(st->dataStart) + st->readBytes + (got % st->frameBytes) < st->fileBytes)
        {
            // A short read before the file's size: the file is still arriving (a download read while
            // it runs), so the stream starves instead of ending. A frame cut in two is read again
            // whole once the rest of it is there.
            if (got % st->frameBytes != 0 && !seekSource(st, st->readBytes / st->frameBytes))
                st->eof.store(true, std::memory_order_release);
            return;
        }
    }
    bool atEnd =
        (end && st->readBytes / st->frameBytes >= end) || r == FMOD_ERR_FILE_EOF || (frames > 0 && got == 0);
    if (atEnd)
        endOfSamples(st);
}

void* SystemImpl::streamMain(void* arg)
{
    auto* s = static_cast<SystemImpl*>(arg);
    while (!s->streamStop.load(std::memory_order_acquire))
    {
        // A pass that moved some stream on is followed by another at once (a decoder catching up with a
        // drained ring), without giving up the processor: on a busy machine a yield after every packet
        // left the ring starving for whole time slices. The lock is let go between passes, so the main
        // thread's calls get in. A pass that moved none waits for the mixer to make room.
        bool moved = false;
        if (!s->holdStreams.load(std::memory_order_acquire))
        {
            std::lock_guard<std::mutex> lock(s->streamMutex);
            for (StreamState* st = s->streams; st; st = st->next)
            {
                const uint64_t before = st->produced.load(std::memory_order_relaxed);
                fillStream(st);
                moved = moved || st->produced.load(std::memory_order_relaxed) != before;
            }
        }
        if (moved)
            continue;
        std::unique_lock<std::mutex> lock(s->streamWaitMutex);
        s->streamIdle.store(true);
        s->streamWake.wait_for(lock, std::chrono::milliseconds(2), [s]
                               { return !s->streamIdle.load() || s->streamStop.load(std::memory_order_acquire); });
        s->streamIdle.store(false);
    }
    return nullptr;
}

void SystemImpl::stopStreamer()
{
    if (!streamRunning)
        return;
    streamStop.store(true);
    pthread_join(streamer, nullptr);
    streamRunning = false;
    streamStop.store(false);
}

void freeStream(StreamState* st)
{
    if (!st)
        return;
    closeDecoder(st->decoder);
    st->decoder = nullptr;
    if (st->close && st->handle)
        st->close(st->handle, st->user);
    kitFree(st->raw, FMOD_MEMORY_STREAM_FILE, "stream bytes");
    kitFree(st->ring, FMOD_MEMORY_STREAM_FILE, "stream ring");
    kitDelete(st, FMOD_MEMORY_NORMAL, "stream");
}

FMOD_RESULT finishStreamOpen(SoundImpl* s, StreamState* st, FMOD_MODE mode);

// A user stream: the samples come from the sound's read callback, asked by the stream thread for
// whole frames as the ring drains (the first buffer here); its length is the record's, in bytes of
// the record's format.
FMOD_RESULT openUserStream(SystemImpl* sys, SoundImpl* s, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* info)
{
    if (!validRaw(info) || info->length == 0)
        return FMOD_ERR_INVALID_PARAM;
    StreamState* st = kitNew<StreamState>(FMOD_MEMORY_NORMAL, "stream");
    if (!st)
        return FMOD_ERR_MEMORY;
    st->pcmRead = info->pcmreadcallback;
    st->pcmSetPosition = info->pcmsetposcallback;
    st->owner = reinterpret_cast<FMOD_SOUND*>(static_cast<FMOD::Sound*>(s));
    st->channels = info->numchannels;
    st->format = info->format;
    const unsigned frameBytes = unsigned(st->channels * bytesPerSample(st->format));
    st->dataStart = 0;
    st->dataBytes = uint64_t(info->length) / frameBytes * frameBytes;
    if (st->dataBytes == 0)
    {
        freeStream(st);
        return FMOD_ERR_INVALID_PARAM;
    }
    st->rawBytes = std::max(4096u, sys->streamBufferSize);
    // Room for the last read rounded up to whole float frames.
    st->raw = static_cast<unsigned char*>(kitAlloc(st->rawBytes + 128, FMOD_MEMORY_STREAM_FILE, "stream bytes"));
    if (!st->raw)
    {
        freeStream(st);
        return FMOD_ERR_MEMORY;
    }
    s->frequency = float(info->defaultfrequency);
    s->type = FMOD_SOUND_TYPE_USER;
    return finishStreamOpen(s, st, mode);
}

// The decoder of a compressed stream, reading the slice [offset, offset + total) of the opened file.
FMOD_RESULT openDecodedStream(SystemImpl*, SoundImpl* s, StreamState* st, FMOD_SOUND_TYPE kind,
                              unsigned offset, uint64_t total, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO* info)
{
    // The head already read is read again by the decoder.
    if (!st->seek || st->seek(st->handle, offset, st->user) != FMOD_OK)
        return FMOD_ERR_FILE_COULDNOTSEEK;
    ByteSource src;
    src.read = st->read;
    src.seek = st->seek;
    src.handle = st->handle;
    src.user = st->user;
    src.base = offset;
    src.length = total;
    Decoder* d = nullptr;
    FMOD_RESULT r = openDecoder(kind, src, mode, &d);
    if (r == FMOD_ERR_NOTREADY)
        r = FMOD_ERR_FORMAT; // its headers must be there when it opens
    if (r != FMOD_OK)
        return r;
    st->decoder = d;
    if (info && info->decodebuffersize)
        st->decodeFrames = std::max(64u, std::min(info->decodebuffersize, 1u << 20));
    st->channels = d->channels;
    st->format = FMOD_SOUND_FORMAT_PCMFLOAT;
    st->dataStart = 0;
    st->dataBytes = d->frames * uint64_t(d->channels) * sizeof(float);
    s->frequency = float(d->rate);
    s->type = d->type;
    return FMOD_OK;
}

// Opens a WAV or raw file for streaming: the head is read here, the samples by the stream thread.
FMOD_RESULT openStream(SystemImpl* sys, SoundImpl* s, const char* name, FMOD_MODE mode,
                       FMOD_CREATESOUNDEXINFO* info)
{
    FileAccess fa{stdOpen, stdClose, stdRead, stdSeek};
    if (info && info->useropen && info->userread)
        fa = FileAccess{info->useropen, info->userclose, info->userread, info->userseek};
    else if (sys->fileOpen && sys->fileRead && !(info && info->ignoresetfilesystem))
        fa = FileAccess{sys->fileOpen, sys->fileClose, sys->fileRead, sys->fileSeek};
    StreamState* st = kitNew<StreamState>(FMOD_MEMORY_NORMAL, "stream");
    if (!st)
        return FMOD_ERR_MEMORY;
    st->close = fa.close;
    st->read = fa.read;
    st->seek = fa.seek;
    st->owner = reinterpret_cast<FMOD_SOUND*>(static_cast<FMOD::Sound*>(s));
    unsigned fileSize = 0;
    FMOD_RESULT r = fa.open(name, 0, &fileSize, &st->handle, &st->user);
    if (r != FMOD_OK)
    {
        st->handle = nullptr;
        freeStream(st);
        return r;
    }
    st->fileBytes = fileSize;
    unsigned offset = info ? info->fileoffset : 0;
    if (offset > fileSize || (offset && (!fa.seek || fa.seek(st->handle, offset, st->user) != FMOD_OK)))
    {
        freeStream(st);
        return FMOD_ERR_FILE_COULDNOTSEEK;
    }
    if (info && info->length && uint64_t(offset) + info->length > fileSize)
    {
        freeStream(st);
        return FMOD_ERR_FILE_EOF; // the asked slice runs past the end of the file
    }
    uint64_t total =
        info && info->length ? std::min<uint64_t>(info->length, fileSize - offset) : fileSize - offset;
    st->rawBytes = std::max(4096u, sys->streamBufferSize);
    st->raw = static_cast<unsigned char*>(kitAlloc(st->rawBytes, FMOD_MEMORY_STREAM_FILE, "stream bytes"));
    if (!st->raw)
    {
        freeStream(st);
        return FMOD_ERR_MEMORY;
    }
    if (mode & FMOD_OPENRAW)
    {
        if (!validRaw(info))
        {
            freeStream(st);
            return FMOD_ERR_INVALID_PARAM;
        }
        st->channels = info->numchannels;
        st->format = info->format;
        s->frequency = float(info->defaultfrequency);
        s->type = FMOD_SOUND_TYPE_RAW;
        st->dataStart = offset;
        st->dataBytes = total;
    }
    else
    {
        unsigned want = unsigned(std::min<uint64_t>(total, st->rawBytes)), got = 0;
        r = fa.read(st->handle, st->raw, want, &got, st->user);
        got = std::min(got, want);
        FMOD_SOUND_TYPE kind = codecTypeOf(st->raw, got, mode, info);
        if ((r == FMOD_OK || r == FMOD_ERR_FILE_EOF || r == FMOD_ERR_NOTREADY) &&
            (kind == FMOD_SOUND_TYPE_OGGVORBIS || kind == FMOD_SOUND_TYPE_MPEG))
        {
            r = openDecodedStream(sys, s, st, kind, offset, total, mode, info);
            if (r != FMOD_OK)
            {
                freeStream(st);
                return r;
            }
            return finishStreamOpen(s, st, mode);
        }
        PcmLayout layout;
        if ((r != FMOD_OK && r != FMOD_ERR_FILE_EOF) || !looksLikeWav(st->raw, got) ||
            parseWavHead(st->raw, got, std::size_t(total), &layout) != FMOD_OK)
        {
            freeStream(st);
            return r != FMOD_OK && r != FMOD_ERR_FILE_EOF ? r : FMOD_ERR_FORMAT;
        }
        st->channels = layout.channels;
        st->format = layout.format;
        s->frequency = float(layout.rate);
        s->type = FMOD_SOUND_TYPE_WAV;
        st->dataStart = offset + unsigned(layout.dataOffset);
        st->dataBytes = layout.dataBytes;
        if (!fa.seek || fa.seek(st->handle, st->dataStart, st->user) != FMOD_OK)
        {
            freeStream(st);
            return FMOD_ERR_FILE_COULDNOTSEEK;
        }
    }
    return finishStreamOpen(s, st, mode);
}

// The ring and the sound's description of an opened stream, then its first buffer.
FMOD_RESULT finishStreamOpen(SoundImpl* s, StreamState* st, FMOD_MODE mode)
{
    st->frameBytes = unsigned(st->channels * bytesPerSample(st->format));
    st->capacity = std::max(4096u, st->rawBytes / st->frameBytes);
    // A decoded stream holds two decode buffers, one played while the next is decoded: a ring of fewer
    // frames than a decode buffer would be filled a packet at a time and run dry whenever the stream
    // thread waits for a processor.
    if (st->decoder)
        st->capacity = unsigned(std::min<uint64_t>(1u << 21, std::max<uint64_t>(st->capacity, 2ull * st->decodeFrames)));
    st->ring = kitArray<float>(std::size_t(st->capacity) * std::size_t(st->channels), FMOD_MEMORY_STREAM_FILE,
                               "stream ring");
    if (!st->ring)
    {
        freeStream(st);
        return FMOD_ERR_MEMORY;
    }
    // A stream is read forwards only: a two-way loop on it jumps back to the start like a plain one.
    st->loop = (mode & (FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI)) != 0;
    s->channels = st->channels;
    s->format = st->format;
    s->bits = bytesPerSample(st->format) * 8;
    s->frames = unsigned(std::min<uint64_t>(st->dataBytes / st->frameBytes, 0xffffffffu));
    s->loopStart = 0;
    s->loopEnd = s->frames ? s->frames - 1 : 0;
    st->loopStart = s->loopStart;
    st->loopEnd = s->loopEnd;
    s->stream = st;
    fillStream(st); // the first buffer is ready before the sound is handed out
    return FMOD_OK;
}

FMOD_RESULT startStreaming(SystemImpl* sys, SoundImpl* s)
{
    std::lock_guard<std::mutex> lock(sys->streamMutex);
    if (!sys->streamRunning)
    {
        if (pthread_create(&sys->streamer, nullptr, &SystemImpl::streamMain, sys) != 0)
            return FMOD_ERR_MEMORY;
        sys->streamRunning = true;
    }
    s->stream->next = sys->streams;
    sys->streams = s->stream;
    return FMOD_OK;
}

void stopStreaming(SystemImpl* sys, SoundImpl* s)
{
    if (!s->stream)
        return;
    {
        std::lock_guard<std::mutex> lock(sys->streamMutex);
        for (StreamState** p = &sys->streams; *p; p = &(*p)->next)
            if (*p == s->stream)
            {
                *p = s->stream->next;
                break;
            }
    }
    freeStream(s->stream);
    s->stream = nullptr;
}

// Takes the sound's stream from the stream thread and closes its file; its buffers stay until the sound
// is freed.
void closeStream(SystemImpl* sys, SoundImpl* s)
{
    StreamState* st = s->stream;
    if (!st)
        return;
    {
        std::lock_guard<std::mutex> lock(sys->streamMutex);
        for (StreamState** p = &sys->streams; *p; p = &(*p)->next)
            if (*p == st)
            {
                *p = st->next;
                break;
            }
    }
    if (st->close && st->handle)
        st->close(st->handle, st->user);
    st->handle = nullptr;
}

} // namespace audiokit
