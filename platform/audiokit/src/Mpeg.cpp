// MPEG audio sounds (layers 1 to 3) through libmpg123, its bytes read by the kit's file callbacks.
#include "platform/audiokit/src/Codec.h"
#include "platform/audiokit/src/Memory.h"
#include "platform/audiokit/src/Wav.h"

#include <mpg123.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace audiokit
{

namespace
{

ssize_t mpegRead(void* source, void* buffer, size_t size)
{
    auto* s = static_cast<ByteSource*>(source);
    std::size_t n = s->readBytes(buffer, size);
    return s->failed && n == 0 ? -1 : ssize_t(n);
}

off_t mpegSeek(void* source, off_t offset, int whence)
{
    auto* s = static_cast<ByteSource*>(source);
    int64_t to = int64_t(offset);
    if (whence == SEEK_CUR)
        to += int64_t(s->pos);
    else if (whence == SEEK_END)
        to += int64_t(s->length);
    return to >= 0 && s->seekTo(uint64_t(to)) ? off_t(to) : off_t(-1);
}

class MpegDecoder final : public Decoder
{
public:
    ~MpegDecoder() override
    {
        if (m_handle)
        {
            mpg123_close(m_handle);
            mpg123_delete(m_handle);
        }
    }

    FMOD_RESULT open(FMOD_MODE)
    {
        static std::once_flag once;
        std::call_once(once, [] { mpg123_init(); });
        int err = MPG123_OK;
        m_handle = mpg123_new(nullptr, &err);
        if (!m_handle)
            return FMOD_ERR_MEMORY;
        mpg123_param(m_handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
        // Floats out, at whatever rate and channel count the stream has.
        mpg123_format_none(m_handle);
        const long* rates = nullptr;
        size_t count = 0;
        mpg123_rates(&rates, &count);
        for (size_t i = 0; i < count; ++i)
            mpg123_format(m_handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
        // A download still arriving is read forwards only; its length comes from the encoder's tag or
        // an estimate from the file size.
        m_seekable = source.reachesEnd();
        if (!m_seekable && source.pos != 0)
            return FMOD_ERR_FILE_COULDNOTSEEK;
        // A download is fed to the decoder as its bytes arrive: read through the reader, a frame cut by
        // the arrival edge would be taken for the end, and the decoder would look for the next frame
        // inside its rest.
        if (m_seekable)
        {
            if (mpg123_replace_reader_handle(m_handle, mpegRead, mpegSeek, nullptr) != MPG123_OK ||
                mpg123_open_handle(m_handle, &source) != MPG123_OK)
                return FMOD_ERR_FORMAT;
        }
        else if (mpg123_open_feed(m_handle) != MPG123_OK)
        {
            return FMOD_ERR_FORMAT;
        }
        if (!source.memory)
            mpg123_set_filesize(m_handle, off_t(source.length));
        long r = 0;
        int ch = 0, enc = 0;
        for (int tries = 0;; ++tries)
        {
            const int got = mpg123_getformat(m_handle, &r, &ch, &enc);
            if (got == MPG123_OK)
                break;
            if (got != MPG123_NEED_MORE || m_seekable || tries >= 1024)
                return source.starved ? FMOD_ERR_NOTREADY : FMOD_ERR_FORMAT;
            const int fed = feed();
            if (fed < 0)
                return FMOD_ERR_FORMAT;
            if (fed == 0)
                return source.starved ? FMOD_ERR_NOTREADY : FMOD_ERR_FORMAT;
        }
        if (enc != MPG123_ENC_FLOAT_32)
            return FMOD_ERR_FORMAT;
        type = FMOD_SOUND_TYPE_MPEG;
        channels = ch;
        rate = int(r);
        // The exact length when the whole file is there: every frame is looked at once, then the read
        // starts again at the start.
        if (m_seekable)
            mpg123_scan(m_handle);
        off_t total = mpg123_length(m_handle);
        frames = total > 0 ? uint64_t(total) : 0;
        return FMOD_OK;
    }

    FMOD_RESULT read(float* out, unsigned maxFrames, unsigned* got) override
    {
        *got = 0;
        const std::size_t frameBytes = std::size_t(channels) * sizeof(float);
        unsigned char* dst = reinterpret_cast<unsigned char*>(out);
        const std::size_t want = std::size_t(maxFrames) * frameBytes;
        std::size_t have = 0;
        // Bounded: a read that makes no progress ends after a few tries.
        for (int tries = 0; tries < 64 && have < want; ++tries)
        {
            std::size_t done = 0;
            int r = mpg123_read(m_handle, dst + have, want - have, &done);
            have += std::min(done, want - have);
            if (r == MPG123_NEW_FORMAT)
            {
                long nr = 0;
                int nch = 0, enc = 0;
                if (mpg123_getformat(m_handle, &nr, &nch, &enc) != MPG123_OK || nch != channels ||
                    nr != long(rate) || enc != MPG123_ENC_FLOAT_32)
                    return FMOD_ERR_FORMAT; // the layout changed mid-stream
                continue;
            }
            if (r == MPG123_NEED_MORE && !m_seekable)
            {
                // The bytes that have arrived since, if any; without them the stream starves or ends.
                const int fed = feed();
                if (fed > 0)
                    continue;
                if (fed < 0)
                    return have == 0 ? FMOD_ERR_FILE_BAD : FMOD_OK;
                if (have == 0 && source.starved)
                    return FMOD_ERR_NOTREADY;
                break;
            }
            if (r == MPG123_DONE)
            {
                if (have == 0 && source.starved)
                    return FMOD_ERR_NOTREADY;
                break;
            }
            if (r != MPG123_OK)
            {
                if (have == 0)
                    return source.starved ? FMOD_ERR_NOTREADY : FMOD_ERR_FILE_BAD;
                break;
            }
            if (done > 0)
                break;
        }
        // Whole frames only: a frame cut by the buffer is never handed out (the buffer is frame-sized).
        *got = unsigned(have / frameBytes);
        cleanSamples(out, std::size_t(*got) * std::size_t(channels));
        return FMOD_OK;
    }

    bool seek(uint64_t frame) override
    {
        return m_seekable && mpg123_seek(m_handle, off_t(frame), SEEK_SET) >= 0;
    }

private:
    // Hands the decoder the next bytes of a download: their count, 0 when none have arrived (or the file
    // ended), -1 when the decoder refuses them.
    int feed()
    {
        const std::size_t n = source.readBytes(m_feed, sizeof m_feed);
        if (n == 0)
            return 0;
        return mpg123_feed(m_handle, m_feed, n) == MPG123_OK ? int(n) : -1;
    }

    mpg123_handle* m_handle = nullptr;
    bool m_seekable = false;
    unsigned char m_feed[16384];
};

} // namespace

FMOD_RESULT openMpeg(const ByteSource& source, FMOD_MODE mode, Decoder** out)
{
    auto* d = kitNew<MpegDecoder>(FMOD_MEMORY_NORMAL, "decoder");
    if (!d)
        return FMOD_ERR_MEMORY;
    d->source = source;
    FMOD_RESULT r = d->open(mode);
    if (r != FMOD_OK)
    {
        kitDelete(d, FMOD_MEMORY_NORMAL, "decoder");
        return r;
    }
    *out = d;
    return FMOD_OK;
}

} // namespace audiokit
