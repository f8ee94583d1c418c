/*
 * Provides two independent ways to make a line of random heights. The octave line allocates its
 * tables on construction, fills them in Randomize and sums interpolated lookups in Sample. The
 * midpoint line computes a whole array in Generate, which is then read by index. Both draw from
 * the engine's shared random source, so the order of calls decides which numbers each one gets.
 * Randomize or Generate has to run before the values mean anything.
 */
#include "game/terrain/generator/NoiseLines.h"
#include "game/terrain/TerrainMeshBuilder.h"

#include <cmath>

#include "engine/scripting/api/core/EngineObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/math/Random.h"
#include "game/core/GameConstants.h"

namespace TE = TorvoEngine;

namespace
{
// The roughness exponent range of the displacement's shrink factor.
constexpr float kRoughnessExponentLow = TerrainSettings::kRoughnessExponentMin;
constexpr float kRoughnessExponentHigh = TerrainSettings::kRoughnessExponentMax;
// Seeds lie in (1 - kSeedSpan) / 2 .. (1 + kSeedSpan) / 2; the offset is that half in single precision.
constexpr float kSeedSpan = 0.9f;
constexpr float kSeedOffset = 0.050000012f;
} // namespace

void NoiseOctave::Ctor(int32_t resolution, float amplitude)
{
    m_resolution = resolution;
    m_amplitude = amplitude;
    m_values = rt::NewArray<float>(resolution);
}

float NoiseOctave::Sample(float t)
{
    // The negated form also rejects NaN, for which both comparisons are false.
    if (!(t >= 0.0f && t <= 1.0f))
        rt::RaiseIndexOutOfRangeException();
    // Spreads t over the indices. With 5 values, t 0.3 gives x 1.2, so values 1 and 2 are mixed
    // with a weight of about 0.095 for the second. At t 1, x is exactly the last index and floor
    // and ceiling agree, so nothing is read past the end.
    const float x = static_cast<float>(m_resolution - 1) * t;
    const int32_t i0 = TE::Mathf::FloorToInt(x);
    const int32_t i1 = TE::Mathf::CeilToInt(x);
    const float f = (1.0f - TE::Mathf::Cos((x - static_cast<float>(i0)) * 3.1415927f)) * 0.5f;
    rt::Array<float>& values = *TE::Deref(m_values);
    return values[i0] * (1.0f - f) + values[i1] * f;
}

void OctaveNoiseLine::Ctor(int32_t octaves, int32_t resolution, float amplitude, float persistence)
{
    if (resolution <= 1)
        resolution = 2;
    if (amplitude <= 0.0f)
        amplitude = 0.1f;
    if (octaves <= 0)
        octaves = 1;
    // Octaves whose resolution would pass the limit are left out (the first one is cut to it).
    int32_t built = 0;
    // Counts first so that the array gets its exact size. Starting at 262144 with five octaves
    // asked for, three are built, the third at 1048576. The counter has 64 bits because doubling a
    // very large first resolution would overflow 32.
    for (int64_t r = resolution; built < octaves && (built == 0 || r <= kMaxResolution); r *= 2)
        ++built;
    if (built < octaves)
        TE::Debug::LogWarning(rt::StringNew("Octave noise: octaves past the resolution limit are left out"));
    m_octaves = rt::NewArray<NoiseOctave*>(built);
    int64_t r = resolution > kMaxResolution ? kMaxResolution : resolution;
    float a = amplitude;
    for (int32_t k = 0; k < built; ++k)
    {
        (*m_octaves)[k] = rt::NewObject<NoiseOctave>(static_cast<int32_t>(r), a);
        r *= 2;
        a *= persistence;
    }
}

// Refills the existing tables in place, so calling it again gives a new line without new
// allocations.
void OctaveNoiseLine::Randomize()
{
    for (NoiseOctave* octave : *TE::Deref(m_octaves))
        for (float& value : *octave->m_values)
            value = octave->m_amplitude * TE::Random::get_value();
}

// With persistence not negative, the result lies between 0 and the sum of the amplitudes:
// amplitude 1, persistence 0.5 and three octaves reach at most 1.75.
float OctaveNoiseLine::Sample(float t)
{
    float sum = 0.0f;
    for (NoiseOctave* octave : *TE::Deref(m_octaves))
        sum += octave->Sample(t);
    return sum;
}

void MidpointDisplacementLine::Ctor(int32_t size, int32_t step, rt::List<TE::Vector2>* fixedPoints,
                                    float roughness)
{
    // The length must be a power of two plus one so that halving an interval always lands on an
    // index. A size of 100 gives 129 values, of which the first 100 are the useful ones.
    const int32_t length = TE::Mathf::NextPowerOfTwo(size > 0 ? size - 1 : 0) + 1;
    m_values = rt::NewArray<float>(length);
    m_size = size;
    // Being a power of two no larger than length - 1, the step divides length - 1 exactly. For
    // size 100, a step of 20 becomes 16 and seeds fall on 0, 16 and so on up to 128.
    m_step = TE::Mathf::Clamp(TE::Mathf::ClosestPowerOfTwo(step), 1, length - 1);
    if (m_step < 1)
        m_step = 1; // a line of one value: the seed pass still ends
    m_roughness = roughness;
    // Keeps the caller's list itself, so later changes to it affect the next Generate.
    m_fixedPoints = fixedPoints;
}

float MidpointDisplacementLine::Get(int32_t index)
{
    return (*TE::Deref(m_values))[index];
}

// The padded array length, such as 129 for a size of 100, and not m_size.
int32_t MidpointDisplacementLine::get_Length()
{
    return TE::Deref(m_values)->Length();
}

void MidpointDisplacementLine::Generate()
{
    rt::Array<float>& values = *TE::Deref(m_values);
    const int32_t length = values.Length();
    const float g =
        TE::Mathf::Pow(2.0f, TE::Mathf::Lerp(kRoughnessExponentLow, kRoughnessExponentHigh, m_roughness));
    for (float& value : values)
        value = -1.0f;
    for (int32_t index = 0; index < length; index += m_step)
        values[index] = TE::Random::get_value() * kSeedSpan + kSeedOffset;
    // Fixed points overwrite seeds, so they must follow the seed pass and precede the midpoints
    // that are derived from them.
    if (m_fixedPoints != nullptr)
        for (int32_t i = 0; i < m_fixedPoints->get_Count(); ++i)
        {
            const TE::Vector2 point = m_fixedPoints->get_Item(i);
            // Moves the point to the nearest seed slot, since the later passes leave those
            // untouched. With size 100 and step 16, x 0.5 gives slot 3.09 and so index 48. When
            // two points round to one slot, the later one wins.
            const float slot = point.x * static_cast<float>(m_size - 1) / static_cast<float>(m_step);
            // Multiplied in 64 bits so that a far-off x cannot wrap round into the valid range
            // before the check.
            const int64_t index = static_cast<int64_t>(m_step) * TE::Mathf::RoundToInt(slot);
            if (index < 0 || index >= length)
                rt::RaiseIndexOutOfRangeException();
            values[static_cast<int32_t>(index)] = point.y;
        }
    if (m_step < 2)
        return;
    float h = kSeedSpan;
    // Runs from coarse to fine because each pass reads the values the previous one wrote. The
    // range h shrinks before its first use: at roughness 0 the first pass has 0.225, a shift of up
    // to 0.1125 either way. Results are not clamped, so at higher roughness a midpoint can leave
    // 0..1.
    for (int32_t a = m_step; a >= 2; a /= 2)
    {
        h *= g;
        const int32_t half = a / 2;
        for (int32_t i = 0; i + a < length; i += a)
            values[i + half] = (values[i] + values[i + a]) * 0.5f + h * TE::Random::get_value() - h * 0.5f;
    }
}

void RegisterNoiseLineClasses(rt::Image* image)
{
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    const char* ns = game::kGameNamespace;
    using N = NoiseOctave;
    rt::ClassBuilder<N>(image, ns, "NoiseOctave", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(N, m_amplitude, Pub)
        .TORVO_RT_FIELD(N, m_resolution, Pub)
        .TORVO_RT_FIELD(N, m_values, Pub)
        .constructor<&N::Ctor>()
        .TORVO_RT_METHOD(N, Sample);
    using O = OctaveNoiseLine;
    rt::ClassBuilder<O>(image, ns, "OctaveNoiseLine", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(O, m_octaves, Pub)
        .constructor<&O::Ctor>()
        .TORVO_RT_METHOD(O, Randomize)
        .TORVO_RT_METHOD(O, Sample);
    using M = MidpointDisplacementLine;
    rt::ClassBuilder<M>(image, ns, "MidpointDisplacementLine", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(M, m_values, Pub)
        .TORVO_RT_FIELD(M, m_size, Pub)
        .TORVO_RT_FIELD(M, m_step, Pub)
        .TORVO_RT_FIELD(M, m_roughness, Pub)
        .TORVO_RT_FIELD(M, m_fixedPoints, Pub)
        .constructor<&M::Ctor>()
        .TORVO_RT_METHOD(M, Generate)
        .TORVO_RT_METHOD(M, Get);
}
