/*
 * Reads a sound's bytes from memory or through file callbacks, names its type from the first bytes
 * and decodes it to floats. openDecoder picks the Vorbis or MPEG opener and hands out only
 * decoders whose channel count and rate are in range; decodeAll then pulls frames until a read
 * gives none. ByteSource keeps the position and separates bytes still on their way (starved) from
 * a read that went wrong (failed).
 */
#include "platform/audiokit/src/Codec.h"

#include "platform/audiokit/src/Memory.h"
#include "platform/audiokit/src/Wav.h"

#include <algorithm>
#include <cstring>

namespace audiokit
{

FMOD_RESULT openVorbis(const ByteSource& source, Decoder** out);
FMOD_RESULT openMpeg(const ByteSource& source, FMOD_MODE mode, Decoder** out);

std::size_t ByteSource::readBytes(void* dst, std::size_t n)
{
    // starved describes the latest call only, while failed stays set once a read has gone wrong.
    starved = false;
    if (pos >= length || n == 0)
        return 0;
    n = std::size_t(std::min<uint64_t>(n, length - pos));
    if (memory)
    {
        std::memcpy(dst, memory + pos, n);
        pos += n;
        return n;
    }
    std::size_t got = 0;
    while (got < n)
    {
        unsigned chunk = unsigned(std::min<std::size_t>(n - got, 1u << 20));
        unsigned count = 0;
        FMOD_RESULT r = read(handle, static_cast<unsigned char*>(dst) + got, chunk, &count, user);
        // A callback that reports more than it was asked for must not push got past n or pos past
        // length.
        count = std::min(count, chunk);
        got += count;
        pos += count;
        if (r == FMOD_ERR_NOTREADY || (count < chunk && (r == FMOD_OK || r == FMOD_ERR_FILE_EOF)))
        {
            // Fewer bytes than the slice still holds: a file that is still arriving.
            starved = pos < length;
            break;
        }
        if (r != FMOD_OK)
        {
            failed = true;
            break;
        }
    }
    return got;
}

bool ByteSource::seekTo(uint64_t to)
{
    if (to > length)
        return false;
    if (memory)
    {
        pos = to;
        return true;
    }
    // The seek callback gets a 32-bit offset from the start of the file, so base is added and
    // larger sums are refused. pos changes only after success.
    if (!seek || base + to > 0xffffffffu || seek(handle, unsigned(base + to), user) != FMOD_OK)
        return false;
    pos = to;
    return true;
}

bool ByteSource::reachesEnd()
{
    if (memory)
        return true;
    bool whole = seekable() && seekTo(length);
    // seekTo(0) stands first so that the rewind is tried even when the end was out of reach.
    return seekTo(0) && whole;
}

namespace
{

// An MPEG audio frame header: the 11 sync bits, a layer, and bit-rate and sample-rate indices in range.
bool mpegHeaderAt(const unsigned char* p)
{
    return p[0] == 0xFF && (p[1] & 0xE0) == 0xE0 && (p[1] & 0x18) != 0x08 && (p[1] & 0x06) != 0 &&
           (p[2] & 0xF0) != 0xF0 && (p[2] & 0x0C) != 0x0C;
}

} // namespace

FMOD_SOUND_TYPE detectType(const unsigned char* head, std::size_t size)
{
    if (looksLikeWav(head, size))
        return FMOD_SOUND_TYPE_WAV;
    if (size >= 4 && std::memcmp(head, "OggS", 4) == 0)
        return FMOD_SOUND_TYPE_OGGVORBIS;
    if (size >= 10 && std::memcmp(head, "ID3", 3) == 0 && head[3] < 0xFF && head[4] < 0xFF)
        return FMOD_SOUND_TYPE_MPEG;
    // The loosest test comes last, as other data can match these few bits by chance. FF FB 90 00
    // passes, while FF FF FF FF fails on its bit-rate index.
    if (size >= 4 && mpegHeaderAt(head))
        return FMOD_SOUND_TYPE_MPEG;
    return FMOD_SOUND_TYPE_UNKNOWN;
}

bool refusedType(FMOD_SOUND_TYPE type)
{
    switch (type)
    {
    case FMOD_SOUND_TYPE_FSB:
    case FMOD_SOUND_TYPE_IT:
    case FMOD_SOUND_TYPE_MOD:
    case FMOD_SOUND_TYPE_S3M:
    case FMOD_SOUND_TYPE_XM:
        return true;
    default:
        return false;
    }
}

FMOD_RESULT openDecoder(FMOD_SOUND_TYPE type, const ByteSource& source, FMOD_MODE mode, Decoder** out)
{
    *out = nullptr;
    FMOD_RESULT r = FMOD_ERR_FORMAT;
    if (type == FMOD_SOUND_TYPE_OGGVORBIS)
        r = openVorbis(source, out);
    else if (type == FMOD_SOUND_TYPE_MPEG)
        r = openMpeg(source, mode, out);
    if (r != FMOD_OK)
        return r;
    Decoder* d = *out;
    // decodeAll divides by the channel count, so 0 must not get through.
    if (d->channels < 1 || d->channels > 8 || d->rate <= 0 || d->rate > 768000)
    {
        closeDecoder(d);
        *out = nullptr;
        return FMOD_ERR_FORMAT;
    }
    return FMOD_OK;
}

void closeDecoder(Decoder* decoder)
{
    kitDelete(decoder, FMOD_MEMORY_NORMAL, "decoder");
}

FMOD_RESULT decodeAll(Decoder* d, float** data, unsigned* frames)
{
    const std::size_t ch = std::size_t(d->channels);
    // Grown as the frames come: the length the headers claim is not trusted for the allocation.
    const std::size_t limit = std::size_t(0x7fffffff) / ch / sizeof(float);
    // The claimed length only sets the first size, held between 4096 and 1048576 frames; 0
    // (unknown) starts at 16384. limit keeps the block within 0x7fffffff bytes, which is 268435455
    // frames in stereo.
    std::size_t capacity = std::size_t(std::min<uint64_t>(d->frames ? d->frames : 16384, 1u << 20));
    capacity = std::max<std::size_t>(capacity, 4096);
    float* buf = static_cast<float*>(kitAlloc(capacity * ch * sizeof(float), FMOD_MEMORY_SAMPLEDATA, "sample"));
    if (!buf)
        return FMOD_ERR_MEMORY;
    std::size_t have = 0;
    for (;;)
    {
        // The end shows only as a read of 0 frames, so a full buffer grows even when the sound is
        // complete: 48000 claimed frames fill the buffer, which becomes 96000 before the read that
        // finds the end.
        if (have == capacity)
        {
            if (capacity >= limit)
            {
                kitFree(buf, FMOD_MEMORY_SAMPLEDATA, "sample");
                return FMOD_ERR_MEMORY;
            }
            std::size_t grown = std::min(limit, capacity * 2);
            auto* next =
                static_cast<float*>(kitAlloc(grown * ch * sizeof(float), FMOD_MEMORY_SAMPLEDATA, "sample"));
            if (!next)
            {
                kitFree(buf, FMOD_MEMORY_SAMPLEDATA, "sample");
                return FMOD_ERR_MEMORY;
            }
            std::memcpy(next, buf, have * ch * sizeof(float));
            kitFree(buf, FMOD_MEMORY_SAMPLEDATA, "sample");
            buf = next;
            capacity = grown;
        }
        unsigned got = 0;
        unsigned want = unsigned(std::min<std::size_t>(capacity - have, 16384));
        FMOD_RESULT r = d->read(buf + have * ch, want, &got);
        have += std::min(got, want);
        if (r == FMOD_ERR_NOTREADY)
            r = FMOD_ERR_FILE_BAD; // a sample is read whole: bytes that never come are a bad file
        // An error discards the frames decoded so far and leaves the caller's data and frames
        // untouched.
        if (r != FMOD_OK)
        {
            kitFree(buf, FMOD_MEMORY_SAMPLEDATA, "sample");
            return r;
        }
        if (got == 0)
            break;
    }
    *data = buf;
    *frames = unsigned(have);
    return FMOD_OK;
}

} // namespace audiokit
