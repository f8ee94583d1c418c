// Ogg Vorbis sounds through libvorbisfile, its bytes read by the kit's file callbacks.
#include "platform/audiokit/src/Codec.h"
#include "platform/audiokit/src/Memory.h"
#include "platform/audiokit/src/Wav.h"

#include <vorbis/vorbisfile.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstddef>
#include <cstdio>

namespace audiokit
{

namespace
{

std::size_t vorbisRead(void* ptr, std::size_t size, std::size_t count, void* source)
{
    if (size == 0)
        return 0;
    return static_cast<ByteSource*>(source)->readBytes(ptr, size * count) / size;
}

int vorbisSeek(void* source, ogg_int64_t offset, int whence)
{
    auto* s = static_cast<ByteSource*>(source);
    int64_t to = offset;
    if (whence == SEEK_CUR)
        to += int64_t(s->pos);
    else if (whence == SEEK_END)
        to += int64_t(s->length);
    return to >= 0 && s->seekTo(uint64_t(to)) ? 0 : -1;
}

long vorbisTell(void* source)
{
    return long(static_cast<ByteSource*>(source)->pos);
}

#if defined(__SSE2__)
// cleanSample on four lanes: NaN to 0, then held to [-1, 1].
inline __m128 clean4(__m128 x)
{
    x = _mm_and_ps(x, _mm_cmpord_ps(x, x));
    return _mm_min_ps(_mm_max_ps(x, _mm_set1_ps(-1.0f)), _mm_set1_ps(1.0f));
}
#endif

// The decoder's planes interleaved into frames, each sample through cleanSample (damaged data decodes
// to NaN or to huge values). Mono and stereo, nearly every file, get vector loops of their own.
void interleave(float* const* pcm, int channels, std::size_t n, float* __restrict out)
{
    auto clean = [](float v) { return cleanSample(v); };
    if (channels == 1)
    {
        const float* __restrict a = pcm[0];
        std::size_t f = 0;
#if defined(__SSE2__)
        for (; f + 4 <= n; f += 4)
        {
            __m128 x = _mm_loadu_ps(a + f);
            _mm_storeu_ps(out + f, clean4(x));
        }
#endif
        for (; f < n; ++f)
            out[f] = clean(a[f]);
        return;
    }
    if (channels == 2)
    {
        const float* __restrict a = pcm[0];
        const float* __restrict b = pcm[1];
        std::size_t f = 0;
#if defined(__SSE2__)
        for (; f + 4 <= n; f += 4)
        {
            __m128 x = _mm_loadu_ps(a + f), y = _mm_loadu_ps(b + f);
            x = clean4(x);
            y = clean4(y);
            _mm_storeu_ps(out + 2 * f, _mm_unpacklo_ps(x, y));
            _mm_storeu_ps(out + 2 * f + 4, _mm_unpackhi_ps(x, y));
        }
#endif
        for (; f < n; ++f)
        {
            out[2 * f] = clean(a[f]);
            out[2 * f + 1] = clean(b[f]);
        }
        return;
    }
    const std::size_t ch = std::size_t(channels);
    for (std::size_t c = 0; c < ch; ++c)
    {
        const float* a = pcm[c];
        for (std::size_t f = 0; f < n; ++f)
            out[f * ch + c] = clean(a[f]);
    }
}

class VorbisDecoder final : public Decoder
{
public:
    ~VorbisDecoder() override
    {
        if (m_open)
            ov_clear(&m_file);
    }

    FMOD_RESULT open()
    {
        ov_callbacks cb{vorbisRead, vorbisSeek, nullptr, vorbisTell};
        if (!source.reachesEnd())
        {
            // Read forwards only, with no length: a download still arriving, or a file without a seek.
            if (source.pos != 0)
                return FMOD_ERR_FILE_COULDNOTSEEK;
            cb.seek_func = nullptr;
        }
        if (ov_open_callbacks(&source, &m_file, nullptr, 0, cb) != 0)
            return source.starved && source.pos < source.length ? FMOD_ERR_NOTREADY : FMOD_ERR_FORMAT;
        m_open = true;
        const vorbis_info* info = ov_info(&m_file, -1);
        if (!info)
            return FMOD_ERR_FORMAT;
        type = FMOD_SOUND_TYPE_OGGVORBIS;
        channels = info->channels;
        rate = int(info->rate);
        if (ov_seekable(&m_file))
        {
            // Every link of a chained file must have the first link's layout.
            for (int i = 0; i < ov_streams(&m_file); ++i)
            {
                const vorbis_info* link = ov_info(&m_file, i);
                if (!link || link->channels != channels || link->rate != info->rate)
                    return FMOD_ERR_FORMAT;
            }
            ogg_int64_t total = ov_pcm_total(&m_file, -1);
            frames = total > 0 ? uint64_t(total) : 0;
        }
        return FMOD_OK;
    }

    FMOD_RESULT read(float* out, unsigned maxFrames, unsigned* got) override
    {
        *got = 0;
        // Holes (lost pages) are skipped; a bounded number of them, so that a file of nothing but
        // holes ends.
        for (int tries = 0; tries < 64 && *got == 0; ++tries)
        {
            float** pcm = nullptr;
            int link = 0;
            long n = ov_read_float(&m_file, &pcm, int(std::min(maxFrames, 1u << 20)), &link);
            if (n == OV_HOLE)
                continue;
            if (n < 0)
                return FMOD_ERR_FILE_BAD;
            if (n == 0)
                return source.starved ? FMOD_ERR_NOTREADY : FMOD_OK;
            const vorbis_info* info = ov_info(&m_file, link);
            if (!info || info->channels != channels || info->rate != long(rate))
                return FMOD_ERR_FORMAT; // the layout changed mid-stream
            interleave(pcm, channels, std::size_t(n), out);
            *got = unsigned(n);
        }
        return FMOD_OK;
    }

    bool seek(uint64_t frame) override
    {
        return ov_seekable(&m_file) && ov_pcm_seek(&m_file, ogg_int64_t(frame)) == 0;
    }

private:
    OggVorbis_File m_file{};
    bool m_open = false;
};

} // namespace

FMOD_RESULT openVorbis(const ByteSource& source, Decoder** out)
{
    auto* d = kitNew<VorbisDecoder>(FMOD_MEMORY_NORMAL, "decoder");
    if (!d)
        return FMOD_ERR_MEMORY;
    d->source = source;
    FMOD_RESULT r = d->open();
    if (r != FMOD_OK)
    {
        kitDelete(d, FMOD_MEMORY_NORMAL, "decoder");
        return r;
    }
    *out = d;
    return FMOD_OK;
}

} // namespace audiokit
