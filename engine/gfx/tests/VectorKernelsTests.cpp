// The vector kernels against a plain reference (Matrix4x4f's own point and direction products), with every
// array placed right before a page that may not be touched, so a read or write past an array's end faults.
#include "engine/gfx/VectorKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace
{
// `bytes` of memory that end exactly where a protected page starts.
class GuardedBytes
{
public:
    explicit GuardedBytes(size_t bytes) : m_Bytes(bytes)
    {
        const size_t page = (size_t)sysconf(_SC_PAGESIZE);
        const size_t pages = (bytes + page - 1) / page + 1;
        m_Size = pages * page;
        m_Base = static_cast<uint8_t*>(
            mmap(nullptr, m_Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(m_Base + m_Size - page, page, PROT_NONE);
        m_Data = m_Base + m_Size - page - bytes;
        std::memset(m_Data, 0, bytes);
    }
    ~GuardedBytes() { munmap(m_Base, m_Size); }
    uint8_t* Data() { return m_Data; }
    template <class T> T* As() { return reinterpret_cast<T*>(m_Data); }
    size_t Bytes() const { return m_Bytes; }

private:
    uint8_t* m_Base = nullptr;
    uint8_t* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Bytes;
};

float Value(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return ((float)(state >> 8) / (float)(1u << 24)) * 2.0f - 1.0f;
}

Matrix4x4f RandomMatrix(uint32_t& state)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = Value(state);
    return m;
}

void ExpectNear(const float* actual, const float* expected, int count, const char* what, size_t vertex)
{
    for (int i = 0; i < count; ++i)
    {
        const float tolerance = 1e-6f * std::max(1.0f, std::fabs(expected[i])) * 4.0f;
        ASSERT_NEAR(actual[i], expected[i], tolerance)
            << what << " of vertex " << vertex << ", component " << i;
    }
}

void Reference(const Matrix4x4f& m, const float* in, float w, float* out)
{
    const Vector3f v(in[0], in[1], in[2]);
    const Vector3f r = w != 0.0f ? m.MultiplyPoint3(v) : m.MultiplyVector3(v);
    out[0] = r.x;
    out[1] = r.y;
    out[2] = r.z;
}

TEST(VectorKernels, MatrixProductsAndTranspose)
{
    uint32_t state = 7;
    GuardedBytes a(sizeof(Matrix4x4f) * 5), b(sizeof(Matrix4x4f) * 5), out(sizeof(Matrix4x4f) * 5);
    for (int i = 0; i < 5; ++i)
    {
        a.As<Matrix4x4f>()[i] = RandomMatrix(state);
        b.As<Matrix4x4f>()[i] = RandomMatrix(state);
    }
    MultiplyMatrixArrays4x4(a.As<Matrix4x4f>(), b.As<Matrix4x4f>(), out.As<Matrix4x4f>(), 5);
    for (int i = 0; i < 5; ++i)
    {
        const Matrix4x4f expected = a.As<Matrix4x4f>()[i] * b.As<Matrix4x4f>()[i];
        ExpectNear(out.As<Matrix4x4f>()[i].GetPtr(), expected.GetPtr(), 16, "product", (size_t)i);
    }
    // The output may be an input.
    Matrix4x4f in0 = a.As<Matrix4x4f>()[0];
    MultiplyMatrixArrays4x4(a.As<Matrix4x4f>(), b.As<Matrix4x4f>(), a.As<Matrix4x4f>(), 1);
    const Matrix4x4f separate = in0 * b.As<Matrix4x4f>()[0];
    ExpectNear(a.As<Matrix4x4f>()[0].GetPtr(), separate.GetPtr(), 16, "aliased product", 0);

    Matrix4x4f root = RandomMatrix(state);
    std::vector<Matrix4x4f> bones(b.As<Matrix4x4f>(), b.As<Matrix4x4f>() + 5);
    MultiplySkinMatrices4x4(&root, b.As<Matrix4x4f>(), out.As<Matrix4x4f>(), b.As<Matrix4x4f>(), 5);
    for (int i = 0; i < 5; ++i)
    {
        const Matrix4x4f expected = (root * bones[i]) * out.As<Matrix4x4f>()[i];
        ExpectNear(b.As<Matrix4x4f>()[i].GetPtr(), expected.GetPtr(), 16, "skin matrix", (size_t)i);
    }

    Matrix4x4f t;
    TransposeMatrix4x4(&root, &t);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(t.Get(r, c), root.Get(c, r));
    TransposeMatrix4x4(&t, &t);
    EXPECT_EQ(std::memcmp(t.GetPtr(), root.GetPtr(), 64), 0);
}

TEST(VectorKernels, TransformVerticesEveryGroupAndExtraSize)
{
    uint32_t state = 11;
    const Matrix4x4f m = RandomMatrix(state);
    for (int group = 0; group < 3; ++group)
        for (int extra = 0; extra <= 20; extra += 4)
            for (size_t count : {size_t(1), size_t(7)})
            {
                const size_t stride = 24 + (size_t)extra + 16;
                GuardedBytes source(stride * count);
                for (size_t i = 0; i < source.Bytes() / 4; ++i)
                    source.As<float>()[i] = Value(state);
                const size_t outSize = TransformedVertexSize(group, extra);
                GuardedBytes destination(outSize * count);
                const uint8_t* tangent = source.Data() + 24 + extra;
                TransformVertices(group, extra, source.Data(), source.Data() + stride * count,
                                  source.Data() + 24, m, destination.Data(), stride,
                                  group == 2 ? tangent : nullptr);
                for (size_t v = 0; v < count; ++v)
                {
                    const uint8_t* in = source.Data() + v * stride;
                    const uint8_t* out = destination.Data() + v * outSize;
                    float expected[4];
                    Reference(m, reinterpret_cast<const float*>(in), 1.0f, expected);
                    ExpectNear(reinterpret_cast<const float*>(out), expected, 3, "position", v);
                    size_t at = 12;
                    if (group >= 1)
                    {
                        Reference(m, reinterpret_cast<const float*>(in + 12), 0.0f, expected);
                        ExpectNear(reinterpret_cast<const float*>(out + 12), expected, 3, "normal", v);
                        at = 24;
                    }
                    EXPECT_EQ(std::memcmp(out + at, in + 24, (size_t)extra), 0)
                        << "extra bytes of vertex " << v;
                    if (group == 2)
                    {
                        const float* t = reinterpret_cast<const float*>(in + 24 + extra);
                        Reference(m, t, 0.0f, expected);
                        ExpectNear(reinterpret_cast<const float*>(out + at + extra), expected, 3, "tangent",
                                   v);
                        EXPECT_EQ(reinterpret_cast<const float*>(out + at + extra)[3], t[3]);
                    }
                }
            }
}

TEST(VectorKernels, SpriteVertices)
{
    GuardedBytes source(20 * 3);
    for (int i = 0; i < 15; ++i)
        source.As<float>()[i] = (float)i;
    for (int member = 0; member < 3; ++member)
    {
        const size_t size = member == 0 ? 24 : member == 1 ? 36 : 52;
        GuardedBytes destination(size * 3);
        TransformSpriteVertices(member, source.Data(), source.Data() + 60, Matrix4x4f(Matrix4x4f::identity),
                                destination.Data(), 0xAABBCCDDu);
        for (int v = 0; v < 3; ++v)
        {
            const uint8_t* out = destination.Data() + size * (size_t)v;
            EXPECT_EQ(std::memcmp(out, source.Data() + 20 * v, 12), 0);
            size_t at = 12;
            if (member >= 1)
            {
                const float normal[3] = {-0.0f, -0.0f, -1.0f};
                ExpectNear(reinterpret_cast<const float*>(out + 12), normal, 3, "sprite normal", (size_t)v);
                at = 24;
            }
            uint32_t color;
            std::memcpy(&color, out + at, 4);
            EXPECT_EQ(color, 0xAABBCCDDu);
            EXPECT_EQ(std::memcmp(out + at + 4, source.Data() + 20 * v + 12, 8), 0);
            if (member == 2)
            {
                const float tangent[4] = {1.0f, 0.0f, 0.0f, -1.0f};
                ExpectNear(reinterpret_cast<const float*>(out + at + 12), tangent, 4, "sprite tangent",
                           (size_t)v);
            }
        }
    }
}

TEST(VectorKernels, SkinVerticesEveryBoneCountAndChannelSet)
{
    uint32_t state = 23;
    std::vector<Matrix4x4f> bones(6);
    for (Matrix4x4f& b : bones)
        b = RandomMatrix(state);
    GuardedBytes bonesArray(sizeof(Matrix4x4f) * bones.size());
    std::memcpy(bonesArray.Data(), bones.data(), bonesArray.Bytes());
    for (int n : {1, 2, 4})
        for (int channels = 0; channels < 3; ++channels)
        {
            const size_t stride = channels == 0 ? 12 : channels == 1 ? 24 : 40;
            const size_t count = 5;
            const size_t recordSize = n == 1 ? 4 : n == 2 ? 16 : 32;
            GuardedBytes source(stride * count), destination(stride * count), records(recordSize * count);
            for (size_t i = 0; i < source.Bytes() / 4; ++i)
                source.As<float>()[i] = Value(state);
            for (size_t v = 0; v < count; ++v)
            {
                uint8_t* r = records.Data() + v * recordSize;
                if (n == 1)
                {
                    const uint32_t index = (uint32_t)(v % bones.size());
                    std::memcpy(r, &index, 4);
                    continue;
                }
                for (int k = 0; k < n; ++k)
                {
                    const float weight = k == 1 && v == 0 ? 0.0f : 0.25f + 0.1f * (float)k;
                    const uint32_t index = (uint32_t)((v + (size_t)k) % bones.size());
                    std::memcpy(r + 4 * k, &weight, 4);
                    std::memcpy(r + 4 * n + 4 * k, &index, 4);
                }
            }
            SkinVertices(n, channels, bonesArray.As<Matrix4x4f>(), source.Data(),
                         source.Data() + stride * count, records.Data(), destination.Data());
            for (size_t v = 0; v < count; ++v)
            {
                const uint8_t* r = records.Data() + v * recordSize;
                Matrix4x4f skin;
                skin.SetZero();
                for (int k = 0; k < n; ++k)
                {
                    float weight = 1.0f;
                    uint32_t index;
                    if (n == 1)
                        std::memcpy(&index, r, 4);
                    else
                    {
                        std::memcpy(&weight, r + 4 * k, 4);
                        std::memcpy(&index, r + 4 * n + 4 * k, 4);
                    }
                    for (int e = 0; e < 16; ++e)
                        skin[e] += weight * bones[index][e];
                }
                const float* in = reinterpret_cast<const float*>(source.Data() + v * stride);
                const float* out = reinterpret_cast<const float*>(destination.Data() + v * stride);
                float expected[3];
                Reference(skin, in, 1.0f, expected);
                ExpectNear(out, expected, 3, "skinned position", v);
                if (channels >= 1)
                {
                    Reference(skin, in + 3, 0.0f, expected);
                    ExpectNear(out + 3, expected, 3, "skinned normal", v);
                }
                if (channels == 2)
                {
                    Reference(skin, in + 6, 0.0f, expected);
                    ExpectNear(out + 6, expected, 3, "skinned tangent", v);
                    EXPECT_EQ(out[9], in[9]);
                }
            }
        }
}
} // namespace
