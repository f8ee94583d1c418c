/*
 * Copies batch vertices in bulk, then rewrites position, normal and tangent in the output with
 * their transformed values. CopyAndTransformBatchVertices decides once per call which channels
 * qualify, packs that choice into a three-bit number and uses it to pick one of eight instances of
 * TransformVertices. The chosen loop reads the source and writes over the copy, so the copy must
 * run first and the two ranges must not overlap. Nothing is kept between calls.
 */
#include "engine/gfx/DynamicBatchTransform.h"

#include <algorithm>
#include <cstring>

namespace
{
// More than three components also pass: of a four-float tangent only the first three are
// rewritten, so w keeps the value the copy gave it.
bool IsFloat3(const ChannelInfo& channel)
{
    return channel.IsValid() && channel.format == kChannelFormatFloat && channel.dimension >= 3;
}

// The nine linear terms and the translation of a column-major matrix; the bottom row is left out.
// Built with point false, the translation is zero.
struct Transform3
{
    float m0, m1, m2, m4, m5, m6, m8, m9, m10, t0, t1, t2;
    Transform3(const Matrix4x4f& m, bool point)
        : m0(m[0]), m1(m[1]), m2(m[2]), m4(m[4]), m5(m[5]), m6(m[6]), m8(m[8]), m9(m[9]), m10(m[10]),
          t0(point ? m[12] : 0.0f), t1(point ? m[13] : 0.0f), t2(point ? m[14] : 0.0f)
    {
    }
};

// Reads the source vertex's three floats and writes the transformed ones over the copy. The sums run in
// the order of Matrix4x4f::MultiplyPoint3 and MultiplyVector3, so the results are the same bits.
template <bool kPoint> inline void TransformChannel(const uint8_t* in, uint8_t* out, const Transform3& m)
{
    // memcpy keeps these reads valid when a channel's byte offset is not aligned for a float.
    float x, y, z;
    std::memcpy(&x, in, sizeof(float));
    std::memcpy(&y, in + 4, sizeof(float));
    std::memcpy(&z, in + 8, sizeof(float));
    float r0 = m.m0 * x + m.m4 * y + m.m8 * z;
    float r1 = m.m1 * x + m.m5 * y + m.m9 * z;
    float r2 = m.m2 * x + m.m6 * y + m.m10 * z;
    if (kPoint)
    {
        r0 += m.t0;
        r1 += m.t1;
        r2 += m.t2;
    }
    std::memcpy(out, &r0, sizeof(float));
    std::memcpy(out + 4, &r1, sizeof(float));
    std::memcpy(out + 8, &r2, sizeof(float));
}
typedef void (*TransformLoop)(const uint8_t* in, uint32_t inStride, uint8_t* out, uint32_t outStride, uint32_t count,
                              uint32_t positionOffset, uint32_t normalOffset, uint32_t tangentOffset,
                              const Transform3& point, const Transform3& normal, const Transform3& tangent);

// One loop per set of channels to transform, so the per-vertex body has no tests.
template <bool kPosition, bool kNormal, bool kTangent>
void TransformVertices(const uint8_t* in, uint32_t inStride, uint8_t* out, uint32_t outStride, uint32_t count,
                       uint32_t positionOffset, uint32_t normalOffset, uint32_t tangentOffset, const Transform3& point,
                       const Transform3& normal, const Transform3& tangent)
{
    // Local copies: a write through the byte pointer out could alias the referenced matrices,
    // which would force them to be reloaded for every vertex.
    const Transform3 p = point, n = normal, t = tangent;
    for (uint32_t v = 0; v < count; ++v, in += inStride, out += outStride)
    {
        if (kPosition)
            TransformChannel<true>(in + positionOffset, out + positionOffset, p);
        if (kNormal)
            TransformChannel<false>(in + normalOffset, out + normalOffset, n);
        if (kTangent)
            TransformChannel<false>(in + tangentOffset, out + tangentOffset, t);
    }
}
} // namespace

void CopyAndTransformBatchVertices(uint8_t* out, uint32_t outStride, const uint8_t* in, uint32_t inStride,
                                   uint32_t count, const VertexChannelsLayout& layout, const Matrix4x4f& matrix,
                                   const Matrix4x4f& normalMatrix)
{
    // Equal strides allow one block copy. Otherwise vertices go one by one, and when outStride is
    // the larger, the bytes past inStride keep what out held before.
    if (outStride == inStride)
        std::memcpy(out, in, static_cast<size_t>(count) * inStride);
    else
    {
        const uint32_t copyBytes = std::min(outStride, inStride);
        for (uint32_t v = 0; v < count; ++v)
            std::memcpy(out + static_cast<size_t>(v) * outStride, in + static_cast<size_t>(v) * inStride, copyBytes);
    }
    const ChannelInfo& position = layout.channels[kShaderChannelVertex];
    const ChannelInfo& normal = layout.channels[kShaderChannelNormal];
    const ChannelInfo& tangent = layout.channels[kShaderChannelTangent];
    // A channel that does not fit in the part of the vertex that was copied is left alone.
    const uint32_t copied = std::min(outStride, inStride);
    // 12 bytes are three floats. With 32 bytes copied, a normal at offset 20 fits (20 + 12 = 32)
    // and one at 24 does not.
    const bool transformPosition = IsFloat3(position) && position.offset + 12u <= copied;
    const bool transformNormal = IsFloat3(normal) && normal.offset + 12u <= copied;
    const bool transformTangent = IsFloat3(tangent) && tangent.offset + 12u <= copied;
    const Transform3 point(matrix, true);
    const Transform3 direction(matrix, false);
    const Transform3 normalDirection(normalMatrix, false);
    // Bit 0 is position, bit 1 normal, bit 2 tangent, and the table must keep that order: position
    // with tangent gives 1 | 4 = 5, the entry (true, false, true).
    const int variant = (transformPosition ? 1 : 0) | (transformNormal ? 2 : 0) | (transformTangent ? 4 : 0);
    const TransformLoop loops[8] = {
        TransformVertices<false, false, false>, TransformVertices<true, false, false>,
        TransformVertices<false, true, false>,  TransformVertices<true, true, false>,
        TransformVertices<false, false, true>,  TransformVertices<true, false, true>,
        TransformVertices<false, true, true>,   TransformVertices<true, true, true>,
    };
    // The offsets of channels outside the variant are passed too, but the chosen loop does not
    // read them.
    loops[variant](in, inStride, out, outStride, count, position.offset, normal.offset, tangent.offset, point,
                   normalDirection, direction);
}
