#pragma once
// ColorModule and ColorBySpeedModule: a colour multiplied into each particle's colour over its normalized
// age, or over its speed mapped through a range. Both run in the render-time module pass, on the
// snapshot's colours; the stored colours never change.
#include "engine/particles/MinMaxCurve.h"
#include "engine/particles/modules/ParticleSystemModule.h"
#include "engine/particles/modules/SizeModule.h"
#include "engine/serialize/TransferFlags.h"

#include <algorithm>
#include <cstdint>

class ParticleStore;

// The scale and offset that map a speed range (x to 0, y to 1) onto 0..1.
inline void SpeedRangeToScaleOffset(const Vector2f& range, float& scale, float& offset)
{
    scale = 1.0f / (range.y - range.x);
    offset = -range.x * scale;
}

// The salts of the colour modules' random bytes.
constexpr uint32_t kColorModuleSalt = 0x591BC05Cu;
constexpr uint32_t kColorBySpeedModuleSalt = 0x40EB95E4u;

namespace particle_module_detail
{
inline MinMaxGradient OneGradient()
{
    MinMaxGradient gradient;
    gradient.minMaxState = kGradientOneGradient;
    return gradient;
}
} // namespace particle_module_detail

class ColorModule : public ParticleSystemModule
{
public:
    ColorModule() : ParticleSystemModule(false) {}

    // Multiplies every particle's colour by the gradient at its normalized age.
    void Apply(const ParticleStore& store, ColorRGBA32* colors) const;

    static const char* GetTypeString() { return "ColorModule"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferModuleBase(transfer);
        transfer.Transfer(gradient, "gradient");
    }

    MinMaxGradient gradient = particle_module_detail::OneGradient();
};

class ColorBySpeedModule : public ParticleSystemModule
{
public:
    ColorBySpeedModule() : ParticleSystemModule(false) {}

    // The speed that maps to 0 stays below the one that maps to 1.
    void CheckConsistency() { range.x = std::min(range.x, range.y - 0.001f); }

    // Multiplies every particle's colour by the gradient at its speed mapped through range.
    void Apply(const ParticleStore& store, ColorRGBA32* colors) const;

    static const char* GetTypeString() { return "ColorBySpeedModule"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferModuleBase(transfer);
        transfer.Transfer(gradient, "gradient");
        if constexpr (!TransferFunction::IsRemapPPtrTransfer())
            transfer.Transfer(range, "range", kMetaFlagCompoundValue);
    }

    MinMaxGradient gradient = particle_module_detail::OneGradient();
    Vector2f range{0.0f, 1.0f};
};
