// The 1D noise lines of the terrain generator: octave value noise with cosine interpolation, and
// midpoint displacement between random seed values with optional fixed points.
#pragma once

#include "engine/scripting/api/math/Vector2.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/List.h"

// One octave: `m_resolution` values spread evenly over 0..1.
struct NoiseOctave : rt::Object
{
    float m_amplitude;
    int32_t m_resolution;
    rt::Array<float>* m_values;

    void Ctor(int32_t resolution, float amplitude);
    // Cosine interpolation between the two values around t; t outside 0..1 raises
    // IndexOutOfRangeException.
    float Sample(float t);
};

struct OctaveNoiseLine : rt::Object
{
    // Octave resolutions beyond this are not built: the line would not fit in memory and the detail
    // lies far below one terrain sample.
    static constexpr int32_t kMaxResolution = 1 << 20;

    rt::Array<NoiseOctave*>* m_octaves;

    // Resolution <= 1 becomes 2, amplitude <= 0 becomes 0.1, octaves <= 0 becomes 1. Octave k has
    // resolution * 2^k values and amplitude * persistence^k.
    void Ctor(int32_t octaves, int32_t resolution, float amplitude, float persistence);
    // Every value of every octave: the octave's amplitude times a uniform draw of 0..1.
    void Randomize();
    // The sum of the octaves at t (0..1).
    float Sample(float t);
};

struct MidpointDisplacementLine : rt::Object
{
    rt::Array<float>* m_values;
    int32_t m_size; // useful values
    int32_t m_step; // spacing of the random seed values, a power of two
    float m_roughness;
    rt::List<TorvoEngine::Vector2>* m_fixedPoints; // (t in 0..1, value); may be null

    // NextPowerOfTwo(size - 1) + 1 values; the step is the power of two closest to `step`, kept
    // within 1 .. values - 1 (and at least 1, so that a line of one value still ends).
    void Ctor(int32_t size, int32_t step, rt::List<TorvoEngine::Vector2>* fixedPoints, float roughness);
    // Seeds every step in 0.05..0.95, sets the fixed points, then fills the midpoints of each halved
    // interval with the mean of its ends and a displacement that shrinks by 2^lerp(-2, -0.5,
    // roughness) per pass. Values no pass reaches stay -1.
    void Generate();
    float Get(int32_t index);
    int32_t get_Length();
};

void RegisterNoiseLineClasses(rt::Image* image);
