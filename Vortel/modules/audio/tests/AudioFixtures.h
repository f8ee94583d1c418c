/*
 * Builds whole sound files in memory, so the tests need none on disk. A WAV grows from the inside
 * out: a body is made first, putChunk puts an identifier and a size before it, and riffWave sets
 * the outer header before the finished chunks, which lets a caller reorder, omit or mis-size
 * chunks. An Ogg file comes from the real encoder instead, with samples passing through blocks and
 * packets into pages.
 */
#pragma once
// Sound files made by our own writers for the audio tests, the benchmarks and the fuzz corpora: RIFF/WAVE
// from chunks, and Ogg Vorbis from a generated tone through libvorbisenc.
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace audiotest
{

// Lowest byte first: 0x1234 in 2 bytes gives 34 12. At most 4 bytes, since a 32-bit value can't be
// shifted by 32 or more.
inline void putLe(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// One chunk: identifier, the size as given (or the body's), the body; no pad byte.
inline void putChunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& body,
                     int64_t declaredSize = -1)
{
    out.insert(out.end(), id, id + 4);
    // The parameter is 64-bit so that a negative value can mean "not given" while 0x80000000 and
    // above can still be declared.
    putLe(out, declaredSize < 0 ? uint32_t(body.size()) : uint32_t(declaredSize), 4);
    out.insert(out.end(), body.begin(), body.end());
}

// The 16-byte PCM format body, then extra filler bytes. For 2 channels at 44100 Hz and 16 bits the
// byte rate is 176400 and the block align 4.
inline std::vector<uint8_t> fmtBody(int tag, int channels, int rate, int bits, size_t extra = 0)
{
    std::vector<uint8_t> b;
    putLe(b, uint32_t(tag), 2);
    putLe(b, uint32_t(channels), 2);
    putLe(b, uint32_t(rate), 4);
    putLe(b, uint32_t(rate * channels * bits / 8), 4);
    putLe(b, uint32_t(channels * bits / 8), 2);
    putLe(b, uint32_t(bits), 2);
    b.resize(b.size() + extra, 0xEE);
    return b;
}

// "RIFF", a size, "WAVE", then the chunks already written.
inline std::vector<uint8_t> riffWave(const std::vector<uint8_t>& chunks)
{
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    // The size counts "WAVE" and the chunks but not the 8 bytes before them, so it is 4 when there
    // are no chunks.
    putLe(out, uint32_t(chunks.size() + 4), 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E'});
    out.insert(out.end(), chunks.begin(), chunks.end());
    return out;
}

// Deterministic 16-bit PCM bytes (a ramp), frames * channels samples.
inline std::vector<uint8_t> pcm16(int frames, int channels)
{
    std::vector<uint8_t> b;
    // Sample 0 is -10000, sample 1 is -9963, and sample 541 wraps to -9983. Neighbours differ, so
    // a shifted read shows up.
    for (int i = 0; i < frames * channels; ++i)
        putLe(b, uint32_t(uint16_t(int16_t((i * 37) % 20000 - 10000))), 2);
    return b;
}

// A plain PCM WAV: "fmt " then "data".
inline std::vector<uint8_t> plainWav(const std::vector<uint8_t>& pcm, int channels = 2, int rate = 44100,
                                     int bits = 16)
{
    std::vector<uint8_t> chunks;
    putChunk(chunks, "fmt ", fmtBody(1, channels, rate, bits));
    putChunk(chunks, "data", pcm);
    return riffWave(chunks);
}

// Ogg Vorbis of a sine tone, every channel the same, encoded at quality 0.4.
inline std::vector<uint8_t> oggTone(double seconds, double frequency, int channels, int rate)
{
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.4f) != 0)
        std::abort();
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    // A fixed serial number keeps the output the same from run to run.
    ogg_stream_init(&os, 1);

    std::vector<uint8_t> out;
    auto putPage = [&out](const ogg_page& page)
    {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    ogg_packet header, comments, codebooks;
    // Vorbis needs these three header packets first and in this order. The flush below forces them
    // out, so that audio data starts on a fresh page.
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page page;
    while (ogg_stream_flush(&os, &page) != 0)
        putPage(page);

    const long total = long(seconds * rate);
    long written = 0;
    bool eos = false;
    while (!eos)
    {
        // At most 1024 frames a pass: 44100 frames take 43 full passes and one of 68.
        const long n = std::min<long>(1024, total - written);
        // Writing 0 frames tells the encoder that the input has ended. It then marks its last
        // packet, and the page carrying that mark ends the outer loop.
        if (n <= 0)
            vorbis_analysis_wrote(&vd, 0);
        else
        {
            float** buffer = vorbis_analysis_buffer(&vd, int(n));
            for (long i = 0; i < n; ++i)
            {
                // The phase counts from the start of the tone, not of the pass, so there is no
                // jump between passes.
                const float v = float(0.5 * std::sin(2.0 * M_PI * frequency * double(written + i) / rate));
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = v;
            }
            vorbis_analysis_wrote(&vd, int(n));
            written += n;
        }
        // One write can complete no block or several, so blocks, packets and pages are each
        // drained before more samples go in.
        while (vorbis_analysis_blockout(&vd, &vb) == 1)
        {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet))
            {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page) != 0)
                {
                    putPage(page);
                    if (ogg_page_eos(&page))
                        eos = true;
                }
            }
        }
    }
    // The encoder state refers to vi, so vi is cleared last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

} // namespace audiotest
