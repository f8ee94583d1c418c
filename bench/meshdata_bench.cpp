// A 65,535-vertex mesh (position, normal, UV0, colour, three sub-meshes): the stream read with its load
// check against a plain memcpy of the same bytes, and the read of the mesh stored at compression level 2
// against Draco decoding the same mesh encoded at like quantisation (position 16, UV 10, normal 8 bits).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "bench/ObjectModelBench.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/meshes/Mesh.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"

#include <draco/compression/decode.h>
#include <draco/compression/encode.h>
#include <draco/mesh/mesh.h>

namespace
{
// Builds one 65,535-vertex mesh from a formula and times four ways of getting its data back.
// MakeRecord serialises the mesh into memory, ReadRecord times reading those bytes at compression
// 0 or 2, and the memcpy row copies the level 0 bytes for comparison. EncodeDracoMesh takes its
// vertices from the same MakeVertex and repeats the index pattern, so both decoders face equal
// geometry. Records and encoded buffers are built before the timed loops. MakeRecord also starts
// the object model, so it has to run before a Mesh is created.
constexpr uint32_t kVertices = 65535;

// MakeRecord calls this ahead of its first CreateObjectOfClass, and ReadRecord relies on that call
// for its own mesh.
void StartObjectModel()
{
    StartBenchObjectModel([] { RegisterMeshClassCallbacks(); });
}

// The mesh's vertex values, shared by the engine's record and the Draco mesh.
struct VertexValues
{
    // The fields are copied by byte count, 12 + 12 + 8 + 4 = 36 bytes a vertex. A change of type
    // or length here has to be matched by the memcpy sizes in MakeRecord and the attribute formats
    // in EncodeDracoMesh.
    float position[3];
    float normal[3];
    float uv[2];
    uint8_t color[4];
};

// Depends on nothing but v, so the engine mesh and the Draco mesh get identical values without
// sharing a buffer.
VertexValues MakeVertex(uint32_t v)
{
    const float a = v * 0.001f;
    // The normal has unit length, since 0.36 * (cos² + sin²) + 0.64 = 1, and fmod keeps both UVs
    // in [0, 1). The colour starts with the low and high byte of v: vertex 258 gets {2, 1, 7,
    // 255}.
    return {{std::cos(a) * 10, std::sin(a * 3) * 5, v * 0.0001f},
            {0.6f * std::cos(a), 0.6f * std::sin(a), 0.8f},
            {std::fmod(a, 1.0f), std::fmod(a * 7, 1.0f)},
            {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), 7, 255}};
}

// Returns the serialised bytes only; the mesh they came from is destroyed before the return.
dynamic_array<uint8_t> MakeRecord(uint8_t compression)
{
    StartObjectModel();
    Mesh* mesh = CreateObjectOfClass<Mesh>();
    const uint32_t channels = ChannelBit(kShaderChannelVertex) | ChannelBit(kShaderChannelNormal) |
                              ChannelBit(kShaderChannelTexCoord0) | ChannelBit(kShaderChannelColor);
    mesh->ResizeVertices(kVertices, channels);
    for (uint32_t v = 0; v < kVertices; ++v)
    {
        const VertexValues values = MakeVertex(v);
        std::memcpy(mesh->GetChannelBegin(kShaderChannelVertex, kChannelFormatFloat, 3, v).data,
                    values.position, 12);
        std::memcpy(mesh->GetChannelBegin(kShaderChannelNormal, kChannelFormatFloat, 3, v).data,
                    values.normal, 12);
        std::memcpy(mesh->GetChannelBegin(kShaderChannelTexCoord0, kChannelFormatFloat, 2, v).data, values.uv,
                    8);
        std::memcpy(mesh->GetChannelBegin(kShaderChannelColor, kChannelFormatColor, 4, v).data, values.color,
                    4);
    }
    SharedMeshData& data = mesh->GetWritableSharedData();
    // Triangle t uses vertices t, t + 1 and t + 2, which gives 65,533 triangles and 196,599
    // indices. The highest index is 65,534, so 16 bits are enough.
    const uint32_t indexCount = (kVertices - 2) * 3;
    // The index buffer is sized in bytes, two for each 16-bit index.
    data.m_IndexBuffer.resize_initialized(indexCount * 2);
    uint16_t* indices = reinterpret_cast<uint16_t*>(data.m_IndexBuffer.data());
    for (uint32_t t = 0; t < kVertices - 2; ++t)
    {
        indices[3 * t] = static_cast<uint16_t>(t);
        indices[3 * t + 1] = static_cast<uint16_t>(t + 1);
        indices[3 * t + 2] = static_cast<uint16_t>(t + 2);
    }
    data.m_SubMeshes.resize_initialized(3);
    // Dividing by 9 and multiplying by 3 keeps the count a multiple of three, so no triangle is
    // split between sub-meshes. Here 196,599 / 9 * 3 = 65,532.
    const uint32_t third = indexCount / 9 * 3;
    for (uint32_t s = 0; s < 3; ++s)
    {
        data.m_SubMeshes[s].firstByte = s * third * 2;
        // The last sub-mesh takes the remainder: 196,599 - 131,064 = 65,535 indices, one triangle
        // more than the other two.
        data.m_SubMeshes[s].indexCount = s < 2 ? third : indexCount - 2 * third;
    }
    // The vertex ranges and bounds are recalculated only after the indices, sub-mesh limits and
    // positions have been filled in.
    for (uint32_t s = 0; s < 3; ++s)
        mesh->RecalculateSubMeshVertexRange(s);
    mesh->RecalculateBoundsNoNotify();
    mesh->m_MeshCompression = compression;
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer;
    writer.GetCachedWriter().BeginWriting(&cache);
    mesh->TransferStreamWrite(writer);
    // The writer works through a cache over `bytes`, so writing is ended before `bytes` is handed
    // back.
    writer.GetCachedWriter().EndWriting();
    DestroyObject(mesh);
    return bytes;
}

// One mesh is the target of every iteration, so after the first pass the read goes into a mesh
// that already holds this data. The cache and the reader are new each time, which puts their setup
// inside the measured time.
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
    // Checked once after the loop, outside the timing, so that a record that fails to load reports
    // an error instead of a figure.
    if (mesh->GetVertexCount() != kVertices || mesh->CheckLoadedData() != nullptr)
        state.SkipWithError("the record did not read back");
    // Counts the bytes of the stored record, not of the expanded mesh. Compare levels by time, as
    // their byte rates have different bases.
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

// The same vertices and triangles as a Draco mesh, encoded at the quantisation of compression level 2.
draco::EncoderBuffer EncodeDracoMesh()
{
    draco::Mesh mesh;
    mesh.set_num_points(kVertices);
    // With the identity mapping (the `true` argument) point v uses value v, so the loop below can
    // address values by vertex number. The mesh owns the attribute, and the returned pointer stays
    // valid while further attributes are added.
    const auto addAttribute = [&](draco::GeometryAttribute::Type type, int components,
                                  draco::DataType dataType, bool normalized, int bytes)
    {
        draco::GeometryAttribute attribute;
        attribute.Init(type, nullptr, components, dataType, normalized, bytes, 0);
        return mesh.attribute(mesh.AddAttribute(attribute, true, kVertices));
    };
    draco::PointAttribute* position =
        addAttribute(draco::GeometryAttribute::POSITION, 3, draco::DT_FLOAT32, false, 12);
    draco::PointAttribute* normal =
        addAttribute(draco::GeometryAttribute::NORMAL, 3, draco::DT_FLOAT32, false, 12);
    draco::PointAttribute* uv =
        addAttribute(draco::GeometryAttribute::TEX_COORD, 2, draco::DT_FLOAT32, false, 8);
    draco::PointAttribute* color = addAttribute(draco::GeometryAttribute::COLOR, 4, draco::DT_UINT8, true, 4);
    for (uint32_t v = 0; v < kVertices; ++v)
    {
        const VertexValues values = MakeVertex(v);
        const draco::AttributeValueIndex index(v);
        position->SetAttributeValue(index, values.position);
        normal->SetAttributeValue(index, values.normal);
        uv->SetAttributeValue(index, values.uv);
        color->SetAttributeValue(index, values.color);
    }
    for (uint32_t t = 0; t < kVertices - 2; ++t)
        mesh.AddFace({draco::PointIndex(t), draco::PointIndex(t + 1), draco::PointIndex(t + 2)});
    draco::Encoder encoder;
    // Colour has no entry because it is already 8-bit integer data; quantisation applies to the
    // float attributes.
    encoder.SetAttributeQuantization(draco::GeometryAttribute::POSITION, 16);
    encoder.SetAttributeQuantization(draco::GeometryAttribute::TEX_COORD, 10);
    encoder.SetAttributeQuantization(draco::GeometryAttribute::NORMAL, 8);
    draco::EncoderBuffer buffer;
    // An empty buffer is the failure signal that BM_DracoDecodeLikeLevel2 tests for.
    if (!encoder.EncodeMeshToBuffer(mesh, &buffer).ok())
        buffer.Clear();
    return buffer;
}

void BM_DracoDecodeLikeLevel2(benchmark::State& state)
{
    const draco::EncoderBuffer encoded = EncodeDracoMesh();
    if (encoded.size() == 0)
    {
        state.SkipWithError("the Draco encoder refused the mesh");
        return;
    }
    for (auto _ : state)
    {
        // The decoder buffer keeps a read position, so it is set up again for each pass. It only
        // points into `encoded`, which has to outlive the loop. Each pass also allocates and frees
        // a decoded mesh, unlike ReadRecord, which reuses one.
        draco::DecoderBuffer buffer;
        buffer.Init(encoded.data(), encoded.size());
        draco::Decoder decoder;
        auto decoded = decoder.DecodeMeshFromBuffer(&buffer);
        if (!decoded.ok())
        {
            state.SkipWithError("the Draco decoder failed");
            return;
        }
        benchmark::DoNotOptimize(decoded.value()->num_points());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(encoded.size()));
}
} // namespace

BENCHMARK(BM_StreamReadAndCheck)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyOfTheRecord)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecompressLevel2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DracoDecodeLikeLevel2)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
