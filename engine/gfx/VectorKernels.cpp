#include "engine/gfx/VectorKernels.h"

#include <cstring>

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

inline void Multiply(const float* a, const float* b, float* out)
{
    float r[16];
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
            r[c * 4 + row] = a[row] * b[c * 4] + a[4 + row] * b[c * 4 + 1] + a[8 + row] * b[c * 4 + 2] +
                             a[12 + row] * b[c * 4 + 3];
    std::memcpy(out, r, sizeof(r));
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
    for (int32_t i = 0; i < count; ++i)
        Multiply(a[i].GetPtr(), b[i].GetPtr(), out[i].GetPtr());
}

void MultiplySkinMatrices4x4(const Matrix4x4f* root, const Matrix4x4f* bones, const Matrix4x4f* bindPoses,
                             Matrix4x4f* out, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        float t[16];
        Multiply(root->GetPtr(), bones[i].GetPtr(), t);
        Multiply(t, bindPoses[i].GetPtr(), out[i].GetPtr());
    }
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
    if (group == 1 && extraBytes == 0)
    {
        // The common case (positions and normals) with the matrix columns kept in vector registers.
        const __m128 c0 = _mm_loadu_ps(m), c1 = _mm_loadu_ps(m + 4), c2 = _mm_loadu_ps(m + 8),
                     c3 = _mm_loadu_ps(m + 12);
        for (const uint8_t* v = first; v < end; v += sourceStride, destination += 24)
        {
            float in[6];
            std::memcpy(in, v, 24);
            const __m128 p =
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(in[0])), _mm_mul_ps(c1, _mm_set1_ps(in[1]))),
                           _mm_add_ps(_mm_mul_ps(c2, _mm_set1_ps(in[2])), c3));
            const __m128 n =
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(in[3])), _mm_mul_ps(c1, _mm_set1_ps(in[4]))),
                           _mm_mul_ps(c2, _mm_set1_ps(in[5])));
            float out[8];
            _mm_storeu_ps(out, p);
            _mm_storeu_ps(out + 4, n);
            std::memcpy(destination, out, 12);
            std::memcpy(destination + 12, out + 4, 12);
        }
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

void SkinVertices(int32_t bonesPerVertex, int32_t channels, const Matrix4x4f* bones, const uint8_t* first,
                  const uint8_t* end, const void* influences, uint8_t* destination)
{
    const size_t stride = channels == 0 ? 12u : channels == 1 ? 24u : 40u;
    const uint8_t* record = static_cast<const uint8_t*>(influences);
    const size_t recordSize = bonesPerVertex == 1 ? 4u : bonesPerVertex == 2 ? 16u : 32u;
    for (const uint8_t* v = first; v + stride <= end;
         v += stride, record += recordSize, destination += stride)
    {
        float s[16];
        if (bonesPerVertex == 1)
        {
            uint32_t index;
            std::memcpy(&index, record, 4);
            std::memcpy(s, bones[index].GetPtr(), sizeof(s));
        }
        else
        {
            const int32_t n = bonesPerVertex == 2 ? 2 : 4;
            float weights[4];
            uint32_t indices[4];
            std::memcpy(weights, record, 4 * (size_t)n);
            std::memcpy(indices, record + 4 * n, 4 * (size_t)n);
            const float* b0 = bones[indices[0]].GetPtr();
            for (int e = 0; e < 16; ++e)
                s[e] = weights[0] * b0[e];
            for (int32_t k = 1; k < n; ++k)
            {
                const float* b = bones[indices[k]].GetPtr();
                for (int e = 0; e < 16; ++e)
                    s[e] += weights[k] * b[e];
            }
        }
        float in[4], out[3];
        Load3(v, in);
        Apply3(s, in, 1.0f, out);
        std::memcpy(destination, out, 12);
        if (channels >= 1)
        {
            Load3(v + 12, in);
            Apply3(s, in, 0.0f, out);
            std::memcpy(destination + 12, out, 12);
        }
        if (channels == 2)
        {
            std::memcpy(in, v + 24, 16);
            Apply3(s, in, 0.0f, out);
            std::memcpy(destination + 24, out, 12);
            std::memcpy(destination + 36, &in[3], 4);
        }
    }
}
