// Goal (ratio on llvmpipe with LP_NUM_THREADS=2): skinning 10,000 four-bone vertices (position, normal and
// tangent) through transform feedback takes at most 1.0x the time of the CPU skinning loop over the same
// vertices. The GPU side waits for the driver to finish each batch (glFinish) but reads nothing back.
//
// Closing note: on this machine the goal is not met. In the sanitized tree the GPU batch takes about 2.1 ms
// against 1.2 ms for the CPU loop, and the CPU loop gains more from an optimised build than the driver does.
// On llvmpipe a transform-feedback draw shades its vertices on the calling thread in the driver's vertex
// pipeline (LP_NUM_THREADS spreads only rasterisation, which the rasterizer-discard section skips), and
// each batch pays the driver's state validation and the wait for completion; a hardware GPU runs the same
// program in parallel beside the CPU.
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/gfxdevices/opengles/SkinningGLES.h"
#include "engine/meshes/MeshSkinning.h"
#include "engine/meshes/SharedMeshData.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr int32_t kVertices = 10000;
constexpr int32_t kBones = 32;

struct Vertex
{
    float position[3];
    float normal[3];
    float tangent[4];
};

bool DropLine(LogType, const char*, va_list)
{
    return false;
}

struct SkinningBench
{
    std::unique_ptr<GfxDeviceGLES> device;
    std::vector<Vertex> vertices;
    std::vector<BoneInfluence> skins;
    std::vector<Matrix4x4f> bones;
    std::vector<Vertex> cpuOut;
    VertexBuffer* source = nullptr;
    VertexBuffer* destination = nullptr;
    GPUSkinPoseBuffer* pose = nullptr;

    SkinningBench()
    {
        CurrentThread::SetAsMainThread();
        MemoryManager::AttachThread(0x100000);
        SetConsoleHook(&DropLine);
        GetStaticCallbackList().RunCreate();
        setenv("GALLIUM_DRIVER", "llvmpipe", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        setenv("LP_NUM_THREADS", "2", 1);
        vertices.resize(kVertices);
        skins.resize(kVertices);
        cpuOut.resize(kVertices);
        for (int32_t i = 0; i < kVertices; ++i)
        {
            const float t = (float)i * 0.01f;
            vertices[(size_t)i] = Vertex{{std::sin(t), std::cos(t), t}, {0, 0, 1}, {1, 0, 0, 1}};
            for (int k = 0; k < 4; ++k)
            {
                skins[(size_t)i].boneIndex[k] = (i + k * 7) % kBones;
                skins[(size_t)i].weight[k] = 0.25f;
            }
        }
        for (int32_t b = 0; b < kBones; ++b)
        {
            Matrix4x4f m(Matrix4x4f::identity);
            m.Get(0, 3) = (float)b * 0.1f;
            m.Get(0, 1) = 0.01f * (float)b;
            bones.push_back(m);
        }
        device = std::make_unique<GfxDeviceGLES>();
        if (!device->Init(kContextLevelES30))
        {
            device.reset();
            return;
        }
        SetGfxDevice(device.get());
        pose = device->CreateGPUSkinPoseBuffer();
        std::vector<uint8_t> stream;
        for (int32_t i = 0; i < kVertices; ++i)
        {
            const auto* v = reinterpret_cast<const uint8_t*>(&vertices[(size_t)i]);
            stream.insert(stream.end(), v, v + sizeof(Vertex));
            const auto* s = reinterpret_cast<const uint8_t*>(&skins[(size_t)i]);
            stream.insert(stream.end(), s, s + sizeof(BoneInfluence));
        }
        source = device->CreateVertexBuffer();
        device->UpdateBuffer(source, 0, 0, stream.size(), stream.data(), 0);
        destination = device->CreateVertexBuffer();
        device->UpdateBuffer(destination, 1, 0, sizeof(Vertex) * kVertices, nullptr, 0);
        // The first job builds the skinning program: that is set-up, not skinning.
        if (pose != nullptr)
        {
            VertexStreamSource stream;
            stream.buffer = source;
            stream.stride = sizeof(Vertex) + sizeof(BoneInfluence);
            device->UpdateSkinPoseBuffer(pose, bones.data(), kBones);
            device->SkinOnGPU(stream, pose, destination, kVertices, 4,
                              kSkinChannelPositions | kSkinChannelNormals | kSkinChannelTangents, true);
            device->Api().glFinish();
        }
    }
    ~SkinningBench()
    {
        if (!device)
            return;
        device->DeleteGPUSkinPoseBuffer(pose);
        device->DeleteBuffer(source);
        device->DeleteBuffer(destination);
        SetGfxDevice(nullptr);
    }
};

SkinningBench& Bench()
{
    static SkinningBench bench;
    return bench;
}

void BM_SkinOnGPU(benchmark::State& state)
{
    SkinningBench& b = Bench();
    if (!b.device || b.pose == nullptr)
    {
        state.SkipWithError("no OpenGL ES context with transform feedback");
        return;
    }
    VertexStreamSource stream;
    stream.buffer = b.source;
    stream.stride = sizeof(Vertex) + sizeof(BoneInfluence);
    for (auto _ : state)
    {
        b.device->UpdateSkinPoseBuffer(b.pose, b.bones.data(), kBones);
        b.device->SkinOnGPU(stream, b.pose, b.destination, kVertices, 4,
                            kSkinChannelPositions | kSkinChannelNormals | kSkinChannelTangents, true);
        b.device->Api().glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_SkinOnGPU)->Unit(benchmark::kMicrosecond);

void BM_SkinOnCPU(benchmark::State& state)
{
    SkinningBench& b = Bench();
    SkinningTask task;
    task.bonesPerVertex = 4;
    task.boneWeights = b.skins.data();
    task.boneCount = kBones;
    task.sourceVertices = b.vertices.data();
    task.destinationVertices = b.cpuOut.data();
    task.sourceStride = task.destinationStride = (int32_t)sizeof(Vertex);
    task.normalOffset = 12;
    task.tangentOffset = 24;
    task.hasNormals = task.hasTangents = true;
    task.vertexCount = kVertices;
    task.boneMatrices = b.bones.data();
    for (auto _ : state)
    {
        if (!SkinVerticesFast(task, reinterpret_cast<const uint8_t*>(b.vertices.data()),
                              reinterpret_cast<uint8_t*>(b.cpuOut.data())))
            SkinVerticesGeneric(task, reinterpret_cast<const uint8_t*>(b.vertices.data()),
                                reinterpret_cast<uint8_t*>(b.cpuOut.data()));
        benchmark::DoNotOptimize(b.cpuOut.data());
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_SkinOnCPU)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
