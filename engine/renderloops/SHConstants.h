#pragma once
// Light-probe lighting for the shaders: the 27 second-order spherical-harmonics coefficients of an
// object or of the ambient light (three channels r, g, b of 9 coefficients, channel c at 9c..9c+8)
// packed into the seven built-in vectors "torvo_SHAr/g/b", "torvo_SHBr/g/b" and "torvo_SHC".
#include <cstdint>

struct BuiltinShaderParamValues;
struct DrawBatcher;
struct Vector4f;

constexpr int32_t kSHCoefficientCount = 27;
constexpr int32_t kSHVectorCount = 7;

// The seven vectors in the order SHAr, SHAg, SHAb, SHBr, SHBg, SHBb, SHC: per channel c
// A = (c3, c1, c2, c0 - c6) and B = (c4, c5, 3 c6, c7); SHC = (r8, g8, b8, 1).
void PackSHConstants(const float sh[kSHCoefficientCount], Vector4f out[kSHVectorCount]);
// Built-in vector index of each packed vector, in the order above.
const int32_t* GetSHBuiltinVectorIndices();
// Writes the seven vectors into a device's built-in parameter block.
void SetSHConstants(BuiltinShaderParamValues& params, const float sh[kSHCoefficientCount]);
// Writes the seven vectors into the batcher's device's built-in block and appends them, in the order
// above, to the batcher's pending per-draw properties, so every later draw of the batcher sees them.
void SetSHConstantsBatched(DrawBatcher& batcher, const float sh[kSHCoefficientCount]);
// An object's probe lighting: the draws the batcher holds are drawn first (they belong to the values
// before), then the vectors go out as `SetSHConstantsBatched` sends them.
void SetObjectSHConstants(DrawBatcher& batcher, const float sh[kSHCoefficientCount]);
// The shadow passes' form: the same vectors without drawing the held draws first.
void SetShadowPassSHConstants(DrawBatcher& batcher, const float sh[kSHCoefficientCount]);

// The ambient probe of the deferred and motion-vector loops: two pointers given at set-up and two
// coefficient blocks.
class AmbientProbeHolder
{
public:
    // Stores the pointers, zeroes both blocks and sends the zeroed block to the current device, so every
    // SH vector is zero and "torvo_SHC" is (0, 0, 0, 1).
    void Init(const void* first, const void* second);

    const void* GetFirst() const { return m_First; }
    const void* GetSecond() const { return m_Second; }
    const float* GetCoefficients(int32_t block) const { return m_SH[block]; }

private:
    const void* m_First = nullptr;
    const void* m_Second = nullptr;
    float m_SH[2][kSHCoefficientCount] = {};
};
