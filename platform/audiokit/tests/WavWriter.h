// Writes WAV images for the kit's tests and the fuzz target's starting inputs.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace audiokit_test
{

// Turns float samples into a complete WAV image in memory. makeWav encodes the samples first, then
// builds the fmt chunk, and assembles the file last because the RIFF and data sizes depend on
// both. The put helpers append low byte first, as RIFF expects, and tone supplies mono input.
inline void put16(std::vector<unsigned char>& b, unsigned v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

inline void put32(std::vector<unsigned char>& b, uint32_t v)
{
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}

// bits 8/16/24/32 integer PCM, or 32 with isFloat; extensible writes the 40-byte fmt chunk.
inline std::vector<unsigned char> makeWav(const std::vector<float>& interleaved, int channels, int rate,
                                          int bits, bool isFloat = false, bool extensible = false)
{
    std::vector<unsigned char> data;
    for (float x : interleaved)
    {
        // Clamping keeps the scaled values below inside their integer types; a NaN comes out as
        // 1.0, because fmin returns its other argument.
        double v = std::fmax(-1.0, std::fmin(1.0, double(x)));
        if (isFloat)
        {
            float f = float(v);
            uint32_t u;
            std::memcpy(&u, &f, 4);
            put32(data, u);
        }
        else if (bits == 8)
        {
            data.push_back(uint8_t(std::lround(v * 127.0) + 128));
        }
        else if (bits == 16)
        {
            // The scale is symmetric, so -1.0 gives -32767, stored as the bytes 01 80, and -32768
            // is never written.
            put16(data, uint16_t(int16_t(std::lround(v * 32767.0))));
        }
        else if (bits == 24)
        {
            int32_t s = int32_t(std::lround(v * 8388607.0));
            data.push_back(uint8_t(s));
            data.push_back(uint8_t(s >> 8));
            data.push_back(uint8_t(s >> 16));
        }
        else
        {
            put32(data, uint32_t(int32_t(std::llround(v * 2147483647.0))));
        }
    }
    std::vector<unsigned char> fmt;
    unsigned tag = isFloat ? 3 : 1;
    put16(fmt, extensible ? 0xFFFE : tag);
    put16(fmt, unsigned(channels));
    put32(fmt, uint32_t(rate));
    put32(fmt, uint32_t(rate * channels * bits / 8));
    put16(fmt, unsigned(channels * bits / 8));
    put16(fmt, unsigned(bits));
    if (extensible)
    {
        // The 22 extension bytes are valid bits (2), channel mask (4) and sub-format (2 + 14);
        // with 16 + 2 before them the chunk is 40 bytes.
        put16(fmt, 22);
        put16(fmt, unsigned(bits));
        put32(fmt, channels == 1 ? 4u : 3u);
        put16(fmt, tag);
        static const unsigned char rest[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                               0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        fmt.insert(fmt.end(), rest, rest + 14);
    }
    std::vector<unsigned char> out = {'R', 'I', 'F', 'F'};
    // Counts everything after this field, pad byte included: three 8-bit mono samples give 4 + 8 +
    // 16 + 8 + 3 + 1 = 40, while the data chunk's own size stays 3.
    put32(out, uint32_t(4 + 8 + fmt.size() + 8 + data.size() + (data.size() & 1)));
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(out, uint32_t(fmt.size()));
    out.insert(out.end(), fmt.begin(), fmt.end());
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(out, uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() & 1)
        out.push_back(0);
    return out;
}

// Frame 0 is amplitude * cos(phase), so a phase of -pi/2 gives a sine. Frames must not be negative
// and rate must not be 0.
inline std::vector<float> tone(double hz, double amplitude, int rate, int frames, double phase = 0.0)
{
    std::vector<float> v(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        v[std::size_t(i)] = float(amplitude * std::cos(2.0 * M_PI * hz * i / rate + phase));
    return v;
}

} // namespace audiokit_test
