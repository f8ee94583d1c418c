// The render-time passes of the colour, size and texture-sheet modules: each reads the store and writes
// only the snapshot arrays it is given.
#include "engine/particles/ParticleRandom.h"
#include "engine/particles/ParticleStore.h"
#include "engine/particles/modules/ColorModule.h"
#include "engine/particles/modules/SizeModule.h"
#include "engine/particles/modules/UVModule.h"

#include <algorithm>
#include <cmath>

namespace
{
// Turns the stored age, speed and seed of each particle into colour tints, size factors and sheet
// positions. The colour and size passes multiply into arrays the caller has already filled, so
// several can run one after another on the same array, while the sheet pass overwrites its output.
// Random values come from the particle's seed and a salt, so no pass advances a shared generator.
constexpr uint32_t kSizeModuleSalt = 0x8D2C8431u;
constexpr uint32_t kSizeBySpeedModuleSalt = 0xF3857F6Fu;
constexpr uint32_t kSheetStartFrameSalt = 0x56B3DBB0u;
constexpr uint32_t kSheetFrameSalt = 0x13740583u;
constexpr uint32_t kSheetRowSalt = 0xAF502044u;

float Speed(const ParticleStore& store, size_t i)
{
    const float x = store.velocityX[i] + store.animatedVelocityX[i];
    const float y = store.velocityY[i] + store.animatedVelocityY[i];
    const float z = store.velocityZ[i] + store.animatedVelocityZ[i];
    return std::sqrt(x * x + y * y + z * z);
}

// A curve's value at t for a particle's random value r, in the render passes' reading: the fast forms
// blended by r when they exist, else the curves themselves (the lower one only between curves).
float EvaluateRenderCurve(MinMaxCurve& curve, float t, float r)
{
    if (curve.minMaxState == kMinMaxScalar)
        return curve.scalar;
    // The slow path multiplies by scalar here and the fast path below does not, so the fast forms
    // must already carry that factor for both to agree.
    if (!curve.fastValid)
    {
        const float h = curve.maxCurve.Evaluate(t) * curve.scalar;
        // r is the share of the upper curve: with r = 0.25, an upper value of 2 and a lower one of
        // 1 give 0.25 × 2 + 0.75 × 1 = 1.25.
        if (curve.minMaxState == kMinMaxRandomBetweenCurves)
            return r * h + (1.0f - r) * (curve.minCurve.Evaluate(t) * curve.scalar);
        return h;
    }
    if (curve.UsesMinCurve())
        return (1.0f - r) * curve.minFast.Evaluate(t) + r * curve.maxFast.Evaluate(t);
    return curve.maxFast.Evaluate(t);
}

// The gradient colour at t16 for a particle's random byte.
ColorRGBA32 GradientColor(const MinMaxGradient& gradient, const FastGradient fast[2], uint32_t t16, uint8_t byte)
{
    switch (gradient.minMaxState)
    {
    case kGradientRandomBetweenGradients:
        // fast[1] takes the place minColor has in the two-colour case, so the byte moves both
        // blends the same way.
        return LerpColor32(EvaluateFastGradient(fast[1], t16), EvaluateFastGradient(fast[0], t16), byte);
    case kGradientOneGradient:
        return EvaluateFastGradient(fast[0], t16);
    case kGradientRandomBetweenColors:
        return LerpColor32(gradient.minColor, gradient.maxColor, byte);
    default:
        return gradient.maxColor;
    }
}

template <class TimeOf>
void TintColors(const MinMaxGradient& gradient, const ParticleStore& store, ColorRGBA32* colors, uint32_t salt,
                TimeOf timeOf)
{
    FastGradient fast[2];
    gradient.BuildFastGradients(fast);
    const size_t count = store.array_size();
    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t byte = ParticleRandomByte(store.randomSeed[i], salt);
        colors[i] = ModulateColor32(colors[i], GradientColor(gradient, fast, GradientTime16(timeOf(i)), byte));
    }
}

template <class TimeOf>
void ScaleSizes(SizeModule& module, const ParticleStore& store, float* sizes[3], uint32_t salt, TimeOf timeOf)
{
    MinMaxCurve* curves[3] = {&module.curve, &module.y, &module.z};
    // Without 3D sizes only the first array is touched; the caller's Y and Z arrays stay as they
    // are.
    const int axes = store.uses3DSize ? 3 : 1;
    const size_t count = store.array_size();
    for (int a = 0; a < axes; ++a)
    {
        // With one shared curve all axes also get the same r, as seed and salt do not depend on
        // the axis, so the particle keeps its proportions.
        MinMaxCurve& curve = module.separateAxes ? *curves[a] : module.curve;
        float* out = sizes[a];
        for (size_t i = 0; i < count; ++i)
        {
            const float r = ParticleRandom01(store.randomSeed[i], salt);
            // A negative curve value gives size 0 instead of a negative size.
            out[i] *= std::max(EvaluateRenderCurve(curve, timeOf(i), r), 0.0f);
        }
    }
}
} // namespace

void ColorModule::Apply(const ParticleStore& store, ColorRGBA32* colors) const
{
    TintColors(gradient, store, colors, kColorModuleSalt, [&](size_t i) { return store.agePercent[i] * 0.01f; });
}

void ColorBySpeedModule::Apply(const ParticleStore& store, ColorRGBA32* colors) const
{
    float scale, offset;
    // With scale 0.25 and offset −0.5, a speed of 5 gives 0.25 × 5 − 0.5 = 0.75; a speed of 8
    // gives 1.5 and is clamped to 1, the end of the gradient.
    SpeedRangeToScaleOffset(range, scale, offset);
    TintColors(gradient, store, colors, kColorBySpeedModuleSalt,
               [&](size_t i) { return std::clamp(Speed(store, i) * scale + offset, 0.0f, 1.0f); });
}

void SizeModule::ApplySize(const ParticleStore& store, float* sizeX, float* sizeY, float* sizeZ)
{
    float* sizes[3] = {sizeX, sizeY, sizeZ};
    ScaleSizes(*this, store, sizes, kSizeModuleSalt, [&](size_t i) { return store.agePercent[i] * 0.01f; });
}

void SizeBySpeedModule::ApplySize(const ParticleStore& store, float* sizeX, float* sizeY, float* sizeZ)
{
    float scale, offset;
    SpeedRangeToScaleOffset(range, scale, offset);
    float* sizes[3] = {sizeX, sizeY, sizeZ};
    ScaleSizes(*this, store, sizes, kSizeBySpeedModuleSalt,
               [&](size_t i) { return std::clamp(Speed(store, i) * scale + offset, 0.0f, 1.0f); });
}

void UVModule::ComputeSheetFrames(const ParticleStore& store, float* out)
{
    const size_t count = store.array_size();
    if (animationType == kUVWholeSheet)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const uint32_t seed = store.randomSeed[i];
            const float a = store.agePercent[i] * 0.01f;
            const float start = EvaluateMinMaxCurve(startFrame, 0.0f, ParticleRandom01(seed, kSheetStartFrameSalt));
            const float frame = EvaluateRenderCurve(frameOverTime, a, ParticleRandom01(seed, kSheetFrameSalt));
            const float v = start + frame * cycles;
            out[i] = v - std::trunc(v);
        }
        return;
    }
    if (animationType != kUVSingleRow)
        return;
    // The share of the sheet one row takes, 1 / tilesY; both tile counts must be non-zero. With 4
    // × 4 tiles h is 0.25, and rowIndex 2 gives fixedRow = 0.25 × floor(4 × 0.5) = 0.5.
    const float h = (1.0f / float(tilesY * tilesX)) * float(tilesX);
    const float fixedRow = h * std::floor(float(tilesY) * (h * float(rowIndex)));
    for (size_t i = 0; i < count; ++i)
    {
        const uint32_t seed = store.randomSeed[i];
        const float a = store.agePercent[i] * 0.01f;
        const float start = EvaluateMinMaxCurve(startFrame, 0.0f, ParticleRandom01(seed, kSheetStartFrameSalt));
        const float frame = EvaluateMinMaxCurve(frameOverTime, a, ParticleRandom01(seed, kSheetFrameSalt));
        float c = start + cycles * frame;
        c = c - std::floor(c);
        if (randomRow)
        {
            // The row uses nothing that changes with age, so a particle stays in it: with 4 rows,
            // 0.6 gives floor(2.4) = 2 and b = 0.5, and c = 0.5 then lands at 0.625, halfway along
            // that row.
            const float b = h * std::floor(float(tilesY) * ParticleRandom01(seed, kSheetRowSalt));
            out[i] = (1.0f - c) * b + c * (b + h);
        }
        else
            out[i] = (fixedRow + h) * c + fixedRow * (1.0f - c);
    }
}
