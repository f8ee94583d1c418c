/*
 * Packs 27 spherical-harmonic lighting coefficients, nine per colour channel, into shader vectors
 * and stores them in the device's built-in parameter values. The slot for each vector is found by
 * name once and then reused. The batched path also records the vectors in the batcher's pending
 * property sheet, and the per-object entry point flushes the batch before it does so.
 */
#include "engine/renderloops/SHConstants.h"

#include <cstring>

#include "engine/core/math/Vector4.h"
#include "engine/gfx/BuiltinShaderParams.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/renderloops/DrawBatcher.h"

namespace
{
// The order must match the output slots of PackSHConstants, since names, indices and packed
// vectors share one index.
const char* const kSHVectorNames[kSHVectorCount] = {"torvo_SHAr", "torvo_SHAg", "torvo_SHAb", "torvo_SHBr",
                                                    "torvo_SHBg", "torvo_SHBb", "torvo_SHC"};

struct SHVectorIndices
{
    int32_t index[kSHVectorCount];
    SHVectorIndices()
    {
        // From the canonical table, which exists before the name registry starts.
        const int32_t count = GetBuiltinShaderParamCount(kBuiltinVector);
        for (int32_t v = 0; v < kSHVectorCount; ++v)
        {
            // Stays -1 when the table lacks the name; the setters then skip that built-in slot.
            index[v] = -1;
            for (int32_t i = 0; i < count; ++i)
                if (std::strcmp(GetBuiltinShaderParamName(kBuiltinVector, i), kSHVectorNames[v]) == 0)
                    index[v] = i;
        }
    }
};
} // namespace

void PackSHConstants(const float sh[kSHCoefficientCount], Vector4f out[kSHVectorCount])
{
    for (int32_t c = 0; c < 3; ++c)
    {
        // Green (c = 1) starts at sh[9] and fills out[1] and out[4].
        const float* k = sh + 9 * c;
        // The k[6] basis is 3z² - 1: its -1 part folds into the constant term here, its 3z² part
        // goes into the next vector.
        out[c] = Vector4f(k[3], k[1], k[2], k[0] - k[6]);
        out[3 + c] = Vector4f(k[4], k[5], 3.0f * k[6], k[7]);
    }
    out[6] = Vector4f(sh[8], sh[17], sh[26], 1.0f);
}

const int32_t* GetSHBuiltinVectorIndices()
{
    static const SHVectorIndices s_Indices;
    return s_Indices.index;
}

void SetSHConstants(BuiltinShaderParamValues& params, const float sh[kSHCoefficientCount])
{
    Vector4f packed[kSHVectorCount];
    PackSHConstants(sh, packed);
    const int32_t* indices = GetSHBuiltinVectorIndices();
    for (int32_t v = 0; v < kSHVectorCount; ++v)
        if (indices[v] >= 0 && indices[v] < kBuiltinVectorCount)
            params.vectors[indices[v]] = packed[v];
}

void SetSHConstantsBatched(DrawBatcher& batcher, const float sh[kSHCoefficientCount])
{
    Vector4f packed[kSHVectorCount];
    PackSHConstants(sh, packed);
    const int32_t* indices = GetSHBuiltinVectorIndices();
    BuiltinShaderParamValues& params = batcher.m_Device->GetBuiltinParamValues();
    // Names made on first use: the property-name registry starts after static construction.
    static const FastPropertyName s_Names[kSHVectorCount] = {
        FastPropertyName(kSHVectorNames[0]), FastPropertyName(kSHVectorNames[1]),
        FastPropertyName(kSHVectorNames[2]), FastPropertyName(kSHVectorNames[3]),
        FastPropertyName(kSHVectorNames[4]), FastPropertyName(kSHVectorNames[5]),
        FastPropertyName(kSHVectorNames[6])};
    DynamicPropertySheet& sheet = batcher.m_Properties.sheet;
    sheet.ReservePending(kSHVectorCount);
    for (int32_t v = 0; v < kSHVectorCount; ++v)
    {
        if (indices[v] >= 0 && indices[v] < kBuiltinVectorCount)
            params.vectors[indices[v]] = packed[v];
        // Set even when the built-in table has no slot for the name.
        sheet.SetPendingVector(s_Names[v], packed[v].GetPtr());
    }
}

void SetObjectSHConstants(DrawBatcher& batcher, const float sh[kSHCoefficientCount])
{
    // Draws already batched must go out before the values change, or they would be lit with this
    // object's coefficients.
    FlushBatch(batcher);
    SetSHConstantsBatched(batcher, sh);
}

void SetShadowPassSHConstants(DrawBatcher& batcher, const float sh[kSHCoefficientCount])
{
    SetSHConstantsBatched(batcher, sh);
}

void AmbientProbeHolder::Init(const void* first, const void* second)
{
    m_First = first;
    m_Second = second;
    std::memset(m_SH, 0, sizeof(m_SH));
    // Without a device only the members are set.
    if (IsGfxDevice())
        SetSHConstants(GetGfxDevice().GetBuiltinParamValues(), m_SH[0]);
}
