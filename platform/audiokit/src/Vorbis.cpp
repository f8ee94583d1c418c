// Ogg Vorbis sounds through libvorbisfile, its bytes read by the kit's file callbacks.
#include "platform/audiokit/src/Codec.h"
#include "platform/audiokit/src/Memory.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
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
            const int ch = channels;
            for (long f = 0; f < n; ++f)
                for (int c = 0; c < ch; ++c)
                {
                    float v = pcm[c][f];
                    out[std::size_t(f) * std::size_t(ch) + std::size_t(c)] = v == v ? v : 0.0f;
                }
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
