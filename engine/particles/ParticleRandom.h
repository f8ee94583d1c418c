#pragma once
// The particle subsystem's random numbers: the four-word xorshift generator that the manager and the
// modules own, and the per-particle values drawn from a particle's seed, fixed for the particle's life.
#include <cstdint>

// xorshift128 over four 32-bit words. Seeding sets x to the seed and each further word to the previous
// one × 1812433253 + 1 (32-bit wrap-around).
class Rand
{
public:
    explicit Rand(uint32_t seed = 0) { SetSeed(seed); }

    void SetSeed(uint32_t seed)
    {
        m_X = seed;
        m_Y = m_X * 1812433253u + 1u;
        m_Z = m_Y * 1812433253u + 1u;
        m_W = m_Z * 1812433253u + 1u;
    }

    uint32_t Get()
    {
        const uint32_t t = m_X ^ (m_X << 11);
        m_X = m_Y;
        m_Y = m_Z;
        m_Z = m_W;
        m_W = m_W ^ (m_W >> 19) ^ t ^ (t >> 8);
        return m_W;
    }

    // A value in [0, 1): the low 23 bits of the next draw scaled by 2^-23.
    float GetFloat() { return ToFloat(Get()); }

    // The low 23 bits of a draw scaled by 2^-23: never 1, unlike a scale of 1.1920930e-7 (2^23 − 1 would
    // round to 1.0f under it).
    static float ToFloat(uint32_t draw) { return float(draw & 0x7FFFFFu) * (1.0f / 8388608.0f); }

    // The four words x, y, z, w (the state hash of the simulation includes them).
    void GetState(uint32_t out[4]) const
    {
        out[0] = m_X;
        out[1] = m_Y;
        out[2] = m_Z;
        out[3] = m_W;
    }
    void SetState(const uint32_t in[4])
    {
        m_X = in[0];
        m_Y = in[1];
        m_Z = in[2];
        m_W = in[3];
    }

private:
    uint32_t m_X = 0;
    uint32_t m_Y = 0;
    uint32_t m_Z = 0;
    uint32_t m_W = 0;
};

// The first draw of a Rand seeded with seed + salt (32-bit wrap-around).
inline uint32_t ParticleRandomDraw(uint32_t seed, uint32_t salt)
{
    Rand rand(seed + salt);
    return rand.Get();
}

// A particle's random value in [0, 1) for one property (each property has a salt of its own).
inline float ParticleRandom01(uint32_t seed, uint32_t salt)
{
    return Rand::ToFloat(ParticleRandomDraw(seed, salt));
}

// Bits 15 to 22 of the same draw: the random byte that picks between two gradients or colours.
inline uint8_t ParticleRandomByte(uint32_t seed, uint32_t salt)
{
    return uint8_t((ParticleRandomDraw(seed, salt) >> 15) & 0xFFu);
}
