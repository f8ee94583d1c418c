#pragma once
// SizeModule and SizeBySpeedModule: a size factor per particle over its normalized age, or over its
// speed mapped through a range. Both scale the snapshot's sizes in the render-time module pass; the
// simulated sizes never change.
#include "engine/core/math/Vector2.h"
#include "engine/particles/MinMaxCurve.h"
#include "engine/particles/modules/ParticleSystemModule.h"
#include "engine/serialize/MathSerializeTraits.h"
#include "engine/serialize/TransferFlags.h"

#include <algorithm>

class ParticleStore;

namespace particle_module_detail
{
// A factor curve: one curve at scalar 1 over the default curves.
inline MinMaxCurve FactorCurve()
{
    MinMaxCurve curve;
    curve.minMaxState = kMinMaxOneCurve;
    curve.Rebuild();
    return curve;
}
} // namespace particle_module_detail

// The size factors over the particle's age: curve alone, or curve, y and z with separateAxes.
class SizeModule : public ParticleSystemModule
{
public:
    SizeModule() : ParticleSystemModule(false) {}

    // Multiplies each present size axis (y and z only with 3D sizes) by max(factor at the age, 0).
    void ApplySize(const ParticleStore& store, float* sizeX, float* sizeY, float* sizeZ);

    static const char* GetTypeString() { return "SizeModule"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferCurves(transfer);
        TransferSeparateAxes(transfer);
    }

    MinMaxCurve curve = particle_module_detail::FactorCurve();
    MinMaxCurve y = particle_module_detail::FactorCurve();
    MinMaxCurve z = particle_module_detail::FactorCurve();
    bool separateAxes = false;

protected:
    template <class TransferFunction> void TransferCurves(TransferFunction& transfer)
    {
        TransferModuleBase(transfer);
        transfer.Transfer(curve, "curve");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
    template <class TransferFunction> void TransferSeparateAxes(TransferFunction& transfer)
    {
        if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        {
            transfer.Transfer(separateAxes, "separateAxes");
            transfer.Align();
        }
    }
};

// The same factors over the particle's speed mapped through range.
class SizeBySpeedModule : public SizeModule
{
public:
    // The speed that maps to 0 stays below the one that maps to 1.
    void CheckConsistency() { range.x = std::min(range.x, range.y - 0.001f); }

    // As SizeModule::ApplySize over the speed mapped through range.
    void ApplySize(const ParticleStore& store, float* sizeX, float* sizeY, float* sizeZ);

    static const char* GetTypeString() { return "SizeBySpeedModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferCurves(transfer);
        if constexpr (!TransferFunction::IsRemapPPtrTransfer())
            transfer.Transfer(range, "range", kMetaFlagCompoundValue);
        TransferSeparateAxes(transfer);
    }

    Vector2f range{0.0f, 1.0f};
};
