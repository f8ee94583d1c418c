/*
 * Turns source vertices into tightly packed batch vertices in the space of a matrix, and writes
 * sprite vertices and rebased 16-bit indices. Mesh vertices go through TransformVerticesForBatch,
 * which picks a packed SSE routine when the layout allows it and otherwise falls back to the
 * general loop. The element order is position, normal, colour, UV0, middle block, tangent, and the
 * size functions must count exactly what the writers emit, since output pointers advance by those
 * amounts. Sprites have their own entry points, with one layout written here and the others handed
 * to TransformSpriteVertices.
 */
#include "engine/meshes/BatchVertexTransform.h"

#include <cstring>

#include "engine/gfx/VectorKernels.h"
#include "engine/gfx/VertexTransformKernels.h"
#include "engine/textures/Sprite.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// The packed field holds the size in its high 32 bits and the stride in its low 32, so
// 0x0000000C00000018 means 12 bytes taken every 24. A null middle pointer counts as size 0
// whatever the field says.
uint32_t MiddleSize(const BatchTransformInput& input)
{
    return input.middle != nullptr ? static_cast<uint32_t>(input.middleSizeAndStride >> 32) : 0u;
}

uint32_t MiddleStride(const BatchTransformInput& input)
{
    return static_cast<uint32_t>(input.middleSizeAndStride & 0xFFFFFFFFu);
}

// r = m (v, 1) and r = m3 v for a column-major matrix, summed in the order the vector routines use.
inline void ApplyPoint(const float* m, const float* v, float* r)
{
    for (int row = 0; row < 3; ++row)
        r[row] = m[row] * v[0] + m[4 + row] * v[1] + m[8 + row] * v[2] + m[12 + row];
}

inline void ApplyVector(const float* m, const float* v, float* r)
{
    for (int row = 0; row < 3; ++row)
        r[row] = m[row] * v[0] + m[4 + row] * v[1] + m[8 + row] * v[2];
}

// The upper 3x3 as a column-major 4x4 with no translation; with `inverseTranspose` its inverse transpose
// (the 3x3 itself when it cannot be inverted).
void NormalMatrix(const Matrix4x4f& world, bool inverseTranspose, float* out)
{
    const float* m = world.GetPtr();
    std::memset(out, 0, 16 * sizeof(float));
    // Element (r, c) sits at c * 4 + r. This plain copy is also the result that stays in place
    // when the determinant below turns out to be zero.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            out[c * 4 + r] = m[c * 4 + r];
    out[15] = 1;
    if (!inverseTranspose)
        return;
    auto a = [&](int r, int c) { return m[c * 4 + r]; };
    // Cofactors: the inverse transpose is the cofactor matrix over the determinant.
    float cof[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            // Cyclic indices give each cofactor its sign without a separate factor: for r = 0, c =
            // 1 the product is a(1,2) * a(2,0) - a(1,0) * a(2,2), already the negated minor.
            const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            cof[r][c] = a(r1, c1) * a(r2, c2) - a(r1, c2) * a(r2, c1);
        }
    const float det = a(0, 0) * cof[0][0] + a(0, 1) * cof[0][1] + a(0, 2) * cof[0][2];
    // Only an exact zero is caught; a nearly singular matrix is still divided. For a scale of (2,
    // 1, 1) the cofactors are diag(1, 2, 2) and det is 2, giving diag(0.5, 1, 1).
    if (det == 0.0f)
        return;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[c * 4 + r] = cof[r][c] / det;
}
} // namespace

// Bytes per output vertex; the conditions mirror those in TransformVerticesGeneral and have to
// change together with them. A source normal, generated colour and UV0, a 10-byte middle and a
// source tangent give 12 + 12 + 4 + 8 + 8 + 16 = 60, the middle being cut to whole 4-byte words.
uint32_t BatchOutputVertexSize(const BatchTransformInput& input)
{
    uint32_t size = 12;
    if (input.normalOffset >= 0 || (input.options & kBatchGenerateNormal) != 0)
        size += 12;
    if ((input.options & kBatchGenerateColor) != 0)
        size += 4;
    if ((input.options & kBatchGenerateUV0) != 0)
        size += 8;
    size += MiddleSize(input) / 4 * 4;
    if (input.tangentOffset >= 0 || (input.options & kBatchGenerateTangent) != 0)
        size += 16;
    return size;
}

// The packed routines receive a single stride for source and middle, so the two must agree, and
// the middle must stay under 24 bytes, which limits the word count to 0 through 5. Any option bit,
// even the one that only changes how normals are transformed, sends the batch to the general loop.
bool BatchTakesFastPath(const BatchTransformInput& input)
{
    const uint32_t middle = MiddleSize(input);
    if (middle >= 24 || (input.middle != nullptr && MiddleStride(input) != input.sourceStride))
        return false;
    if (input.options != 0)
        return false;
    // A tangent is routed only together with a normal.
    if (input.tangentOffset >= 0 && input.normalOffset < 0)
        return false;
    return true;
}

void TransformVerticesForBatch(BatchTransformInput& input)
{
#if defined(__SSE__)
    if (BatchTakesFastPath(input))
    {
        const uint32_t words = MiddleSize(input) / 4;
        // 0 is position only, 1 adds the normal, 2 adds normal and tangent. A tangent without a
        // normal would land in variant 0 and be lost, but BatchTakesFastPath has already refused
        // it.
        const int variant = input.normalOffset < 0 ? 0 : input.tangentOffset < 0 ? 1 : 2;
        const vertex_kernels::TransformPackedRoutine routine =
            vertex_kernels::GetTransformPackedRoutine(variant, static_cast<int32_t>(words));
        routine(input.matrix.GetPtr(), input.source, input.sourceStride, input.normalOffset,
                input.tangentOffset >= 0 ? input.source + input.tangentOffset : nullptr, input.middle,
                input.vertexCount, input.output);
        return;
    }
#endif
    TransformVerticesGeneral(input);
}

void TransformVerticesGeneral(BatchTransformInput& input)
{
    const float* m = input.matrix.GetPtr();
    float normalMatrix[16];
    NormalMatrix(input.matrix, (input.options & kBatchInverseTransposeNormals) != 0, normalMatrix);
    const bool sourceNormal = input.normalOffset >= 0;
    const bool sourceTangent = input.tangentOffset >= 0;
    // A source stream wins over the generate option, so an element is never written twice.
    const bool generateNormal = !sourceNormal && (input.options & kBatchGenerateNormal) != 0;
    const bool generateTangent = !sourceTangent && (input.options & kBatchGenerateTangent) != 0;
    const bool generateColor = (input.options & kBatchGenerateColor) != 0;
    const bool generateUV = (input.options & kBatchGenerateUV0) != 0;
    // The third column of the normal matrix is what (0, 0, 1) transforms to, and the tangent below
    // is the image of (1, 0, 0) with w = 1. Both are constant over the batch and are not
    // normalised, so a scaled matrix gives them a length other than 1.
    const float generatedNormal[3] = {normalMatrix[8], normalMatrix[9], normalMatrix[10]};
    const float generatedTangent[4] = {m[0], m[1], m[2], 1.0f};
    const uint32_t white = 0xFFFFFFFFu;
    const float zeroUV[2] = {0, 0};
    const uint32_t middleBytes = MiddleSize(input) / 4 * 4;
    const uint32_t middleStride = MiddleStride(input);
    const uint8_t* v = input.source;
    const uint8_t* mid = input.middle;
    uint8_t* out = input.output;
    for (uint32_t i = 0; i < input.vertexCount; ++i, v += input.sourceStride)
    {
        float in[4], r[3];
        // Elements move through memcpy because strides and offsets need not leave the floats
        // aligned.
        std::memcpy(in, v, 12);
        ApplyPoint(m, in, r);
        std::memcpy(out, r, 12);
        out += 12;
        if (sourceNormal)
        {
            std::memcpy(in, v + input.normalOffset, 12);
            ApplyVector(normalMatrix, in, r);
            std::memcpy(out, r, 12);
            out += 12;
        }
        else if (generateNormal)
        {
            std::memcpy(out, generatedNormal, 12);
            out += 12;
        }
        if (generateColor)
        {
            std::memcpy(out, &white, 4);
            out += 4;
        }
        if (generateUV)
        {
            std::memcpy(out, zeroUV, 8);
            out += 8;
        }
        // With a null middle or one shorter than 4 bytes this is skipped, so mid is never read in
        // that case.
        if (middleBytes > 0)
        {
            std::memcpy(out, mid, middleBytes);
            out += middleBytes;
            mid += middleStride;
        }
        if (sourceTangent)
        {
            std::memcpy(in, v + input.tangentOffset, 16);
            // Tangents use the matrix itself even when normals use the inverse transpose, because
            // they follow the surface directly. The w component is copied unchanged.
            ApplyVector(m, in, r);
            std::memcpy(out, r, 12);
            std::memcpy(out + 12, &in[3], 4);
            out += 16;
        }
        else if (generateTangent)
        {
            std::memcpy(out, generatedTangent, 16);
            out += 16;
        }
    }
    // Leaves the caller's pointer just past the last vertex written, ready for another batch to
    // append.
    input.output = out;
}

// Position, colour and UV0 are always present: 24 bytes, 36 with a normal, 40 with a tangent, 52
// with both.
uint32_t SpriteOutputVertexSize(bool wantsNormal, bool wantsTangent)
{
    return 12 + (wantsNormal ? 12 : 0) + 4 + 8 + (wantsTangent ? 16 : 0);
}

namespace
{
// No device writer has this layout (position, colour, UV0, tangent: 40 bytes): the normal-and-tangent
// writer's values, without the normal. Kept out of line, so the common layouts' calls save no registers.
[[gnu::noinline]] uint8_t* WriteSpriteVerticesWithTangentOnly(const SpriteVertex* first,
                                                              const SpriteVertex* end, uint8_t* output,
                                                              const Matrix4x4f& matrix, uint32_t color)
{
    const float* m = matrix.GetPtr();
    // The same tangent goes to each vertex: the matrix's first column, with w = -1 where the
    // general mesh loop generates +1.
    const float tangent[4] = {m[0], m[1], m[2], -1.0f};
    for (const SpriteVertex* v = first; v < end; ++v)
    {
        float r[3];
        ApplyPoint(m, &v->pos.x, r);
        std::memcpy(output, r, 12);
        std::memcpy(output + 12, &color, 4);
        std::memcpy(output + 16, &v->uv, 8);
        std::memcpy(output + 24, tangent, 16);
        output += 40;
    }
    return output;
}
} // namespace

uint8_t* WriteSpriteVertices(const SpriteVertex* first, const SpriteVertex* end, uint8_t* output,
                             const Matrix4x4f& matrix, uint32_t color, bool wantsNormal, bool wantsTangent)
{
    if (wantsTangent && !wantsNormal) [[unlikely]]
        return WriteSpriteVerticesWithTangentOnly(first, end, output, matrix, color);
    // Selects the writer: 0 for neither extra, 1 for a normal, 2 for both. The tangent-only case
    // has returned by now, so it cannot be mistaken for 0.
    const int32_t member = wantsNormal ? (wantsTangent ? 2 : 1) : 0;
    return TransformSpriteVertices(member, reinterpret_cast<const uint8_t*>(first),
                                   reinterpret_cast<const uint8_t*>(end), matrix, output, color);
}

uint16_t* WriteSpriteIndices(const uint16_t* first, const uint16_t* end, uint16_t* output,
                             uint32_t firstVertex)
{
    // Only the low 16 bits of the first vertex count: 70000 becomes 4464. Sums wrap the same way,
    // so the caller has to keep base plus index within 65535 for the result to address the
    // intended vertex.
    const uint16_t base = static_cast<uint16_t>(firstVertex);
    size_t left = static_cast<size_t>(end - first);
    // Taken before the steps below move output and consume left.
    uint16_t* const written = output + left;
#if defined(__SSE2__)
    // Eight, four, then two at a time (a quad's six are one four and one two); 16-bit lanes wrap as the
    // scalar sum does.
    const __m128i add = _mm_set1_epi16(static_cast<short>(base));
    if (left == 6) [[likely]]
    {
        // A quad's two triangles: one eight-byte and one four-byte step, without the general steps' tests.
        int32_t pair;
        // Loads exactly the last two indices; a wider load here would read past the sixth.
        std::memcpy(&pair, first + 4, 4);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(output),
                         _mm_add_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(first)), add));
        pair = _mm_cvtsi128_si32(_mm_add_epi16(_mm_cvtsi32_si128(pair), add));
        std::memcpy(output + 4, &pair, 4);
        return written;
    }
    // Fifteen indices go as 8, 4, 2 and 1. At most seven remain after this loop, so each smaller
    // step needs to run only once.
    for (; left >= 8; left -= 8, first += 8, output += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(output),
                         _mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(first)), add));
    if (left >= 4)
    {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(output),
                         _mm_add_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(first)), add));
        left -= 4;
        first += 4;
        output += 4;
    }
    if (left >= 2)
    {
        int32_t pair;
        std::memcpy(&pair, first, 4);
        pair = _mm_cvtsi128_si32(_mm_add_epi16(_mm_cvtsi32_si128(pair), add));
        std::memcpy(output, &pair, 4);
        first += 2;
        output += 2;
    }
    // The two-index step does not reduce left, but taking 2 away would not change its lowest bit,
    // so this test still finds the odd index.
    if ((left & 1) != 0)
        *output = static_cast<uint16_t>(*first + base);
#else
    for (; left > 0; --left)
        *output++ = static_cast<uint16_t>(*first++ + base);
#endif
    return written;
}
