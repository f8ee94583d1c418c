// Goals: DeformSkinnedMesh at most 0.8x the scalar loop's time and no slower than glm; writing 1,000 atlas
// sprites (four vertices, six indices each) into a chunk at most 3x a memcpy of the same vertex bytes.
// BM_SpriteBatchChunk_floor is the least that writing does (each position moved by its sprite's matrix
// in four lanes, the colour and UV stored, the six indices moved), all inline, for the cost of the
// transform beside the copy.
#define GLM_FORCE_INTRINSICS
#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/meshes/BatchVertexTransform.h"
#include "engine/meshes/MeshSkinning.h"
#include "engine/meshes/SharedMeshData.h"
#include "engine/textures/Sprite.h"

namespace
{
// Times two mesh workloads against reference loops over the same input. The skinning rows blend
// four bones per vertex and transform position, normal and tangent, through DeformSkinnedMesh, a
// scalar loop and glm. The sprite rows fill a vertex and an index array for 1,000 quads through
// the engine's writers and through inline SSE2, beside a plain copy of as many vertex bytes.
// Input() and Sprites() build their constant data on first use, before the timed loop, and each
// benchmark writes to buffers of its own.
constexpr int kVertices = 10000;
constexpr int kBones = 32;
constexpr int kStride = 40; // position, normal, tangent

struct SkinInput
{
    // Ten floats a vertex: three of position, three of normal, four of tangent. That is the 40
    // bytes of kStride, and the reference loops step by the same ten.
    std::vector<float> vertices = std::vector<float>(static_cast<size_t>(kVertices) * 10);
    std::vector<BoneInfluence> influences = std::vector<BoneInfluence>(kVertices);
    std::vector<Matrix4x4f> bones = std::vector<Matrix4x4f>(kBones);
    SkinInput()
    {
        // A fixed seed makes the input the same in every run. The draws come from one sequence, so
        // reordering the loops below changes all the values after that point.
        uint32_t s = 1;
        auto next = [&]()
        {
            s = s * 1664525u + 1013904223u;
            // The upper 24 bits over 2^24 give a value in [0, 1) that a float holds exactly.
            return static_cast<float>(s >> 8) / 16777216.0f;
        };
        for (float& f : vertices)
            f = next() * 2 - 1;
        for (BoneInfluence& b : influences)
        {
            float total = 0;
            for (int k = 0; k < 4; ++k)
            {
                b.weight[k] = next();
                total += b.weight[k];
                // next() stays below 1, so the index runs from 0 to 31. The same bone may come up
                // twice for a vertex; its weights then simply add up.
                b.boneIndex[k] = static_cast<int32_t>(next() * kBones) % kBones;
            }
            // Scales the four weights to a sum of 1, up to rounding, so the blended matrix is a
            // weighted mean of the bones.
            for (float& w : b.weight)
                w /= total;
        }
        // Elements 0, 5, 10 and 15 are the diagonal and become 1; the others are drawn from [0,
        // 0.2). The bottom row is therefore not 0, 0, 0, 1, but the scalar and glm loops keep only
        // x, y and z of each result.
        for (Matrix4x4f& m : bones)
            for (int e = 0; e < 16; ++e)
                m.GetPtr()[e] = e % 5 == 0 ? 1.0f : next() * 0.2f;
    }
};

const SkinInput& Input()
{
    static const SkinInput input;
    return input;
}

void BM_DeformSkinnedMesh(benchmark::State& state)
{
    const SkinInput& in = Input();
    std::vector<float> out(in.vertices.size());
    SkinningTask task;
    task.bonesPerVertex = 4;
    task.boneWeights = in.influences.data();
    task.boneCount = kBones;
    // The task's pointer is not const while the shared input is, hence the cast.
    task.boneMatrices = const_cast<Matrix4x4f*>(in.bones.data());
    task.sourceVertices = in.vertices.data();
    task.destinationVertices = out.data();
    task.sourceStride = task.destinationStride = kStride;
    task.hasNormals = task.hasTangents = true;
    // Offsets are in bytes from the start of a vertex: the normal follows 3 floats, the tangent 6.
    task.normalOffset = 12;
    task.tangentOffset = 24;
    task.vertexCount = kVertices;
    for (auto _ : state)
    {
        DeformSkinnedMesh(task);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

// The reference for the 0.8x goal. It blends the four matrices into one first and then applies
// that to the three vectors, so each vertex is transformed once and not once per bone.
void BM_DeformSkinnedMesh_scalar(benchmark::State& state)
{
    const SkinInput& in = Input();
    std::vector<float> out(in.vertices.size());
    for (auto _ : state)
    {
        for (int v = 0; v < kVertices; ++v)
        {
            const BoneInfluence& b = in.influences[static_cast<size_t>(v)];
            float m[16] = {};
            for (int k = 0; k < 4; ++k)
                for (int e = 0; e < 16; ++e)
                    m[e] += b.weight[k] * in.bones[static_cast<size_t>(b.boneIndex[k])].GetPtr()[e];
            const float* p = &in.vertices[static_cast<size_t>(v) * 10];
            float* o = &out[static_cast<size_t>(v) * 10];
            for (int r = 0; r < 3; ++r)
            {
                // The matrix is stored by columns, so row r is m[r], m[4 + r], m[8 + r], m[12 +
                // r]. Only the position adds the translation in m[12 + r]; normal and tangent are
                // directions. No result is normalised again.
                o[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
                o[3 + r] = m[r] * p[3] + m[4 + r] * p[4] + m[8 + r] * p[5];
                o[6 + r] = m[r] * p[6] + m[4 + r] * p[7] + m[8 + r] * p[8];
            }
            // The tangent's fourth component is not transformed, just carried over.
            o[9] = p[9];
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

void BM_DeformSkinnedMesh_glm(benchmark::State& state)
{
    const SkinInput& in = Input();
    std::vector<float> out(in.vertices.size());
    // The bones are converted to glm's type before the loop, so the conversion is not timed. Both
    // sides store columns first, and make_mat4 copies the 16 floats in order.
    std::vector<glm::mat4> bones(in.bones.size());
    for (size_t i = 0; i < bones.size(); ++i)
        bones[i] = glm::make_mat4(in.bones[i].GetPtr());
    for (auto _ : state)
    {
        for (int v = 0; v < kVertices; ++v)
        {
            const BoneInfluence& b = in.influences[static_cast<size_t>(v)];
            const glm::mat4 s = bones[b.boneIndex[0]] * b.weight[0] + bones[b.boneIndex[1]] * b.weight[1] +
                                bones[b.boneIndex[2]] * b.weight[2] + bones[b.boneIndex[3]] * b.weight[3];
            const float* p = &in.vertices[static_cast<size_t>(v) * 10];
            // A fourth component of 1 brings in the translation; the 0 for normal and tangent
            // leaves it out, matching the scalar loop.
            const glm::vec4 position = s * glm::vec4(p[0], p[1], p[2], 1.0f);
            const glm::vec4 normal = s * glm::vec4(p[3], p[4], p[5], 0.0f);
            const glm::vec4 tangent = s * glm::vec4(p[6], p[7], p[8], 0.0f);
            float* o = &out[static_cast<size_t>(v) * 10];
            o[0] = position.x, o[1] = position.y, o[2] = position.z;
            o[3] = normal.x, o[4] = normal.y, o[5] = normal.z;
            o[6] = tangent.x, o[7] = tangent.y, o[8] = tangent.z, o[9] = p[9];
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

// 1,000 atlas sprites: quads at their own world positions, written as position, colour and UV0 (24 bytes
// a vertex) with their indices moved to the sprite's first vertex in the chunk.
constexpr int kSprites = 1000;

struct SpriteInput
{
    std::vector<SpriteVertex> quad;
    std::vector<uint16_t> indices = {0, 1, 2, 0, 2, 3};
    std::vector<Matrix4x4f> matrices = std::vector<Matrix4x4f>(kSprites);
    SpriteInput()
    {
        for (int i = 0; i < 4; ++i)
            quad.push_back(
                SpriteVertex{Vector3f(float(i & 1), float(i >> 1), 0), Vector2f(0.1f * i, 0.2f * i)});
        // Lays the sprites out in 25 rows of 40: sprite 85 is moved to (5, 2).
        for (int s = 0; s < kSprites; ++s)
            matrices[static_cast<size_t>(s)].SetTranslate(Vector3f(float(s % 40), float(s / 40), 0));
    }
};

const SpriteInput& Sprites()
{
    static const SpriteInput input;
    return input;
}

void BM_SpriteBatchChunk(benchmark::State& state)
{
    const SpriteInput& in = Sprites();
    // The two flags have to match those passed to WriteSpriteVertices below, because this stride
    // sizes the buffer that it fills.
    const uint32_t stride = SpriteOutputVertexSize(false, false);
    std::vector<uint8_t> vertices(static_cast<size_t>(kSprites) * 4 * stride);
    std::vector<uint16_t> indices(static_cast<size_t>(kSprites) * 6);
    for (auto _ : state)
    {
        uint8_t* v = vertices.data();
        uint16_t* i = indices.data();
        uint32_t first = 0;
        for (int s = 0; s < kSprites; ++s)
        {
            // Both writers return the position after what they wrote, and the next sprite
            // continues from there.
            v = WriteSpriteVertices(in.quad.data(), in.quad.data() + 4, v,
                                    in.matrices[static_cast<size_t>(s)], 0xFFFFFFFFu, false, false);
            i = WriteSpriteIndices(in.indices.data(), in.indices.data() + in.indices.size(), i, first);
            // Four vertices a sprite, so sprite 2 starts at vertex 8 and its indices become 8, 9,
            // 10, 8, 10, 11. The last sprite starts at 3,996, well within 16 bits.
            first += 4;
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
}

// Copies the vertex bytes alone, without indices. Items are still counted in sprites, so the rates
// of the three sprite rows compare directly.
void BM_SpriteBatchChunk_memcpy(benchmark::State& state)
{
    const uint32_t stride = SpriteOutputVertexSize(false, false);
    std::vector<uint8_t> source(static_cast<size_t>(kSprites) * 4 * stride, 1), out(source.size());
    for (auto _ : state)
    {
        std::memcpy(out.data(), source.data(), source.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
}

void BM_SpriteBatchChunk_floor(benchmark::State& state)
{
#if defined(__SSE2__)
    const SpriteInput& in = Sprites();
    const uint32_t stride = SpriteOutputVertexSize(false, false);
    std::vector<uint8_t> vertices(static_cast<size_t>(kSprites) * 4 * stride);
    std::vector<uint16_t> indices(static_cast<size_t>(kSprites) * 6);
    const uint32_t color = 0xFFFFFFFFu;
    for (auto _ : state)
    {
        uint8_t* v = vertices.data();
        uint16_t* i = indices.data();
        uint16_t first = 0;
        for (int s = 0; s < kSprites; ++s)
        {
            const float* m = in.matrices[static_cast<size_t>(s)].GetPtr();
            const __m128 c0 = _mm_loadu_ps(m), c1 = _mm_loadu_ps(m + 4), c2 = _mm_loadu_ps(m + 8),
                         c3 = _mm_loadu_ps(m + 12);
            const uint8_t* q = reinterpret_cast<const uint8_t*>(in.quad.data());
            // The step of 24 is written out here while the buffer is sized by `stride`; the two
            // have to agree, or the writes no longer fit the buffer.
            for (int k = 0; k < 4; ++k, v += 24, q += sizeof(SpriteVertex))
            {
                // Loads 16 bytes: the position and, in the fourth lane, the first UV float that
                // follows it. The shuffles below spread lanes 0, 1 and 2 only, so that extra value
                // is never used.
                const __m128 xyz = _mm_loadu_ps(reinterpret_cast<const float*>(q));
                const __m128 x = _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(xyz), 0x00));
                const __m128 y = _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(xyz), 0x55));
                const __m128 z = _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(xyz), 0xAA));
                const __m128 p =
                    _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, x), _mm_mul_ps(c1, y)), _mm_mul_ps(c2, z)), c3);
                // Stores four lanes although the position needs three. The fourth lands on bytes
                // 12 to 15, where the colour belongs, so the colour has to be written after this.
                _mm_storeu_ps(reinterpret_cast<float*>(v), p);
                std::memcpy(v + 12, &color, 4);
                std::memcpy(v + 16, q + 12, 8);
            }
            // The six indices as one eight-byte and one four-byte step of 16-bit lanes.
            const __m128i add = _mm_set1_epi16(static_cast<short>(first));
            // Moves the first four indices; the last two follow as one 32-bit value. Together they
            // write exactly 12 bytes, so the last sprite does not run past the end of the array.
            // With first = 4 the result is 4, 5, 6, 4 and then 6, 7.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(i),
                             _mm_add_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in.indices.data())), add));
            int32_t pair;
            std::memcpy(&pair, in.indices.data() + 4, 4);
            const int32_t moved = _mm_cvtsi128_si32(_mm_add_epi16(_mm_cvtsi32_si128(pair), add));
            std::memcpy(i + 4, &moved, 4);
            i += 6;
            first = static_cast<uint16_t>(first + 4);
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
#else
    // Without SSE2 the row reports an error rather than a time that would mean something else.
    state.SkipWithError("four-lane floats are not available");
#endif
}

BENCHMARK(BM_DeformSkinnedMesh);
BENCHMARK(BM_DeformSkinnedMesh_scalar);
BENCHMARK(BM_DeformSkinnedMesh_glm);
BENCHMARK(BM_SpriteBatchChunk);
BENCHMARK(BM_SpriteBatchChunk_memcpy);
BENCHMARK(BM_SpriteBatchChunk_floor);
} // namespace

BENCHMARK_MAIN();
