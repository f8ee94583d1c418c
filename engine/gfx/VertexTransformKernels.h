#pragma once
// The vector loops that transform whole vertex arrays, shared by the vector kernels
// (engine/gfx/VectorKernels.h) and the mesh code's batch transforms: per vertex the position by the
// matrix, the normal and the tangent by its upper 3x3 part (the tangent's w copied), and `Words` extra
// words copied from their own block, written tightly packed in the order position, normal, extra words,
// tangent.
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>

namespace vertex_kernels
{
// Variant 0: position; 1: with the normal at `normalOffset`; 2: also the tangent read at `tangent`. The
// source, the extra words and the tangent advance by `stride`. `out` is advanced past the written vertices.
template <int Words, int Variant>
void TransformPacked(const float* m, const uint8_t* v, size_t stride, int32_t normalOffset, const uint8_t* tangent,
                     const uint8_t* extra, uint32_t count, uint8_t*& out)
{
    const __m128 c0 = _mm_loadu_ps(m), c1 = _mm_loadu_ps(m + 4), c2 = _mm_loadu_ps(m + 8),
                 c3 = _mm_loadu_ps(m + 12);
    uint8_t* o = out;
    alignas(16) float r[4];
    for (uint32_t i = 0; i < count; ++i, v += stride)
    {
        float p[3];
        std::memcpy(p, v, 12);
        _mm_store_ps(r, _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(p[0])),
                                                         _mm_mul_ps(c1, _mm_set1_ps(p[1]))),
                                              _mm_mul_ps(c2, _mm_set1_ps(p[2]))),
                                   c3));
        std::memcpy(o, r, 12);
        o += 12;
        if constexpr (Variant >= 1)
        {
            float n[3];
            std::memcpy(n, v + normalOffset, 12);
            _mm_store_ps(r, _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(n[0])),
                                                  _mm_mul_ps(c1, _mm_set1_ps(n[1]))),
                                       _mm_mul_ps(c2, _mm_set1_ps(n[2]))));
            std::memcpy(o, r, 12);
            o += 12;
        }
        if constexpr (Words > 0)
        {
            std::memcpy(o, extra, Words * 4);
            o += Words * 4;
            extra += stride;
        }
        if constexpr (Variant == 2)
        {
            float t[4];
            std::memcpy(t, tangent, 16);
            _mm_store_ps(r, _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(t[0])),
                                                  _mm_mul_ps(c1, _mm_set1_ps(t[1]))),
                                       _mm_mul_ps(c2, _mm_set1_ps(t[2]))));
            std::memcpy(o, r, 12);
            std::memcpy(o + 12, &t[3], 4);
            o += 16;
            tangent += stride;
        }
    }
    out = o;
}

typedef void (*TransformPackedRoutine)(const float*, const uint8_t*, size_t, int32_t, const uint8_t*,
                                       const uint8_t*, uint32_t, uint8_t*&);

// The routine of a variant and a count of extra words (0 to 5).
inline TransformPackedRoutine GetTransformPackedRoutine(int32_t variant, int32_t words)
{
    static constexpr TransformPackedRoutine kRows[3][6] = {
        {TransformPacked<0, 0>, TransformPacked<1, 0>, TransformPacked<2, 0>, TransformPacked<3, 0>,
         TransformPacked<4, 0>, TransformPacked<5, 0>},
        {TransformPacked<0, 1>, TransformPacked<1, 1>, TransformPacked<2, 1>, TransformPacked<3, 1>,
         TransformPacked<4, 1>, TransformPacked<5, 1>},
        {TransformPacked<0, 2>, TransformPacked<1, 2>, TransformPacked<2, 2>, TransformPacked<3, 2>,
         TransformPacked<4, 2>, TransformPacked<5, 2>},
    };
    if (variant < 0 || variant > 2 || words < 0 || words > 5)
        return nullptr;
    return kRows[variant][words];
}
} // namespace vertex_kernels
#endif
