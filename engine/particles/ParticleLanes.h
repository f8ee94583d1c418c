#pragma once
// Four particles of one float array at a time, for the simulation's inner loops. Each lane computes
// exactly what the one-particle formula computes (the same operations in the same order, never fused), so
// a loop over lanes gives the same bits as the loop over single particles. Loads and stores take any
// address: loops may start at any particle.
#include <cstddef>
#include <cstring>

typedef float ParticleLanes __attribute__((vector_size(16)));
typedef int ParticleLaneMask __attribute__((vector_size(16)));

inline ParticleLanes LoadLanes(const float* p)
{
    ParticleLanes v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

inline void StoreLanes(float* p, ParticleLanes v)
{
    std::memcpy(p, &v, sizeof(v));
}

inline ParticleLanes SplatLanes(float x)
{
    return ParticleLanes{x, x, x, x};
}

// Per lane a where a < b, else b (and a where a > b, else b).
inline ParticleLanes MinLanes(ParticleLanes a, ParticleLanes b)
{
    return a < b ? a : b;
}
inline ParticleLanes MaxLanes(ParticleLanes a, ParticleLanes b)
{
    return a > b ? a : b;
}

inline bool AnyLane(ParticleLaneMask m)
{
    return (m[0] | m[1] | m[2] | m[3]) != 0;
}

// x[i] += c for i in [from, to).
inline void AddToEach(float* x, size_t from, size_t to, float c)
{
    const ParticleLanes c4 = SplatLanes(c);
    size_t i = from;
    for (; i + 4 <= to; i += 4)
        StoreLanes(x + i, LoadLanes(x + i) + c4);
    for (; i < to; ++i)
        x[i] += c;
}
