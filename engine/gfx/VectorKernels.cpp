#include "engine/gfx/VectorKernels.h"

#include <cstring>

#include "engine/gfx/SkinningKernels.h"
#include "engine/gfx/VertexTransformKernels.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// r = m x (v, w) for the first three rows.
inline void Apply3(const float* m, const float* v, float w, float* r)
{
    const float x = v[0], y = v[1], z = v[2];
    r[0] = m[0] * x + m[4] * y + m[8] * z + m[12] * w;
    r[1] = m[1] * x + m[5] * y + m[9] * z + m[13] * w;
    r[2] = m[2] * x + m[6] * y + m[10] * z + m[14] * w;
}

inline void Load3(const uint8_t* p, float* v)
{
    std::memcpy(v, p, 12);
}

#if defined(__SSE2__)
// Lane k of v in every lane (a copying integer shuffle: no register move before it).
template <int k> inline __m128 Spread(__m128 v)
{
    return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), k * 0x55));
}
#endif
} // namespace

void TransposeMatrix4x4(const Matrix4x4f* source, Matrix4x4f* destination)
{
    float t[16];
    const float* s = source->GetPtr();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t[r * 4 + c] = s[c * 4 + r];
    std::memcpy(destination->GetPtr(), t, sizeof(t));
}

void MultiplyMatrixArrays4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int32_t count)
{
    // The engine's one 4x4 product; through a local, so that out may be a or b.
    for (int32_t i = 0; i < count; ++i)
    {
        Matrix4x4f product;
        MultiplyMatrices4x4(&a[i], &b[i], &product);
        out[i] = product;
    }
}

void MultiplySkinMatrices4x4(const Matrix4x4f* root, const Matrix4x4f* bones, const Matrix4x4f* bindPoses,
                             Matrix4x4f* out, int32_t count)
{
    // root x bones[i] goes to a local before out[i] is written, so out may be the bones.
    MultiplyMatrixArrayWithBase4x4(root, bones, bindPoses, out, count);
}

size_t TransformedVertexSize(int32_t group, int32_t extraBytes)
{
    return (group == 0 ? 12u : group == 1 ? 24u : 40u) + (size_t)extraBytes;
}

void TransformVertices(int32_t group, int32_t extraBytes, const uint8_t* first, const uint8_t* end,
                       const uint8_t* extra, const Matrix4x4f& matrix, uint8_t* destination,
                       size_t sourceStride, const uint8_t* tangent)
{
    if (sourceStride == 0)
        return;
    const float* m = matrix.GetPtr();
#if defined(__SSE__)
    // The loops the mesh code's batch transforms run, with the normal right after the position.
    if (const vertex_kernels::TransformPackedRoutine routine =
            vertex_kernels::GetTransformPackedRoutine(group, extraBytes / 4))
    {
        const uint32_t count =
            end > first ? static_cast<uint32_t>(static_cast<size_t>(end - first) / sourceStride) : 0u;
        routine(m, first, sourceStride, 12, tangent, extra, count, destination);
        return;
    }
#endif
    for (const uint8_t* v = first; v < end; v += sourceStride)
    {
        float in[3], out[3];
        Load3(v, in);
        Apply3(m, in, 1.0f, out);
        std::memcpy(destination, out, 12);
        destination += 12;
        if (group >= 1)
        {
            Load3(v + 12, in);
            Apply3(m, in, 0.0f, out);
            std::memcpy(destination, out, 12);
            destination += 12;
        }
        if (extraBytes > 0)
        {
            std::memcpy(destination, extra, (size_t)extraBytes);
            destination += extraBytes;
        }
        extra += sourceStride;
        if (group == 2)
        {
            float t[4];
            std::memcpy(t, tangent, 16);
            Apply3(m, t, 0.0f, out);
            std::memcpy(destination, out, 12);
            std::memcpy(destination + 12, &t[3], 4);
            destination += 16;
            tangent += sourceStride;
        }
    }
}

uint8_t* TransformSpriteVertices(int32_t member, const uint8_t* first, const uint8_t* end,
                                 const Matrix4x4f& matrix, uint8_t* destination, uint32_t color)
{
    const float* m = matrix.GetPtr();
#if defined(__SSE2__)
    if (member == 0)
    {
        // The batching case (position, colour, UV0: 24 bytes): the matrix columns stay in registers, and
        // each vertex is one 16-byte store of the position (its fourth lane then overwritten by the
        // colour), the colour and its UV.
        const __m128 c0 = _mm_loadu_ps(m), c1 = _mm_loadu_ps(m + 4), c2 = _mm_loadu_ps(m + 8),
                     c3 = _mm_loadu_ps(m + 12);
        const auto write = [&](const uint8_t* v, uint8_t* to)
        {
            // The position (and the UV's first half) in one load straight from the vertex (a copy through
            // one stack array makes the UV's load straddle two earlier stores, which the processor cannot
            // forward).
            const __m128 xyz = _mm_loadu_ps(reinterpret_cast<const float*>(v));
            // Summed in the scalar routine's order, so both give the same bits.
            const __m128 p = _mm_add_ps(
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, Spread<0>(xyz)), _mm_mul_ps(c1, Spread<1>(xyz))),
                           _mm_mul_ps(c2, Spread<2>(xyz))),
                c3);
            float packed[4];
            _mm_storeu_ps(packed, p);
            std::memcpy(to, packed, 16);
            std::memcpy(to + 12, &color, 4);
            std::memcpy(to + 16, v + 12, 8);
        };
        // A quad (the common sprite) without the loop's steps.
        if (end - first == 80)
        {
            write(first, destination);
            write(first + 20, destination + 24);
            write(first + 40, destination + 48);
            write(first + 60, destination + 72);
            return destination + 96;
        }
        for (const uint8_t* v = first; v + 20 <= end; v += 20, destination += 24)
            write(v, destination);
        return destination;
    }
#endif
    const float normal[3] = {-m[8], -m[9], -m[10]};
    const float tangentW[4] = {m[0], m[1], m[2], -1.0f};
    for (const uint8_t* v = first; v + 20 <= end; v += 20)
    {
        float in[3], out[3];
        Load3(v, in);
        Apply3(m, in, 1.0f, out);
        std::memcpy(destination, out, 12);
        destination += 12;
        if (member >= 1)
        {
            std::memcpy(destination, normal, 12);
            destination += 12;
        }
        std::memcpy(destination, &color, 4);
        std::memcpy(destination + 4, v + 12, 8);
        destination += 12;
        if (member == 2)
        {
            std::memcpy(destination, tangentW, 16);
            destination += 16;
        }
    }
    return destination;
}

namespace
{
template <int Bones>
void SkinPackedOfChannels(int32_t channels, const Matrix4x4f* bones, const uint8_t* in, const uint8_t* influences,
                          uint8_t* out, int32_t count)
{
    if (channels == 0)
        skinning_kernels::SkinPacked<Bones, 0>(bones, influences, in, out, count);
    else if (channels == 1)
        skinning_kernels::SkinPacked<Bones, 1>(bones, influences, in, out, count);
    else
        skinning_kernels::SkinPacked<Bones, 2>(bones, influences, in, out, count);
}
} // namespace

void SkinVertices(int32_t bonesPerVertex, int32_t channels, const Matrix4x4f* bones, const uint8_t* first,
                  const uint8_t* end, const void* influences, uint8_t* destination)
{
    const size_t stride = channels == 0 ? 12u : channels == 1 ? 24u : 40u;
    const int32_t count = end > first ? static_cast<int32_t>(static_cast<size_t>(end - first) / stride) : 0;
    const uint8_t* records = static_cast<const uint8_t*>(influences);
    if (bonesPerVertex == 1)
        SkinPackedOfChannels<1>(channels, bones, first, records, destination, count);
    else if (bonesPerVertex == 2)
        SkinPackedOfChannels<2>(channels, bones, first, records, destination, count);
    else if (bonesPerVertex == 4)
        SkinPackedOfChannels<4>(channels, bones, first, records, destination, count);
}
