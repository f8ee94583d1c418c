// Goal: each kernel at or ahead of the same work written with glm (SSE intrinsics on).
#define GLM_FORCE_INTRINSICS
#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/gfx/VectorKernels.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
// Times a 4x4 matrix product, a position-and-normal transform and four-bone skinning, each beside
// a glm version of the same work. Input() builds one static set of repeatable pseudo-random data,
// and both sides of a pair read it. The vertex benchmarks write to their own output buffers and
// the matrix pair works on copies, so the shared input never changes between runs. Passing results
// to DoNotOptimize keeps the compiler from dropping the work.
constexpr int kVertices = 10000;

// A vertex is six floats (position, then normal), 24 bytes. An influence is 32 bytes: four float
// weights, then four 32-bit bone indices.
struct SkinInput
{
    std::vector<float> vertices = std::vector<float>(kVertices * 6);
    std::vector<uint8_t> influences = std::vector<uint8_t>(kVertices * 32);
    std::vector<Matrix4x4f> bones = std::vector<Matrix4x4f>(32);
    SkinInput()
    {
        uint32_t s = 1;
        // A linear congruential generator that relies on unsigned wrap-around. Dropping the low 8
        // bits leaves 24, which a float holds exactly, and dividing by 2^24 gives a value in [0,
        // 1). The first is 3,967,065 / 16,777,216, about 0.236.
        auto next = [&]()
        {
            s = s * 1664525u + 1013904223u;
            return (float)(s >> 8) / 16777216.0f;
        };
        for (float& f : vertices)
            f = next();
        for (Matrix4x4f& m : bones)
            for (int i = 0; i < 16; ++i)
                m[i] = next();
        // The weights sum to 1, and the offsets 0, 7, 13 and 21 give every vertex four different
        // bones below 32: vertex 30 uses 30, 5, 11 and 19.
        for (int v = 0; v < kVertices; ++v)
        {
            float w[4] = {0.4f, 0.3f, 0.2f, 0.1f};
            uint32_t idx[4] = {(uint32_t)v % 32, (uint32_t)(v + 7) % 32, (uint32_t)(v + 13) % 32,
                               (uint32_t)(v + 21) % 32};
            std::memcpy(&influences[(size_t)v * 32], w, 16);
            std::memcpy(&influences[(size_t)v * 32 + 16], idx, 16);
        }
    }
};

SkinInput& Input()
{
    static SkinInput input;
    return input;
}

void BM_MultiplyMatrices4x4(benchmark::State& state)
{
    Matrix4x4f a = Input().bones[0], b = Input().bones[1], out;
    for (auto _ : state)
    {
        for (int i = 0; i < 1000; ++i)
        {
            MultiplyMatrices4x4(&a, &b, &out);
            benchmark::DoNotOptimize(out);
            // Feeds each result into the next product, so the calls form a chain and cannot be
            // merged. Element 5 does not itself depend on a[0], so the values stay steady over any
            // number of iterations.
            a[0] = out[5];
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_MultiplyMatrices4x4_glm(benchmark::State& state)
{
    glm::mat4 a = glm::make_mat4(Input().bones[0].GetPtr());
    glm::mat4 b = glm::make_mat4(Input().bones[1].GetPtr());
    glm::mat4 out;
    for (auto _ : state)
    {
        for (int i = 0; i < 1000; ++i)
        {
            out = a * b;
            benchmark::DoNotOptimize(out);
            // Column 1, row 1 is element 5 in glm's column order, so this is the same feedback as
            // in the kernel's loop.
            a[0][0] = out[1][1];
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_TransformVerticesGroup1(benchmark::State& state)
{
    const SkinInput& in = Input();
    std::vector<float> out(kVertices * 6);
    const uint8_t* first = reinterpret_cast<const uint8_t*>(in.vertices.data());
    for (auto _ : state)
    {
        // The source ends at first + 10,000 x 24 = 240,000 bytes, and first + 24 is the second
        // vertex. Output vertices are packed in 24 bytes too.
        TransformVertices(1, 0, first, first + kVertices * 24, first + 24, in.bones[3],
                          reinterpret_cast<uint8_t*>(out.data()), 24);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

void BM_TransformVerticesGroup1_glm(benchmark::State& state)
{
    const SkinInput& in = Input();
    std::vector<float> out(kVertices * 6);
    const glm::mat4 m = glm::make_mat4(in.bones[3].GetPtr());
    // Taking the upper 3x3 part leaves out the translation, so normals are only rotated and
    // scaled. It is built once, before timing starts.
    const glm::mat3 n(m);
    for (auto _ : state)
    {
        for (int v = 0; v < kVertices; ++v)
        {
            const float* p = &in.vertices[(size_t)v * 6];
            const glm::vec4 position = m * glm::vec4(p[0], p[1], p[2], 1.0f);
            const glm::vec3 normal = n * glm::vec3(p[3], p[4], p[5]);
            float* o = &out[(size_t)v * 6];
            o[0] = position.x, o[1] = position.y, o[2] = position.z;
            o[3] = normal.x, o[4] = normal.y, o[5] = normal.z;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

void BM_SkinVertices4Bones(benchmark::State& state)
{
    const SkinInput& in = Input();
    std::vector<float> out(kVertices * 6);
    const uint8_t* first = reinterpret_cast<const uint8_t*>(in.vertices.data());
    for (auto _ : state)
    {
        SkinVertices(4, 1, in.bones.data(), first, first + kVertices * 24, in.influences.data(),
                     reinterpret_cast<uint8_t*>(out.data()));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

void BM_SkinVertices4Bones_glm(benchmark::State& state)
{
    const SkinInput& in = Input();
    std::vector<float> out(kVertices * 6);
    // Converted before the loop, so glm is not charged for changing the matrix type.
    std::vector<glm::mat4> bones(in.bones.size());
    for (size_t i = 0; i < bones.size(); ++i)
        bones[i] = glm::make_mat4(in.bones[i].GetPtr());
    for (auto _ : state)
    {
        for (int v = 0; v < kVertices; ++v)
        {
            float w[4];
            uint32_t idx[4];
            // The influences are raw bytes, so memcpy reads them as floats and integers without
            // breaking aliasing rules.
            std::memcpy(w, &in.influences[(size_t)v * 32], 16);
            std::memcpy(idx, &in.influences[(size_t)v * 32 + 16], 16);
            // Blends the matrices first and transforms once, which equals blending four
            // transformed points. Vertex 30 gets 0.4 x bone 30 + 0.3 x bone 5 + 0.2 x bone 11 +
            // 0.1 x bone 19.
            const glm::mat4 s =
                bones[idx[0]] * w[0] + bones[idx[1]] * w[1] + bones[idx[2]] * w[2] + bones[idx[3]] * w[3];
            const float* p = &in.vertices[(size_t)v * 6];
            const glm::vec4 position = s * glm::vec4(p[0], p[1], p[2], 1.0f);
            // A w of 0 cancels the translation column, so one blended matrix serves both position
            // and normal.
            const glm::vec4 normal = s * glm::vec4(p[3], p[4], p[5], 0.0f);
            float* o = &out[(size_t)v * 6];
            o[0] = position.x, o[1] = position.y, o[2] = position.z;
            o[3] = normal.x, o[4] = normal.y, o[5] = normal.z;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

// Registration order is the default run order, so each kernel is reported next to its glm
// counterpart.
BENCHMARK(BM_MultiplyMatrices4x4);
BENCHMARK(BM_MultiplyMatrices4x4_glm);
BENCHMARK(BM_TransformVerticesGroup1);
BENCHMARK(BM_TransformVerticesGroup1_glm);
BENCHMARK(BM_SkinVertices4Bones);
BENCHMARK(BM_SkinVertices4Bones_glm);
} // namespace

BENCHMARK_MAIN();
