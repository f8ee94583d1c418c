// Merging 300-vertex meshes (position, normal, texture coordinate) into one dynamic batch: the device's
// DynamicBatchMesh against a glm loop that transforms and writes the same vertices into the same memory.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/gfx/GfxDeviceNull.h"

namespace
{
constexpr uint32_t kVertices = 300;
constexpr uint32_t kIndices = 900;
// 100 meshes of 300 vertices make 30000, which 16-bit indices can address. Above 218 meshes the
// rebased indices would pass 65535 and wrap.
constexpr uint32_t kMeshes = 100;
constexpr uint32_t kStride = 32; // position 12, normal 12, texture coordinate 8

// Must stay kStride bytes long with the normal at 12 and the texture coordinate at 24: the device
// reads it through those offsets, the glm loop through the members.
struct Vertex
{
    float position[3];
    float normal[3];
    float uv[2];
};

// Plain memory in place of a graphics buffer. Drawing and releasing do nothing, so the device's
// figure is the merge and its bookkeeping.
class MemoryVBO : public DynamicVBO
{
public:
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
    bool GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, int32_t, DynamicVBOChunk* out) override
    {
        // A resize to the same size neither allocates nor clears, so only the first iteration pays
        // for the memory. The pointers handed out hold until a later call grows the vectors.
        vertices.resize(static_cast<size_t>(stride) * maxVertices);
        indices.resize(maxIndices);
        out->vertices = vertices.data();
        out->indices = indices.data();
        return true;
    }
    void ReleaseChunk(DynamicVBOChunk&, uint32_t, uint32_t) override {}
    using DynamicVBO::DrawChunk;
    void DrawChunk(const DynamicVBOChunk&, const DynamicVBODrawParams&, const ShaderChannelsRecord&, uint32_t,
                   VertexDeclaration*, const DrawRange*, int32_t) override
    {
    }
    void AdvanceFrame(uint16_t) override {}
};

class BenchDevice : public GfxDeviceNull
{
public:
    // Null until the device asks for its dynamic buffer. The benchmark reads it after
    // BeginDynamicBatching and relies on the buffer existing by then.
    MemoryVBO* vbo = nullptr;
    DynamicVBO* CreateDynamicVBO() override
    {
        vbo = new MemoryVBO();
        return vbo;
    }
};

struct Scene
{
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    std::vector<Matrix4x4f> matrices;
    Scene() : vertices(kVertices), indices(kIndices), matrices(kMeshes)
    {
        for (uint32_t v = 0; v < kVertices; ++v)
            vertices[v] = {{float(v), float(v % 7), float(v % 13)}, {0, 1, 0}, {float(v) / kVertices, 0.5f}};
        // Every vertex is used three times, as 900 indices run over 300 vertices.
        for (uint32_t i = 0; i < kIndices; ++i)
            indices[i] = static_cast<uint16_t>(i % kVertices);
        for (uint32_t m = 0; m < kMeshes; ++m)
        {
            matrices[m].SetIdentity();
            // Scales x by 0.5 and y by 2, then moves x by the mesh number. Vertex 8 at (8, 1, 8)
            // lands at (7, 2, 8) in mesh 3.
            matrices[m][0] = 0.5f;
            matrices[m][5] = 2.0f;
            matrices[m][12] = float(m);
        }
    }
};

void DynamicBatchMesh_Device(benchmark::State& state)
{
    Scene scene;
    BenchDevice device;
    DynamicBatchSource source;
    source.vertices = reinterpret_cast<const uint8_t*>(scene.vertices.data());
    source.stride = kStride;
    source.layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    source.layout.channels[kShaderChannelNormal] = {0, 12, kChannelFormatFloat, 3};
    source.layout.channels[kShaderChannelTexCoord0] = {0, 24, kChannelFormatFloat, 2};
    ShaderChannelsRecord pass;
    pass.channelMask = 0x0B;
    for (auto _ : state)
    {
        // The limits are the totals of all meshes, 30000 vertices and 90000 indices, so one batch
        // has room for every call below.
        device.BeginDynamicBatching(pass, 0x0B, kStride, nullptr, kVertices * kMeshes, kIndices * kMeshes,
                                    kPrimitiveTriangles);
        for (uint32_t m = 0; m < kMeshes; ++m)
            device.DynamicBatchMesh(scene.matrices[m], source, 0, kVertices, scene.indices.data(), kIndices, 0);
        benchmark::DoNotOptimize(device.vbo->vertices.data());
        device.EndDynamicBatching(0);
    }
    state.SetItemsProcessed(state.iterations() * kMeshes * kVertices);
}
BENCHMARK(DynamicBatchMesh_Device);

// The reference: the same vertices moved to world space with glm and written with rebased indices.
void DynamicBatchMesh_Glm(benchmark::State& state)
{
    Scene scene;
    // Allocated outside the loop, so the glm side also writes into memory it reuses.
    std::vector<uint8_t> out(static_cast<size_t>(kStride) * kVertices * kMeshes);
    std::vector<uint16_t> outIndices(kIndices * kMeshes);
    std::vector<glm::mat4> matrices(kMeshes);
    // glm reads the 16 floats column by column, so element 12 becomes the x translation here too.
    for (uint32_t m = 0; m < kMeshes; ++m)
        matrices[m] = glm::make_mat4(scene.matrices[m].GetPtr());
    for (auto _ : state)
    {
        Vertex* dst = reinterpret_cast<Vertex*>(out.data());
        uint16_t* idx = outIndices.data();
        for (uint32_t m = 0; m < kMeshes; ++m)
        {
            const glm::mat4& M = matrices[m];
            // The upper left 3 x 3 part leaves out the translation, which must not move a normal.
            const glm::mat3 N(M);
            // dst is not reset between meshes, so mesh m starts at vertex m * 300.
            for (uint32_t v = 0; v < kVertices; ++v, ++dst)
            {
                const Vertex& src = scene.vertices[v];
                const glm::vec4 p = M * glm::vec4(src.position[0], src.position[1], src.position[2], 1.0f);
                const glm::vec3 n = N * glm::vec3(src.normal[0], src.normal[1], src.normal[2]);
                dst->position[0] = p.x;
                dst->position[1] = p.y;
                dst->position[2] = p.z;
                dst->normal[0] = n.x;
                dst->normal[1] = n.y;
                dst->normal[2] = n.z;
                dst->uv[0] = src.uv[0];
                dst->uv[1] = src.uv[1];
            }
            // Index 5 of mesh 2 becomes 605, the same vertex in the merged array.
            const uint16_t base = static_cast<uint16_t>(m * kVertices);
            for (uint32_t i = 0; i < kIndices; ++i)
                *idx++ = static_cast<uint16_t>(scene.indices[i] + base);
        }
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler treat the memory as read, so the stores of an iteration cannot be
        // dropped because the next one overwrites them.
        benchmark::ClobberMemory();
    }
    // Counts vertices, as the device benchmark does, so the two rates compare directly.
    state.SetItemsProcessed(state.iterations() * kMeshes * kVertices);
}
BENCHMARK(DynamicBatchMesh_Glm);
} // namespace

BENCHMARK_MAIN();
