/*
 * Reads the chunk layout of a RIFF/WAVE image held in memory and turns little-endian PCM bytes
 * into floats. Both entry points run the same chunk walk: the full one takes the whole image and
 * checks the chunks after the samples too, the head one stops at the data chunk. The walk copies
 * no samples; it gives their offset and byte count, and the converters work on a pointer and a
 * sample count. No state is kept between calls.
 */
#include "platform/audiokit/src/Wav.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace audiokit
{

namespace
{

// Built byte by byte, so p needs no alignment and the host's byte order does not matter. The casts
// come before the shifts because a top byte of 128 or more would not fit a signed int when shifted
// by 24.
uint32_t le32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t le16(const unsigned char* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

} // namespace

bool looksLikeWav(const unsigned char* bytes, std::size_t size)
{
    // The size test comes first, since the compares read up to byte 11.
    return size >= 12 && std::memcmp(bytes, "RIFF", 4) == 0 && std::memcmp(bytes + 8, "WAVE", 4) == 0;
}

int bytesPerSample(FMOD_SOUND_FORMAT format)
{
    switch (format)
    {
    case FMOD_SOUND_FORMAT_PCM8:
        return 1;
    case FMOD_SOUND_FORMAT_PCM16:
        return 2;
    case FMOD_SOUND_FORMAT_PCM24:
        return 3;
    case FMOD_SOUND_FORMAT_PCM32:
    case FMOD_SOUND_FORMAT_PCMFLOAT:
        return 4;
    default:
        return 0;
    }
}

namespace
{
FMOD_RESULT parse(const unsigned char* bytes, std::size_t size, std::size_t total, bool head, PcmLayout* out);
}

FMOD_RESULT parseWav(const unsigned char* bytes, std::size_t size, PcmLayout* out)
{
    return parse(bytes, size, size, false, out);
}

FMOD_RESULT parseWavHead(const unsigned char* bytes, std::size_t available, std::size_t total, PcmLayout* out)
{
    // The clamp keeps size at or below total, even if a caller reports more bytes than the image
    // has.
    return parse(bytes, std::min(available, total), total, true, out);
}

namespace
{

// Fills a local layout and copies it to out only on success, so a refused image leaves the
// caller's struct untouched.
FMOD_RESULT parse(const unsigned char* bytes, std::size_t size, std::size_t total, bool head, PcmLayout* out)
{
    if (!looksLikeWav(bytes, size))
        return FMOD_ERR_FORMAT;
    // The RIFF size may not claim more than there is; a shorter claim bounds the chunks.
    std::size_t end = std::size_t(le32(bytes + 4)) + 8;
    if (end > total || end < 12)
        return FMOD_ERR_FORMAT;
    std::size_t at = 12;
    bool haveFmt = false, haveData = false;
    PcmLayout layout;
    int blockAlign = 0;
    while (at < end)
    {
        // A chunk header must fit both the claimed image and the bytes at hand. In a head,
        // skipping a pad byte can put at beyond size, and the min stops that subtraction from
        // wrapping.
        if (end - at < 8 || size - std::min(size, at) < 8)
            return FMOD_ERR_FORMAT;
        const unsigned char* id = bytes + at;
        std::size_t len = le32(bytes + at + 4);
        std::size_t body = at + 8;
        // Compared by subtraction, because body + len could wrap where size_t has 32 bits.
        if (len > end - body)
            return FMOD_ERR_FORMAT;
        std::size_t next = body + len;
        // Chunks start at even offsets: a body at 20 with length 5 ends at 25, and the next header
        // is at 26.
        if (len & 1)
        {
            if (next >= end)
                return FMOD_ERR_FORMAT; // the pad byte of an odd chunk is missing
            ++next;
        }
        bool isData = std::memcmp(id, "data", 4) == 0;
        if (!isData && len > size - body)
            return FMOD_ERR_FORMAT; // only samples may lie beyond the bytes at hand
        if (std::memcmp(id, "fmt ", 4) == 0)
        {
            if (len < 16 || haveFmt)
                return FMOD_ERR_FORMAT;
            const unsigned char* f = bytes + body;
            unsigned tag = le16(f);
            int channels = le16(f + 2);
            uint32_t rate = le32(f + 4);
            blockAlign = le16(f + 12);
            int bits = le16(f + 14);
            if (tag == 0xFFFE)
            {
                if (len < 40)
                    return FMOD_ERR_FORMAT;
                tag = le16(f + 24); // first two bytes of the sub-format identifier
            }
            if (channels < 1 || channels > 8 || rate == 0 || rate > 768000 || blockAlign == 0)
                return FMOD_ERR_FORMAT;
            if (tag == 1)
            {
                layout.format = bits == 8    ? FMOD_SOUND_FORMAT_PCM8
                                : bits == 16 ? FMOD_SOUND_FORMAT_PCM16
                                : bits == 24 ? FMOD_SOUND_FORMAT_PCM24
                                : bits == 32 ? FMOD_SOUND_FORMAT_PCM32
                                             : FMOD_SOUND_FORMAT_NONE;
            }
            else if (tag == 3 && bits == 32)
            {
                layout.format = FMOD_SOUND_FORMAT_PCMFLOAT;
            }
            else
            {
                return FMOD_ERR_FORMAT;
            }
            // For example, 16-bit stereo needs a block alignment of 2 * 2 = 4.
            if (layout.format == FMOD_SOUND_FORMAT_NONE || blockAlign != channels * (bits / 8))
                return FMOD_ERR_FORMAT;
            layout.channels = channels;
            layout.rate = int(rate);
            layout.bits = bits;
            haveFmt = true;
        }
        else if (std::memcmp(id, "data", 4) == 0)
        {
            // The format has to come first, as the frame check below divides by its block
            // alignment.
            if (!haveFmt || haveData)
                return FMOD_ERR_FORMAT;
            if (len % std::size_t(blockAlign) != 0)
                return FMOD_ERR_FORMAT; // partial frames
            layout.dataOffset = body;
            layout.dataBytes = len;
            haveData = true;
            if (head)
                break;
        }
        at = next;
    }
    if (!haveFmt || !haveData)
        return FMOD_ERR_FORMAT;
    *out = layout;
    return FMOD_OK;
}

} // namespace

void toFloat(const unsigned char* src, FMOD_SOUND_FORMAT format, std::size_t samples, float* dst)
{
    switch (format)
    {
    case FMOD_SOUND_FORMAT_PCM8:
        // Eight-bit samples are unsigned with silence at 128: 0 gives -1, 128 gives 0 and 255
        // gives about 0.992.
        for (std::size_t i = 0; i < samples; ++i)
            dst[i] = (float(src[i]) - 128.0f) / 128.0f;
        break;
    case FMOD_SOUND_FORMAT_PCM16:
        for (std::size_t i = 0; i < samples; ++i)
            dst[i] = float(int16_t(le16(src + 2 * i))) / 32768.0f;
        break;
    case FMOD_SOUND_FORMAT_PCM24:
        for (std::size_t i = 0; i < samples; ++i)
        {
            const unsigned char* p = src + 3 * i;
            // The three bytes go into the top of the word so that their sign bit lands in bit 31,
            // and the shift back extends it: FF FF FF becomes 0xFFFFFF00, which is -256, then -1.
            int32_t v = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
            dst[i] = float(v) / 8388608.0f;
        }
        break;
    case FMOD_SOUND_FORMAT_PCM32:
        for (std::size_t i = 0; i < samples; ++i)
            dst[i] = float(double(int32_t(le32(src + 4 * i))) / 2147483648.0);
        break;
    case FMOD_SOUND_FORMAT_PCMFLOAT:
        for (std::size_t i = 0; i < samples; ++i)
        {
            uint32_t bits = le32(src + 4 * i);
            float v;
            // Copies the bit pattern; a cast would convert the integer's value instead.
            std::memcpy(&v, &bits, 4);
            dst[i] = cleanSample(v);
        }
        break;
    default:
        // An unsupported format gives silence without reading src, so dst is filled in every case.
        for (std::size_t i = 0; i < samples; ++i)
            dst[i] = 0.0f;
    }
}

void cleanSamples(float* v, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        v[i] = cleanSample(v[i]);
}

} // namespace audiokit
