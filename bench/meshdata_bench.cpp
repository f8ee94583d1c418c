// A 65,535-vertex mesh (position, normal, UV0, colour, three sub-meshes): the stream read with its load
// check against a plain memcpy of the same bytes, and the read of the mesh stored at compression level 2.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/meshes/Mesh.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"

namespace
{
constexpr uint32_t kVertices = 65535;

void StartObjectModel()
{
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    CurrentThread::SetAsMainThread();
    MemoryManager::AttachThread(0x100000);
    GetStaticCallbackList().RunCreate();
    RegisterObjectModelClassCallbacks();
    RegisterMeshClassCallbacks();
    Object::InitializeAllClasses();
    Object::CallClassInitializers();
    CreateMessageRegistry();
    Object::CallClassPostInitializers();
    BuildMessageTables();
}

dynamic_array<uint8_t> MakeRecord(uint8_t compression)
{
    StartObjectModel();
    Mesh* mesh = CreateObjectOfClass<Mesh>();
    const uint32_t channels = ChannelBit(kShaderChannelVertex) | ChannelBit(kShaderChannelNormal) |
                              ChannelBit(kShaderChannelTexCoord0) | ChannelBit(kShaderChannelColor);
    mesh->ResizeVertices(kVertices, channels);
    for (uint32_t v = 0; v < kVertices; ++v)
    {
        const float a = v * 0.001f;
        const float p[3] = {std::cos(a) * 10, std::sin(a * 3) * 5, v * 0.0001f};
        std::memcpy(mesh->GetChannelBegin(kShaderChannelVertex, kChannelFormatFloat, 3, v).data, p, 12);
        const float n[3] = {0.6f * std::cos(a), 0.6f * std::sin(a), 0.8f};
        std::memcpy(mesh->GetChannelBegin(kShaderChannelNormal, kChannelFormatFloat, 3, v).data, n, 12);
        const float uv[2] = {std::fmod(a, 1.0f), std::fmod(a * 7, 1.0f)};
        std::memcpy(mesh->GetChannelBegin(kShaderChannelTexCoord0, kChannelFormatFloat, 2, v).data, uv, 8);
        const uint8_t c[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), 7, 255};
        std::memcpy(mesh->GetChannelBegin(kShaderChannelColor, kChannelFormatColor, 4, v).data, c, 4);
    }
    SharedMeshData& data = mesh->GetWritableSharedData();
    const uint32_t indexCount = (kVertices - 2) * 3;
    data.m_IndexBuffer.resize_initialized(indexCount * 2);
    uint16_t* indices = reinterpret_cast<uint16_t*>(data.m_IndexBuffer.data());
    for (uint32_t t = 0; t < kVertices - 2; ++t)
    {
        indices[3 * t] = static_cast<uint16_t>(t);
        indices[3 * t + 1] = static_cast<uint16_t>(t + 1);
        indices[3 * t + 2] = static_cast<uint16_t>(t + 2);
    }
    data.m_SubMeshes.resize_initialized(3);
    const uint32_t third = indexCount / 9 * 3;
    for (uint32_t s = 0; s < 3; ++s)
    {
        data.m_SubMeshes[s].firstByte = s * third * 2;
        data.m_SubMeshes[s].indexCount = s < 2 ? third : indexCount - 2 * third;
    }
    for (uint32_t s = 0; s < 3; ++s)
        mesh->RecalculateSubMeshVertexRange(s);
    mesh->RecalculateBoundsNoNotify();
    mesh->m_MeshCompression = compression;
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer;
    writer.GetCachedWriter().BeginWriting(&cache);
    mesh->TransferStreamWrite(writer);
    writer.GetCachedWriter().EndWriting();
    DestroyObject(mesh);
    return bytes;
}

void ReadRecord(benchmark::State& state, uint8_t compression)
{
    const dynamic_array<uint8_t> bytes = MakeRecord(compression);
    Mesh* mesh = CreateObjectOfClass<Mesh>();
    for (auto _ : state)
    {
        MemoryCacheReader cache(bytes);
        StreamedBinaryReader reader(0, kMemDefault);
        reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
        mesh->TransferStreamRead(reader);
        reader.GetCachedReader().EndReading();
        benchmark::DoNotOptimize(mesh->GetVertexCount());
    }
    if (mesh->GetVertexCount() != kVertices || mesh->CheckLoadedData() != nullptr)
        state.SkipWithError("the record did not read back");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
    DestroyObject(mesh);
}

void BM_StreamReadAndCheck(benchmark::State& state)
{
    ReadRecord(state, 0);
}

void BM_MemcpyOfTheRecord(benchmark::State& state)
{
    const dynamic_array<uint8_t> bytes = MakeRecord(0);
    dynamic_array<uint8_t> copy;
    copy.resize_uninitialized(bytes.size());
    for (auto _ : state)
    {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void BM_DecompressLevel2(benchmark::State& state)
{
    ReadRecord(state, 2);
}
} // namespace

BENCHMARK(BM_StreamReadAndCheck)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyOfTheRecord)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecompressLevel2)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
