// Writes Ogg Vorbis (libvorbisenc) and MP3 (LAME) images for the kit's tests and the fuzz targets'
// starting inputs.
#pragma once

#include <lame/lame.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace audiokit_test
{

// Interleaved frames at `quality` (-0.1 to 1) into one Ogg Vorbis stream.
inline std::vector<unsigned char> makeOgg(const std::vector<float>& interleaved, int channels, int rate,
                                          float quality = 0.4f, int serial = 1)
{
    std::vector<unsigned char> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0)
    {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);
    ogg_page og;
    ogg_packet header, comment, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &code);
    auto emit = [&](const ogg_page& page)
    {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    while (ogg_stream_flush(&os, &og) != 0)
        emit(og);
    const std::size_t frames = interleaved.size() / std::size_t(channels);
    std::size_t at = 0;
    bool eos = false;
    while (!eos)
    {
        const std::size_t n = std::min<std::size_t>(1024, frames - at);
        if (n == 0)
        {
            vorbis_analysis_wrote(&vd, 0);
        }
        else
        {
            float** buf = vorbis_analysis_buffer(&vd, int(n));
            for (std::size_t f = 0; f < n; ++f)
                for (int c = 0; c < channels; ++c)
                    buf[c][f] = interleaved[(at + f) * std::size_t(channels) + std::size_t(c)];
            vorbis_analysis_wrote(&vd, int(n));
            at += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1)
        {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op))
            {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og) != 0)
                {
                    emit(og);
                    if (ogg_page_eos(&og))
                        eos = true;
                }
            }
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

// Interleaved frames (1 or 2 channels) into MP3 frames at 128 kbit/s, the LAME tag frame first so that
// a decoder knows the exact length.
inline std::vector<unsigned char> makeMp3(const std::vector<float>& interleaved, int channels, int rate)
{
    std::vector<unsigned char> out;
    lame_global_flags* gf = lame_init();
    if (!gf)
        return out;
    lame_set_in_samplerate(gf, rate);
    lame_set_out_samplerate(gf, rate);
    lame_set_num_channels(gf, channels);
    lame_set_mode(gf, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_brate(gf, 128);
    lame_set_quality(gf, 5);
    lame_set_bWriteVbrTag(gf, 1);
    if (lame_init_params(gf) < 0)
    {
        lame_close(gf);
        return out;
    }
    const std::size_t frames = interleaved.size() / std::size_t(channels);
    std::vector<float> left(frames), right(frames);
    for (std::size_t f = 0; f < frames; ++f)
    {
        // LAME's float input is scaled like 16-bit samples.
        left[f] = interleaved[f * std::size_t(channels)] * 32767.0f;
        right[f] = interleaved[f * std::size_t(channels) + std::size_t(channels - 1)] * 32767.0f;
    }
    std::vector<unsigned char> buf(frames * 5 / 4 + 7200 + 16384);
    int n = lame_encode_buffer_float(gf, left.data(), right.data(), int(frames), buf.data(), int(buf.size()));
    if (n > 0)
        out.insert(out.end(), buf.begin(), buf.begin() + n);
    n = lame_encode_flush(gf, buf.data(), int(buf.size()));
    if (n > 0)
        out.insert(out.end(), buf.begin(), buf.begin() + n);
    // The tag frame LAME left at the front as a placeholder, now with the real counts.
    std::size_t tag = lame_get_lametag_frame(gf, buf.data(), buf.size());
    if (tag > 0 && tag <= out.size())
        std::copy(buf.begin(), buf.begin() + std::ptrdiff_t(tag), out.begin());
    lame_close(gf);
    return out;
}

// Power of `hz` in the signal from `from` on against its whole power there (1 for a pure tone), by a
// Goertzel filter: how clearly a decoded fixture holds the tone it was written with.
inline double toneShare(const std::vector<float>& v, double hz, int rate, std::size_t from = 0)
{
    const double k = 2.0 * std::cos(2.0 * M_PI * hz / rate);
    double s1 = 0, s2 = 0, total = 0;
    for (std::size_t i = from; i < v.size(); ++i)
    {
        const double s0 = v[i] + k * s1 - s2;
        s2 = s1;
        s1 = s0;
        total += double(v[i]) * v[i];
    }
    const double n = double(v.size() - std::min(from, v.size()));
    return total > 0 ? 2.0 * (s1 * s1 + s2 * s2 - k * s1 * s2) / (n * total) : 0.0;
}

} // namespace audiokit_test
