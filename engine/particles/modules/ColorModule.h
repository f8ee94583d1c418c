#pragma once
// ColorModule and ColorBySpeedModule: a colour multiplied into each particle's colour over its normalized
// age, or over its speed mapped through a range. Their per-particle passes come with the render-time
// module pass.
#include "engine/particles/MinMaxCurve.h"
#include "engine/particles/modules/ParticleSystemModule.h"
#include "engine/particles/modules/SizeModule.h"

#include <algorithm>
#include <cstdint>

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

    static const char* GetTypeString() { return "ColorBySpeedModule"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferModuleBase(transfer);
        transfer.Transfer(gradient, "gradient");
        if constexpr (!TransferFunction::IsRemapPPtrTransfer())
            transfer.Transfer(range, "range", kVector2MetaFlags);
    }

    MinMaxGradient gradient = particle_module_detail::OneGradient();
    Vector2f range{0.0f, 1.0f};
};
