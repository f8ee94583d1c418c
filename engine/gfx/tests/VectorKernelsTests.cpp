// The vector kernels against a reference computed in double from the same float inputs, with every array
// placed right before a page that may not be touched, so a read or write past an array's end faults.
//
// Tolerance: 1e-6 relative to the magnitude of each result, the sum of the absolute values of the terms the
// kernel adds (|M| |x| for a transform, |A| |B| for a product, the blend of |bones| for a skin matrix).
// That is the scale at which float rounding works: adding n rounded products in any order stays within
// about n x 2^-24 of it (about 2.4e-7 for four terms, twice that for a product of products or a blended
// matrix applied to a vertex), while a result that nearly cancels carries no more relative precision than
// its terms had. The worst error seen is recorded with each test ("worst_relative_error").
#include "engine/gfx/VectorKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace
{
// `bytes` of memory that end exactly where a protected page starts.
class GuardedBytes
{
public:
    // Rounds the request up to whole pages and adds one page as the guard. The data is pushed
    // against the guard instead of starting at the mapping's base, so the first byte past the end
    // faults.
    explicit GuardedBytes(size_t bytes) : m_Bytes(bytes)
    {
        const size_t page = (size_t)sysconf(_SC_PAGESIZE);
        // With 4096-byte pages, 100 bytes give 1 + 1 = 2 pages, and the data starts at 8192 - 4096
        // - 100 = 3996. A request of exactly 4096 bytes also takes 2 pages and starts at offset 0.
        const size_t pages = (bytes + page - 1) / page + 1;
        m_Size = pages * page;
        m_Base = static_cast<uint8_t*>(
            mmap(nullptr, m_Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(m_Base + m_Size - page, page, PROT_NONE);
        // The start is only as aligned as the byte count allows, since the end is what sits on a
        // page boundary. Float data therefore needs a count that is a multiple of 4.
        m_Data = m_Base + m_Size - page - bytes;
        std::memset(m_Data, 0, bytes);
    }
    // Unmaps the guard page together with the data, as both belong to one mapping.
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

// A linear congruential generator with wrapping 32-bit arithmetic, so a fixed seed gives the same
// inputs on each run. Results lie in [-1, 1).
float Value(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    // The top 24 bits are used because a float holds a 24-bit integer exactly. Seed 7 steps to
    // 1025555898, whose top bits are 4006077; divided by 2^24 that is about 0.2388, which maps to
    // about -0.522.
    return ((float)(state >> 8) / (float)(1u << 24)) * 2.0f - 1.0f;
}

// Fills all 16 elements, the bottom row included, so the matrix is not affine in general. It moves
// the caller's state on by 16 steps, so reordering calls changes the inputs that follow.
Matrix4x4f RandomMatrix(uint32_t& state)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = Value(state);
    return m;
}

constexpr double kRelativeTolerance = 1e-6;

// A matrix in double, with the magnitudes of what each element sums (|m| for a matrix given as floats).
struct ExactMatrix
{
    // Stored by columns: row r of column c is at r + 4 * c, which puts the translation at 12 to
    // 14.
    double value[16];
    double magnitude[16];
};

// Widening a float to double loses nothing, so the reference starts from exactly the values that
// the kernel reads.
ExactMatrix Exact(const Matrix4x4f& m)
{
    ExactMatrix e;
    for (int i = 0; i < 16; ++i)
    {
        e.value[i] = m[i];
        e.magnitude[i] = std::fabs((double)m[i]);
    }
    return e;
}

// Multiplies the values and, beside them, the magnitudes. Because the result carries its own
// magnitudes, products can be chained and the tolerance still covers the terms of the inner
// product.
ExactMatrix Product(const ExactMatrix& a, const ExactMatrix& b)
{
    ExactMatrix e;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
        {
            // If the terms are 3 and -3, the value is 0 and the magnitude 6, so an error of up to
            // 6e-6 is accepted where a tolerance relative to the value would accept none.
            double v = 0.0, m = 0.0;
            for (int k = 0; k < 4; ++k)
            {
                v += a.value[r + 4 * k] * b.value[k + 4 * c];
                m += a.magnitude[r + 4 * k] * b.magnitude[k + 4 * c];
            }
            e.value[r + 4 * c] = v;
            e.magnitude[r + 4 * c] = m;
        }
    return e;
}

// Rows 0 to 2 of m x (in, w), with their magnitudes.
void Transform(const ExactMatrix& m, const float* in, double w, double* value, double* magnitude)
{
    for (int r = 0; r < 3; ++r)
    {
        // The fourth column enters only through w: 1 for positions, which are translated, and 0
        // for normals and tangents, which are not.
        value[r] = m.value[12 + r] * w;
        magnitude[r] = m.magnitude[12 + r] * std::fabs(w);
        for (int c = 0; c < 3; ++c)
        {
            value[r] += m.value[r + 4 * c] * (double)in[c];
            magnitude[r] += m.magnitude[r + 4 * c] * std::fabs((double)in[c]);
        }
    }
}

// Each test's worst error over the magnitude, recorded when the test ends.
class WorstError
{
public:
    // RecordProperty attaches to the test that is running, so the object has to be a local of the
    // test body and end with it.
    ~WorstError()
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%.3g", m_Worst);
        ::testing::Test::RecordProperty("worst_relative_error", text);
    }
    void Expect(const float* actual, const double* value, const double* magnitude, int count, const char* what,
                size_t index)
    {
        for (int i = 0; i < count; ++i)
        {
            const double error = std::fabs((double)actual[i] - value[i]);
            // A zero magnitude means that all terms were zero; it is left out of the ratio to
            // avoid dividing by zero.
            if (magnitude[i] > 0.0)
                m_Worst = std::max(m_Worst, error / magnitude[i]);
            // The comparison includes equality, so with a magnitude of zero the limit is zero and
            // the kernel's result must be exactly zero to pass.
            EXPECT_LE(error, kRelativeTolerance * magnitude[i])
                << what << " " << index << ", component " << i << ": " << actual[i] << " against " << value[i]
                << " (magnitude " << magnitude[i] << ")";
        }
    }
    void ExpectMatrix(const Matrix4x4f& actual, const ExactMatrix& expected, const char* what, size_t index)
    {
        Expect(actual.GetPtr(), expected.value, expected.magnitude, 16, what, index);
    }
    // Checks three components only. Where a tangent has a fourth, the caller compares it
    // separately, because it is copied and not transformed.
    void ExpectTransform(const float* actual, const ExactMatrix& m, const float* in, double w, const char* what,
                         size_t index)
    {
        double value[3], magnitude[3];
        Transform(m, in, w, value, magnitude);
        Expect(actual, value, magnitude, 3, what, index);
    }

private:
    double m_Worst = 0.0;
};

TEST(VectorKernels, MatrixProductsAndTranspose)
{
    WorstError check;
    uint32_t state = 7;
    const int count = 64;
    // The count of 64 matrices of 64 bytes makes each buffer 4096 bytes, with the guard directly
    // behind the last matrix.
    GuardedBytes a(sizeof(Matrix4x4f) * count), b(sizeof(Matrix4x4f) * count), out(sizeof(Matrix4x4f) * count);
    for (int i = 0; i < count; ++i)
    {
        a.As<Matrix4x4f>()[i] = RandomMatrix(state);
        b.As<Matrix4x4f>()[i] = RandomMatrix(state);
    }
    MultiplyMatrixArrays4x4(a.As<Matrix4x4f>(), b.As<Matrix4x4f>(), out.As<Matrix4x4f>(), count);
    for (int i = 0; i < count; ++i)
        check.ExpectMatrix(out.As<Matrix4x4f>()[i],
                           Product(Exact(a.As<Matrix4x4f>()[i]), Exact(b.As<Matrix4x4f>()[i])), "product",
                           (size_t)i);
    // The output may be an input.
    const Matrix4x4f in0 = a.As<Matrix4x4f>()[0];
    // Keeps the result of the call with separate buffers. The in-place call must match it bit for
    // bit, which fails if the kernel writes an element before it has finished reading its input.
    const Matrix4x4f separate = out.As<Matrix4x4f>()[0];
    MultiplyMatrixArrays4x4(a.As<Matrix4x4f>(), b.As<Matrix4x4f>(), a.As<Matrix4x4f>(), 1);
    EXPECT_EQ(std::memcmp(a.As<Matrix4x4f>()[0].GetPtr(), separate.GetPtr(), 64), 0);
    // The first matrix is put back because this array is the right-hand factor of the skin
    // matrices below.
    a.As<Matrix4x4f>()[0] = in0;

    // Skin matrices, written over the bones they read.
    const Matrix4x4f root = RandomMatrix(state);
    // The kernel overwrites b, so the reference needs a copy of the bones taken before the call.
    const std::vector<Matrix4x4f> bones(b.As<Matrix4x4f>(), b.As<Matrix4x4f>() + count);
    // The expected order is root x bone x a[i]. Matrix products do not commute, so swapped factors
    // would show up as errors here.
    MultiplySkinMatrices4x4(&root, b.As<Matrix4x4f>(), a.As<Matrix4x4f>(), b.As<Matrix4x4f>(), count);
    for (int i = 0; i < count; ++i)
        check.ExpectMatrix(b.As<Matrix4x4f>()[i],
                           Product(Product(Exact(root), Exact(bones[(size_t)i])), Exact(a.As<Matrix4x4f>()[i])),
                           "skin matrix", (size_t)i);

    Matrix4x4f t;
    TransposeMatrix4x4(&root, &t);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(t.Get(r, c), root.Get(c, r));
    // Transposing in place must give root back exactly, since elements are only moved and no
    // arithmetic is involved.
    TransposeMatrix4x4(&t, &t);
    EXPECT_EQ(std::memcmp(t.GetPtr(), root.GetPtr(), 64), 0);
}

TEST(VectorKernels, TransformVerticesEveryGroupAndExtraSize)
{
    WorstError check;
    uint32_t state = 11;
    // A matrix with a translation and a scale larger than its rotation part, vertices up to 100 units out.
    Matrix4x4f m = RandomMatrix(state);
    for (int i = 12; i < 15; ++i)
        m[i] *= 50.0f;
    const ExactMatrix exact = Exact(m);
    // Group 0 writes the position, group 1 adds the normal and group 2 adds the tangent as well;
    // the extra bytes are carried along in each of them.
    for (int group = 0; group < 3; ++group)
        for (int extra = 0; extra <= 20; extra += 4)
            for (size_t count : {size_t(1), size_t(2), size_t(97)})
            {
                SCOPED_TRACE("group " + std::to_string(group) + ", " + std::to_string(extra) + " extra bytes, " +
                             std::to_string(count) + " vertices");
                // A source vertex holds 12 bytes of position, 12 of normal, the extra bytes and 16
                // of tangent, whatever the group writes. With 8 extra bytes the stride is 48.
                const size_t stride = 24 + (size_t)extra + 16;
                GuardedBytes source(stride * count);
                // Without extra bytes a vertex is ten floats, so the factor 100 falls on the three
                // position floats. With extra bytes the pattern drifts, and normals, tangents and
                // copied bytes get large values too.
                for (size_t i = 0; i < source.Bytes() / 4; ++i)
                    source.As<float>()[i] = Value(state) * (i % 10 < 3 ? 100.0f : 1.0f);
                const size_t outSize = TransformedVertexSize(group, extra);
                GuardedBytes destination(outSize * count);
                // Points at the first vertex's tangent, behind the extra bytes; later ones follow
                // at the same stride. Groups without a tangent pass null.
                const uint8_t* tangent = source.Data() + 24 + extra;
                TransformVertices(group, extra, source.Data(), source.Data() + stride * count,
                                  source.Data() + 24, m, destination.Data(), stride,
                                  group == 2 ? tangent : nullptr);
                for (size_t v = 0; v < count; ++v)
                {
                    const uint8_t* in = source.Data() + v * stride;
                    const uint8_t* out = destination.Data() + v * outSize;
                    check.ExpectTransform(reinterpret_cast<const float*>(out), exact,
                                          reinterpret_cast<const float*>(in), 1.0, "position of vertex", v);
                    // Tracks where the extra bytes begin in the output: at 12 after a position, at
                    // 24 when a normal comes between. In group 2 with 8 extra bytes the tangent
                    // then starts at 32.
                    size_t at = 12;
                    if (group >= 1)
                    {
                        check.ExpectTransform(reinterpret_cast<const float*>(out + 12), exact,
                                              reinterpret_cast<const float*>(in + 12), 0.0, "normal of vertex", v);
                        at = 24;
                    }
                    // The extra bytes must arrive unchanged, so they are compared as bytes and not
                    // within the tolerance.
                    EXPECT_EQ(std::memcmp(out + at, in + 24, (size_t)extra), 0) << "extra bytes of vertex " << v;
                    if (group == 2)
                    {
                        const float* t = reinterpret_cast<const float*>(in + 24 + extra);
                        check.ExpectTransform(reinterpret_cast<const float*>(out + at + extra), exact, t, 0.0,
                                              "tangent of vertex", v);
                        // The tangent's fourth component is passed through, so it has to be equal
                        // and not merely close.
                        EXPECT_EQ(reinterpret_cast<const float*>(out + at + extra)[3], t[3]);
                    }
                }
            }
}

TEST(VectorKernels, SpriteVertices)
{
    WorstError check;
    uint32_t state = 17;
    // A quad (the sprite's own straight-line path) and a longer run.
    for (const size_t count : {size_t(4), size_t(9)})
    {
        // A source vertex is 20 bytes: three position floats, then 8 bytes that the kernel copies
        // without change.
        GuardedBytes source(20 * count);
        for (size_t i = 0; i < 5 * count; ++i)
            source.As<float>()[i] = Value(state) * 10.0f;
        for (bool identity : {true, false})
        {
            const Matrix4x4f m = identity ? Matrix4x4f(Matrix4x4f::identity) : RandomMatrix(state);
            const ExactMatrix exact = Exact(m);
            // The identity's normal and tangent, or the matrix's third column negated and its first column.
            const float normal[3] = {-m[8], -m[9], -m[10]};
            const float tangent[4] = {m[0], m[1], m[2], -1.0f};
            if (identity)
            {
                // Ties the expected values to the identity case: the normal's third component is
                // -1 and the tangent's first is 1.
                EXPECT_EQ(normal[2], -1.0f);
                EXPECT_EQ(tangent[0], 1.0f);
            }
            for (int member = 0; member < 3; ++member)
            {
                // Layout 0 is position, colour and the 8 copied bytes: 12 + 4 + 8 = 24. Layout 1
                // puts a 12-byte normal after the position, which makes 36, and layout 2 appends a
                // 16-byte tangent, which makes 52.
                const size_t size = member == 0 ? 24 : member == 1 ? 36 : 52;
                GuardedBytes destination(size * count);
                TransformSpriteVertices(member, source.Data(), source.Data() + 20 * count, m,
                                        destination.Data(), 0xAABBCCDDu);
                for (size_t v = 0; v < count; ++v)
                {
                    const uint8_t* in = source.Data() + 20 * v;
                    const uint8_t* out = destination.Data() + size * v;
                    check.ExpectTransform(reinterpret_cast<const float*>(out), exact,
                                          reinterpret_cast<const float*>(in), 1.0,
                                          "sprite position of vertex", v);
                    // Every layout sums in the plain transform's order, so its positions have the same bits.
                    float p[3], sum[3];
                    std::memcpy(p, in, 12);
                    // Float addition depends on its order, so this left-to-right sum with the
                    // translation last is part of the expected result. A kernel that adds in
                    // another order can pass the tolerance check and still fail here.
                    for (int r = 0; r < 3; ++r)
                        sum[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
                    EXPECT_EQ(std::memcmp(out, sum, 12), 0)
                        << "sprite position bits of vertex " << v << ", layout " << member;
                    size_t at = 12;
                    if (member >= 1)
                    {
                        // The normal is compared as bytes, so signed zeros count: negating the
                        // identity's zero elements gives -0, and the kernel must write the same.
                        EXPECT_EQ(std::memcmp(out + 12, normal, 12), 0) << "sprite normal of vertex " << v;
                        at = 24;
                    }
                    uint32_t color;
                    std::memcpy(&color, out + at, 4);
                    EXPECT_EQ(color, 0xAABBCCDDu);
                    EXPECT_EQ(std::memcmp(out + at + 4, in + 12, 8), 0);
                    if (member == 2)
                    {
                        // The tangent follows the colour (4 bytes) and the copied bytes (8), so it
                        // starts at 24 + 12 = 36 in this layout.
                        EXPECT_EQ(std::memcmp(out + at + 12, tangent, 16), 0)
                            << "sprite tangent of vertex " << v;
                    }
                }
            }
        }
    }
}

TEST(VectorKernels, SkinVerticesEveryBoneCountAndChannelSet)
{
    WorstError check;
    uint32_t state = 23;
    std::vector<Matrix4x4f> bones(6);
    for (Matrix4x4f& b : bones)
    {
        b = RandomMatrix(state);
        for (int i = 12; i < 15; ++i)
            b[i] *= 20.0f;
    }
    GuardedBytes bonesArray(sizeof(Matrix4x4f) * bones.size());
    // The kernel reads the guarded copy while the reference reads the vector, so a bone index past
    // the sixth matrix would fault.
    std::memcpy(bonesArray.Data(), bones.data(), bonesArray.Bytes());
    for (int n : {1, 2, 4})
        for (int channels = 0; channels < 3; ++channels)
            for (size_t count : {size_t(1), size_t(41)})
            {
                SCOPED_TRACE(std::to_string(n) + " bones, channels " + std::to_string(channels) + ", " +
                             std::to_string(count) + " vertices");
                // Channel set 0 is the position, 1 adds the normal and 2 adds a tangent of four
                // floats: 12, 24 and 40 bytes.
                const size_t stride = channels == 0 ? 12 : channels == 1 ? 24 : 40;
                // One bone needs only a 4-byte index. For more, a record holds n weights followed
                // by n indices, so two bones take 16 bytes and four take 32.
                const size_t recordSize = n == 1 ? 4 : n == 2 ? 16 : 32;
                GuardedBytes source(stride * count), destination(stride * count), records(recordSize * count);
                for (size_t i = 0; i < source.Bytes() / 4; ++i)
                    source.As<float>()[i] = Value(state) * (i % 10 < 3 ? 100.0f : 1.0f);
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
                        // A zero weight is still added; weights need not sum to one.
                        const float weight = k == 1 && v == 0 ? 0.0f : 0.25f + 0.1f * (float)k + 0.01f * (float)v;
                        // Up to four consecutive bones out of six, so a vertex never names the
                        // same bone twice. For vertex 5 and k = 3 the index is 8 % 6 = 2 and the
                        // weight 0.25 + 0.3 + 0.05 = 0.6.
                        const uint32_t index = (uint32_t)((v + (size_t)k) % bones.size());
                        std::memcpy(r + 4 * k, &weight, 4);
                        std::memcpy(r + 4 * n + 4 * k, &index, 4);
                    }
                }
                SkinVertices(n, channels, bonesArray.As<Matrix4x4f>(), source.Data(), source.Data() + stride * count,
                             records.Data(), destination.Data());
                for (size_t v = 0; v < count; ++v)
                {
                    const uint8_t* r = records.Data() + v * recordSize;
                    // The sums below accumulate into this matrix, so it has to start at zero.
                    ExactMatrix skin = {};
                    for (int k = 0; k < n; ++k)
                    {
                        // A single-bone record stores no weight, so the bone counts in full.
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
                        {
                            // The reference blends the matrices first and transforms the vertex
                            // once. In exact arithmetic this equals blending the transformed
                            // vertices, and it yields the magnitudes that the tolerance needs.
                            skin.value[e] += (double)weight * (double)bones[index][e];
                            skin.magnitude[e] += std::fabs((double)weight * (double)bones[index][e]);
                        }
                    }
                    const float* in = reinterpret_cast<const float*>(source.Data() + v * stride);
                    const float* out = reinterpret_cast<const float*>(destination.Data() + v * stride);
                    check.ExpectTransform(out, skin, in, 1.0, "skinned position of vertex", v);
                    if (channels >= 1)
                        check.ExpectTransform(out + 3, skin, in + 3, 0.0, "skinned normal of vertex", v);
                    if (channels == 2)
                    {
                        check.ExpectTransform(out + 6, skin, in + 6, 0.0, "skinned tangent of vertex", v);
                        // As with the plain transform, the tangent's fourth float is copied and
                        // must match exactly.
                        EXPECT_EQ(out[9], in[9]);
                    }
                }
            }
}

// Two bones with weights (0.25, 0): the vertex is the first bone's transform scaled by a quarter, in all four
// rows (the translation included).
TEST(VectorKernels, SkinWeightsAreUsedAsStored)
{
    Matrix4x4f bone(Matrix4x4f::identity);
    // Get takes row then column, so this sets the x translation, which is element 12 in storage.
    bone.Get(0, 3) = 8.0f;
    bone.Get(1, 1) = 2.0f;
    GuardedBytes bonesArray(sizeof(Matrix4x4f) * 2), source(12), destination(12), record(16);
    bonesArray.As<Matrix4x4f>()[0] = bone;
    bonesArray.As<Matrix4x4f>()[1] = Matrix4x4f(Matrix4x4f::identity);
    const float position[3] = {4.0f, 4.0f, 4.0f};
    std::memcpy(source.Data(), position, 12);
    const float weights[2] = {0.25f, 0.0f};
    const uint32_t indices[2] = {0, 1};
    std::memcpy(record.Data(), weights, 8);
    std::memcpy(record.Data() + 8, indices, 8);
    SkinVertices(2, 0, bonesArray.As<Matrix4x4f>(), source.Data(), source.Data() + 12, record.Data(),
                 destination.Data());
    // x is 0.25 x (4 + 8) = 3, y is 0.25 x (2 x 4) = 2 and z is 0.25 x 4 = 1. Weights scaled up to
    // sum to one would give 12, 8 and 4. These values are exact in binary, so the bytes can be
    // compared.
    const float expected[3] = {3.0f, 2.0f, 1.0f};
    EXPECT_EQ(std::memcmp(destination.Data(), expected, 12), 0);
}
} // namespace
