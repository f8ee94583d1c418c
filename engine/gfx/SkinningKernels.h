/*
 * Skins vertices on the CPU, with one set of loops for SSE and a scalar set with the same entry
 * points, chosen at compile time. For each vertex, VertexMatrix reads the influence record and
 * blends the bone matrices; SkinOne or SkinPacked then transforms the channels with the result.
 * Group selects the channels: 0 position, 1 adds the normal, 2 adds the tangent as well.
 * SkinPacked walks tightly packed arrays, while SkinOne takes one vertex with the normal and
 * tangent at given offsets.
 */
#pragma once
// The CPU skinning loops shared by the vector kernels (packed vertices, engine/gfx/VectorKernels.h) and the
// mesh code's skinning of vertices with other layouts: a vertex's skin matrix blended from its bones'
// matrices with the weights as stored, then the position, the normal and the tangent (its w copied).
#include <cstdint>
#include <cstring>

#include "engine/core/math/Matrix4x4.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace skinning_kernels
{
#if defined(__SSE__)
// Four matrix columns: c0 to c2 multiply x, y and z, and c3 is the translation.
struct SkinMatrix
{
    __m128 c0, c1, c2, c3;
};

inline SkinMatrix LoadBone(const Matrix4x4f& m)
{
    const float* p = m.GetPtr();
    // Unaligned loads, so the bone array needs no 16-byte alignment.
    return {_mm_loadu_ps(p), _mm_loadu_ps(p + 4), _mm_loadu_ps(p + 8), _mm_loadu_ps(p + 12)};
}

inline void AddWeightedBone(SkinMatrix& s, const Matrix4x4f& m, float weight)
{
    const float* p = m.GetPtr();
    const __m128 w = _mm_set1_ps(weight);
    s.c0 = _mm_add_ps(s.c0, _mm_mul_ps(w, _mm_loadu_ps(p)));
    s.c1 = _mm_add_ps(s.c1, _mm_mul_ps(w, _mm_loadu_ps(p + 4)));
    s.c2 = _mm_add_ps(s.c2, _mm_mul_ps(w, _mm_loadu_ps(p + 8)));
    s.c3 = _mm_add_ps(s.c3, _mm_mul_ps(w, _mm_loadu_ps(p + 12)));
}

// Starts the blend with the first bone's product, which saves clearing the sum and one addition
// per column.
inline SkinMatrix ScaledBone(const Matrix4x4f& m, float weight)
{
    const float* p = m.GetPtr();
    const __m128 w = _mm_set1_ps(weight);
    return {_mm_mul_ps(w, _mm_loadu_ps(p)), _mm_mul_ps(w, _mm_loadu_ps(p + 4)),
            _mm_mul_ps(w, _mm_loadu_ps(p + 8)), _mm_mul_ps(w, _mm_loadu_ps(p + 12))};
}

// An influence is all the weights as floats, then all the bone indices as 32-bit integers; with
// one bone it is the index alone. Indices aren't checked, so each must lie within the bones array.
template <int Bones> inline SkinMatrix VertexMatrix(const Matrix4x4f* bones, const uint8_t* influence)
{
    if constexpr (Bones == 1)
    {
        int32_t index;
        std::memcpy(&index, influence, 4);
        return LoadBone(bones[index]);
    }
    else
    {
        float weights[Bones];
        int32_t indices[Bones];
        std::memcpy(weights, influence, sizeof(weights));
        std::memcpy(indices, influence + sizeof(weights), sizeof(indices));
        // For example, weights 0.75 and 0.25 on bones that move x by 4 and 8 give a translation of
        // 3 + 2 = 5. Weights that don't add up to 1 scale the whole result, as nothing normalises
        // them.
        SkinMatrix s = ScaledBone(bones[indices[0]], weights[0]);
        for (int k = 1; k < Bones; ++k)
            AddWeightedBone(s, bones[indices[k]], weights[k]);
        return s;
    }
}

// Leaves out the translation, which directions must not receive; positions add c3 themselves. Lane
// 3 of the input isn't read, and the result isn't brought back to unit length.
inline __m128 Linear(const SkinMatrix& s, const float* v)
{
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(s.c0, _mm_set1_ps(v[0])), _mm_mul_ps(s.c1, _mm_set1_ps(v[1]))),
                      _mm_mul_ps(s.c2, _mm_set1_ps(v[2])));
}

// Goes through a temporary so that exactly 12 bytes are written and whatever follows the channel
// survives.
inline void Store3(uint8_t* out, __m128 v)
{
    alignas(16) float r[4];
    _mm_store_ps(r, v);
    std::memcpy(out, r, 12);
}

// One vertex: position, then the normal and tangent at their offsets as the group says. Writes exactly
// the channels' bytes; the tangent's w is copied from the source.
template <int Bones, int Group>
inline void SkinOne(const Matrix4x4f* bones, const uint8_t* influence, const uint8_t* in, uint8_t* out,
                    int32_t normalOffset, int32_t tangentOffset)
{
    const SkinMatrix s = VertexMatrix<Bones>(bones, influence);
    float v[4];
    std::memcpy(v, in, 12);
    Store3(out, _mm_add_ps(Linear(s, v), s.c3));
    if constexpr (Group >= 1)
    {
        std::memcpy(v, in + normalOffset, 12);
        Store3(out + normalOffset, Linear(s, v));
    }
    if constexpr (Group == 2)
    {
        std::memcpy(v, in + tangentOffset, 16);
        Store3(out + tangentOffset, Linear(s, v));
        // Store3 left these four bytes alone, so w has to be written even though it doesn't
        // change.
        std::memcpy(out + tangentOffset + 12, &v[3], 4);
    }
}

// The packed layouts: every vertex but the last is written with full 16-byte stores whose fourth lane
// the next store (or, for the tangent, its own w) overwrites, so no per-channel byte copies remain.
template <int Bones, int Group>
void SkinPacked(const Matrix4x4f* bones, const uint8_t* influences, const uint8_t* in, uint8_t* out,
                int32_t count)
{
    // 12 bytes of position, 12 of normal and 16 of tangent add up to 40.
    constexpr int32_t kStride = Group == 0 ? 12 : Group == 1 ? 24 : 40;
    // One index takes 4 bytes, two weights and indices 16, four of each 32; these steps fit only
    // 1, 2 or 4 bones.
    constexpr int32_t kInfluenceSize = Bones == 1 ? 4 : Bones == 2 ? 16 : 32;
    // Stops one short because a 16-byte store on the last vertex could pass the buffer's end:
    // three positions take 36 bytes, but a store at byte 24 reaches byte 40.
    for (int32_t i = 0; i + 1 < count; ++i, in += kStride, out += kStride, influences += kInfluenceSize)
    {
        const SkinMatrix s = VertexMatrix<Bones>(bones, influences);
        const float* v = reinterpret_cast<const float*>(in);
        float p[4];
        std::memcpy(p, v, 12);
        // The fourth lane lands on the output's next channel or next vertex before the matching
        // input is read, so in and out must not overlap.
        _mm_storeu_ps(reinterpret_cast<float*>(out), _mm_add_ps(Linear(s, p), s.c3));
        if constexpr (Group >= 1)
        {
            float n[4];
            std::memcpy(n, in + 12, 12);
            _mm_storeu_ps(reinterpret_cast<float*>(out + 12), Linear(s, n));
        }
        if constexpr (Group == 2)
        {
            float t[4];
            std::memcpy(t, in + 24, 16);
            const __m128 r = Linear(s, t);
            // Lane 3 takes the source's w.
            const __m128 src = _mm_loadu_ps(t);
            const __m128 hi = _mm_shuffle_ps(r, src, _MM_SHUFFLE(3, 3, 2, 2)); // r2 r2 w w
            // Picks lanes 0 and 1 of r, then lanes 0 and 2 of hi, giving x, y, z and the source's
            // w. These 16 bytes end exactly at the stride.
            _mm_storeu_ps(reinterpret_cast<float*>(out + 24), _mm_shuffle_ps(r, hi, _MM_SHUFFLE(2, 0, 1, 0)));
        }
    }
    // The loop has moved the pointers on to the last vertex. A count of 1 comes straight here, and
    // 0 touches no memory.
    if (count > 0)
        SkinOne<Bones, Group>(bones, influences, in, out, 12, 24);
}
#else
// The scalar form keeps the same column order in one array, with the translation in elements 12 to
// 14.
struct SkinMatrix
{
    float m[16];
};

template <int Bones> inline SkinMatrix VertexMatrix(const Matrix4x4f* bones, const uint8_t* influence)
{
    SkinMatrix s;
    if constexpr (Bones == 1)
    {
        int32_t index;
        std::memcpy(&index, influence, 4);
        std::memcpy(s.m, bones[index].GetPtr(), sizeof(s.m));
    }
    else
    {
        float weights[Bones];
        int32_t indices[Bones];
        std::memcpy(weights, influence, sizeof(weights));
        std::memcpy(indices, influence + sizeof(weights), sizeof(indices));
        // The first bone sets all 16 elements, so the array needs no clearing before the others
        // are added.
        for (int e = 0; e < 16; ++e)
            s.m[e] = weights[0] * bones[indices[0]].GetPtr()[e];
        for (int k = 1; k < Bones; ++k)
            for (int e = 0; e < 16; ++e)
                s.m[e] += weights[k] * bones[indices[k]].GetPtr()[e];
    }
    return s;
}

// w is 1 for positions and 0 for directions, which cancels the translation. Row 1, for instance,
// combines elements 1, 5, 9 and 13. The input is copied first, so out may be the same address as
// in.
inline void Apply(const SkinMatrix& s, const uint8_t* in, float w, uint8_t* out)
{
    float v[3], r[3];
    std::memcpy(v, in, 12);
    for (int row = 0; row < 3; ++row)
        r[row] = s.m[row] * v[0] + s.m[4 + row] * v[1] + s.m[8 + row] * v[2] + s.m[12 + row] * w;
    std::memcpy(out, r, 12);
}

template <int Bones, int Group>
inline void SkinOne(const Matrix4x4f* bones, const uint8_t* influence, const uint8_t* in, uint8_t* out,
                    int32_t normalOffset, int32_t tangentOffset)
{
    const SkinMatrix s = VertexMatrix<Bones>(bones, influence);
    Apply(s, in, 1.0f, out);
    if constexpr (Group >= 1)
        Apply(s, in + normalOffset, 0.0f, out + normalOffset);
    if constexpr (Group == 2)
    {
        Apply(s, in + tangentOffset, 0.0f, out + tangentOffset);
        std::memcpy(out + tangentOffset + 12, in + tangentOffset + 12, 4);
    }
}

template <int Bones, int Group>
void SkinPacked(const Matrix4x4f* bones, const uint8_t* influences, const uint8_t* in, uint8_t* out,
                int32_t count)
{
    constexpr int32_t kStride = Group == 0 ? 12 : Group == 1 ? 24 : 40;
    constexpr int32_t kInfluenceSize = Bones == 1 ? 4 : Bones == 2 ? 16 : 32;
    // Each channel is written at its exact size here, so the last vertex needs no separate step.
    for (int32_t i = 0; i < count; ++i, in += kStride, out += kStride, influences += kInfluenceSize)
        SkinOne<Bones, Group>(bones, influences, in, out, 12, 24);
}
#endif
} // namespace skinning_kernels
