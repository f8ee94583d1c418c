// A code-made mesh through the stored record: the stream writer and reader (against a golden digest of
// the bytes), the type-tree writer with the type-tree-matching reader, compression levels 1 to 3, and
// malformed records refused by the load check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/meshes/Mesh.h"
#include "engine/meshes/tests/ChannelMasks.h"
#include "engine/objects/DestroyObject.h"
#include "platform/testsupport/KeptCorpus.h"
#include "engine/objects/tests/support/StoredBytes.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TypeTreeWriter.h"

namespace
{
// The channels BuildMesh fills; the compression test expects exactly this set back after each
// level.
constexpr uint32_t kAllChannels = kPos | kNormal | kColor | kUV0 | kUV1 | kTangent;

// Six vertices: a triangle list over 0-5 and a strip 0, 1, 2, 3.
void BuildMesh(Mesh& mesh)
{
    // The malformed-record test expects this name inside the logged message, so renaming the mesh
    // here changes that text too.
    mesh.SetName("RoundTrip");
    SharedMeshData& data = mesh.GetWritableSharedData();
    data.m_Skin.resize_initialized(6);
    ChannelFormat formats[kShaderChannelCount];
    std::memcpy(formats, kDefaultChannelFormats, sizeof(formats));
    // The second texture coordinate gets three floats while the first is written with two, so a
    // record that lost the per-channel format would not compare equal. One vertex then takes 12 +
    // 12 + 16 + 4 + 8 + 12 = 64 bytes, and six take 384.
    formats[kShaderChannelTexCoord1] = {kChannelFormatFloat, 3};
    // The resize has to come before the loop, which writes through channel pointers into the
    // storage laid out here.
    mesh.ResizeVertices(6, kAllChannels, kAllChannels, formats, mesh.GetStreamsLayoutForResize());
    for (uint32_t v = 0; v < 6; ++v)
    {
        // Positions vary on all three axes: vertex 3 is (0.5, 1.125, 0.25). Over the six vertices
        // they span 2.5 in x, 3.125 in y and 1 in z.
        const float p[3] = {v * 0.5f - 1.0f, 0.125f * v * v, v % 2 ? 0.25f : -0.75f};
        std::memcpy(mesh.GetChannelBegin(kShaderChannelVertex, kChannelFormatFloat, 3, v).data, p, 12);
        // The normals have unit length, 0.36 + 0.64 = 1, and y changes sign from vertex to vertex.
        // The tangent's fourth component alternates between 1 and -1 in the same way.
        const float n[3] = {0.0f, v % 2 ? 0.6f : -0.6f, 0.8f};
        std::memcpy(mesh.GetChannelBegin(kShaderChannelNormal, kChannelFormatFloat, 3, v).data, n, 12);
        const float t[4] = {1.0f, 0.0f, 0.0f, v % 2 ? 1.0f : -1.0f};
        std::memcpy(mesh.GetChannelBegin(kShaderChannelTangent, kChannelFormatFloat, 4, v).data, t, 16);
        // The red byte reaches 40 x 5 = 200 at the last vertex, so the cast loses nothing.
        const uint8_t c[4] = {static_cast<uint8_t>(40 * v), 200, 17, 255};
        std::memcpy(mesh.GetChannelBegin(kShaderChannelColor, kChannelFormatColor, 4, v).data, c, 4);
        const float uv0[2] = {v / 5.0f, 0.5f};
        std::memcpy(mesh.GetChannelBegin(kShaderChannelTexCoord0, kChannelFormatFloat, 2, v).data, uv0, 8);
        // These coordinates go outside 0 to 1 on purpose of coverage: the third component is -2 at
        // each vertex.
        const float uv1[3] = {1.0f, v * 0.125f, -2.0f};
        std::memcpy(mesh.GetChannelBegin(kShaderChannelTexCoord1, kChannelFormatFloat, 3, v).data, uv1, 12);
    }
    SharedMeshData& d = mesh.GetWritableSharedData();
    // The index buffer is held as bytes, so ten 16-bit indices need 20 of them.
    const uint16_t indices[10] = {0, 1, 2, 3, 4, 5, 0, 1, 2, 3};
    d.m_IndexBuffer.resize_initialized(20);
    std::memcpy(d.m_IndexBuffer.data(), indices, 20);
    d.m_SubMeshes.resize_initialized(2);
    // The first sub-mesh takes six indices from byte 0. The second starts at byte 12, right after
    // them (6 x 2), and its four indices end at byte 20, exactly the end of the buffer. The
    // malformed-record cases rely on there being no slack.
    d.m_SubMeshes[0].indexCount = 6;
    d.m_SubMeshes[1].firstByte = 12;
    d.m_SubMeshes[1].indexCount = 4;
    d.m_SubMeshes[1].topology = kPrimitiveTriangleStrip;
    // Each vertex is weighted 0.75 to bone 0 and 0.25 to bone 1. The weights add up to 1, and both
    // bone numbers have a bind pose and a name hash below.
    for (uint32_t v = 0; v < 6; ++v)
        d.m_Skin[v] = {{0.75f, 0.25f, 0, 0}, {0, 1, 0, 0}};
    d.m_BindPose.resize_initialized(2, Matrix4x4f(Matrix4x4f::kIdentity));
    // A translation with three different values makes a transposed or shifted matrix visible; the
    // golden test looks up the 3 in the mesh it read.
    d.m_BindPose[1].SetTranslate(Vector3f(3, 4, 5));
    BlendShapeData& shapes = mesh.GetBlendShapeData();
    // Three blend-shape vertices move mesh vertices 0, 2 and 4 up by 0.5, 1 and 1.5. All three
    // indices are below the vertex count of 6, which the load check demands.
    for (uint32_t i = 0; i < 3; ++i)
    {
        BlendShapeVertex v;
        v.vertex = Vector3f(0, 0.5f * (i + 1), 0);
        v.normal = Vector3f(0, 0, 0.1f);
        v.index = i * 2;
        shapes.vertices.push_back(v);
    }
    // The two shapes divide the three blend-shape vertices between them: the first takes two from
    // 0, the second takes one from 2. Only the first is marked as having normals.
    shapes.shapes.push_back(MeshBlendShape{0, 2, true, false});
    shapes.shapes.push_back(MeshBlendShape{2, 1, false, false});
    // Each channel owns one frame, and a frame number selects a shape: "smile" uses shape 0 and
    // "blink" shape 1. The full weights further down are likewise one per frame, and none may be
    // 0.
    MeshBlendShapeChannel smile;
    smile.name.Assign("smile", kMemString);
    smile.nameHash = 11;
    smile.frameIndex = 0;
    smile.frameCount = 1;
    MeshBlendShapeChannel blink;
    blink.name.Assign("blink", kMemString);
    blink.nameHash = 22;
    blink.frameIndex = 1;
    blink.frameCount = 1;
    shapes.channels.push_back(smile);
    shapes.channels.push_back(blink);
    shapes.fullWeights.push_back(100.0f);
    shapes.fullWeights.push_back(50.0f);
    // One hash per bone, in the order of the bind poses; the root bone's hash repeats the first.
    mesh.m_BoneNameHashes.push_back(0xAAAA);
    mesh.m_BoneNameHashes.push_back(0xBBBB);
    mesh.m_RootBoneNameHash = 0xAAAA;
    mesh.m_MeshUsageFlags = 4;
    // The bounds come from the vertex positions, so they are computed after those are written.
    // They are part of the record, and the compression test derives its tolerance from them.
    mesh.RecalculateBoundsNoNotify();
}

// Runs the mesh's stream writer into a growing byte array. The array is returned only after
// EndWriting has finished the cached writer. A failed write is reported but does not stop the
// caller, which then gets whatever was written.
dynamic_array<uint8_t> WriteMesh(Mesh& mesh, uint32_t flags = 0)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer(flags);
    writer.GetCachedWriter().BeginWriting(&cache);
    mesh.TransferStreamWrite(writer);
    EXPECT_TRUE(writer.GetCachedWriter().EndWriting());
    return bytes;
}

// Reads a record into an existing mesh and returns the reader's final position. Callers compare it
// with the record's size, so a field read too short or too long shows up even if the mesh looks
// right. The flags must be the ones the record was written with.
size_t ReadMesh(Mesh& mesh, const dynamic_array<uint8_t>& bytes, uint32_t flags = 0)
{
    MemoryCacheReader cache(bytes);
    StreamedBinaryReader reader(flags, kMemDefault);
    reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
    mesh.TransferStreamRead(reader);
    return reader.GetCachedReader().EndReading();
}

// Folds the bytes in order into 64 bits with an xor and a multiplication, so moved bytes change
// the result as well as altered ones. The multiplication wraps modulo 2 to the 64th, which is
// defined for unsigned values.
uint64_t Digest(const dynamic_array<uint8_t>& bytes)
{
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes)
        h = (h ^ b) * 1099511628211ull;
    return h;
}

// Compares a read mesh with one made by BuildMesh. It is not a general comparison: the blend-shape
// part expects the names, counts and weights that BuildMesh sets. A failed ASSERT leaves only this
// helper, and the calling test goes on.
void ExpectSameMesh(Mesh& a, Mesh& b)
{
    const SharedMeshData& x = a.GetSharedData();
    const SharedMeshData& y = b.GetSharedData();
    EXPECT_STREQ(a.GetName(), b.GetName());
    // The size assertions stand before the byte comparisons because memcmp takes one length for
    // both buffers; with different sizes it would read past the shorter one.
    ASSERT_EQ(x.vertexData.m_DataSize, y.vertexData.m_DataSize);
    EXPECT_EQ(std::memcmp(x.vertexData.m_Data, y.vertexData.m_Data, x.vertexData.m_DataSize), 0);
    for (int c = 0; c < kShaderChannelCount; ++c)
        EXPECT_EQ(x.vertexData.m_Channels[c], y.vertexData.m_Channels[c]);
    ASSERT_EQ(x.m_IndexBuffer.size(), y.m_IndexBuffer.size());
    EXPECT_EQ(std::memcmp(x.m_IndexBuffer.data(), y.m_IndexBuffer.data(), x.m_IndexBuffer.size()), 0);
    ASSERT_EQ(x.m_SubMeshes.size(), y.m_SubMeshes.size());
    for (size_t i = 0; i < x.m_SubMeshes.size(); ++i)
    {
        EXPECT_EQ(x.m_SubMeshes[i].topology, y.m_SubMeshes[i].topology);
        EXPECT_EQ(x.m_SubMeshes[i].firstByte, y.m_SubMeshes[i].firstByte);
        EXPECT_EQ(x.m_SubMeshes[i].vertexCount, y.m_SubMeshes[i].vertexCount);
        EXPECT_EQ(x.m_SubMeshes[i].localAABB, y.m_SubMeshes[i].localAABB);
    }
    ASSERT_EQ(x.m_Skin.size(), y.m_Skin.size());
    EXPECT_EQ(std::memcmp(x.m_Skin.data(), y.m_Skin.data(), x.m_Skin.size() * sizeof(BoneInfluence)), 0);
    ASSERT_EQ(x.m_BindPose.size(), y.m_BindPose.size());
    // A bind pose is sixteen floats, hence 64 bytes.
    EXPECT_EQ(std::memcmp(x.m_BindPose.data(), y.m_BindPose.data(), x.m_BindPose.size() * 64), 0);
    const BlendShapeData& s = a.GetBlendShapeData();
    const BlendShapeData& t = b.GetBlendShapeData();
    ASSERT_EQ(s.vertices.size(), t.vertices.size());
    // The last blend-shape vertex stands for the list: it is the one the second shape uses, and an
    // error in the stride of earlier entries would have moved it.
    EXPECT_EQ(s.vertices[2].vertex, t.vertices[2].vertex);
    EXPECT_EQ(s.vertices[2].index, t.vertices[2].index);
    ASSERT_EQ(t.shapes.size(), 2u);
    EXPECT_TRUE(t.shapes[0].hasNormals);
    ASSERT_EQ(t.channels.size(), 2u);
    EXPECT_STREQ(t.channels[1].name.c_str(), "blink");
    EXPECT_EQ(t.channels[1].frameIndex, 1);
    EXPECT_EQ(t.fullWeights[1], 50.0f);
    EXPECT_EQ(a.m_BoneNameHashes.size(), b.m_BoneNameHashes.size());
    EXPECT_EQ(a.m_RootBoneNameHash, b.m_RootBoneNameHash);
    EXPECT_EQ(a.m_MeshUsageFlags, b.m_MeshUsageFlags);
    EXPECT_EQ(a.GetBounds(), b.GetBounds());
}

// Gives each test its own pair of meshes: source is filled by BuildMesh, target is left as created
// to be read into. The raw pointers are owned here and released in TearDown.
class MeshStorageRoundTrips : public ::testing::Test
{
protected:
    void SetUp() override
    {
        source = CreateObjectOfClass<Mesh>();
        target = CreateObjectOfClass<Mesh>();
        BuildMesh(*source);
    }
    void TearDown() override
    {
        DestroyObject(source);
        // The baked-collision test destroys target itself and sets the pointer to null, so null
        // can arrive here.
        DestroyObject(target);
    }
    Mesh* source = nullptr;
    Mesh* target = nullptr;
};
} // namespace

TEST_F(MeshStorageRoundTrips, StreamRecordIsTheGoldenAndReadsBackIdentical)
{
    const dynamic_array<uint8_t> bytes = WriteMesh(*source);
    // The bind pose is stored row by row: "e03", the x translation, is the fourth float of the second pose.
    objects_test::LogCapture log;
    // The log capture has to exist before the read, or messages logged during the load would not
    // be counted.
    EXPECT_EQ(ReadMesh(*target, bytes), bytes.size());
    // The search text leaves out the first letter so that it matches both "Corrupt" and "corrupt".
    EXPECT_EQ(log.Count("orrupt"), 0u);
    ExpectSameMesh(*source, *target);
    // In memory the translation sits at elements 12 to 14, while in the record its x is the pose's
    // fourth float. Finding 3 at element 12 shows that the reader undid the row-by-row order.
    EXPECT_EQ(target->GetSharedData().m_BindPose[1].m_Data[12], 3.0f);
    // Written again, the read mesh gives the same bytes; the digest pins the record layout.
    EXPECT_EQ(Digest(WriteMesh(*target)), Digest(bytes));
    // Name 16, sub-meshes 4 + 2 x 44, blend shapes 216, bind poses 132, hashes 12 + 4, flags 4, indices
    // 24, skin 4 + 6 x 32, vertex data 48 + 384, empty compressed record 164, bounds 24, usage 4,
    // baked arrays 8.
    EXPECT_EQ(bytes.size(), 1328u);
    // The sizes added up above include the four-byte counts and the padding: the name is 4 + 9
    // letters + 3 bytes of padding = 16, the indices 4 + 20 = 24, the bind poses 4 + 2 x 64 = 132.
    // A deliberate change of layout has to update both the size and this digest.
    EXPECT_EQ(Digest(bytes), 7255401805465065750ull);
}

TEST_F(MeshStorageRoundTrips, TypeTreeAndTheMatchingReader)
{
    TypeTree tree;
    // The tree is generated from the same mesh that is written below, so it describes exactly the
    // fields in those bytes.
    GenerateTypeTree(*source, "Mesh", tree);
    ASSERT_STREQ(tree.Root().Type(), "Mesh");
    EXPECT_EQ(tree.Root()->m_Version, 8);
    // The walk starts at the field after the first child, so the lowest meta flag bit is not
    // demanded of that first one. A failure prints the field's name.
    for (TypeTreeIterator it = tree.Root().FirstChild().Next(); !it.IsNull(); it = it.Next())
        EXPECT_NE(it->m_MetaFlag & 1u, 0u) << it.Name();
    const dynamic_array<uint8_t> bytes = WriteMesh(*source);
    MemoryCacheReader cache(bytes);
    // The matching reader is given the stored layout as a tree and finds the mesh's fields through
    // it. Here the stored and current layouts agree, so the result must equal that of the plain
    // stream reader, down to the number of bytes consumed.
    SafeBinaryReader reader(0, kMemDefault, tree.Root(), 0, static_cast<int32_t>(bytes.size()), &cache);
    objects_test::LogCapture log;
    target->TransferSafeRead(reader);
    EXPECT_EQ(reader.EndReading(), bytes.size());
    EXPECT_EQ(log.Count("orrupt"), 0u);
    ExpectSameMesh(*source, *target);
}

TEST_F(MeshStorageRoundTrips, CompressionLevelsRebuildTheMeshWithinTheirBits)
{
    // Bits per position component, indexed by compression level. The entry for level 0 only fills
    // the place, as the loop starts at 1.
    const int positionBits[4] = {0, 20, 16, 10};
    for (int level = 1; level <= 3; ++level)
    {
        source->m_MeshCompression = static_cast<uint8_t>(level);
        const dynamic_array<uint8_t> bytes = WriteMesh(*source);
        objects_test::LogCapture log;
        // The same target is read into at each level, so a read also has to replace what the
        // previous level left there.
        EXPECT_EQ(ReadMesh(*target, bytes), bytes.size());
        EXPECT_EQ(log.Count("orrupt"), 0u) << level;
        ASSERT_EQ(target->GetVertexCount(), 6u) << level;
        EXPECT_EQ(target->GetAvailableChannels(), kAllChannels);
        // An extent is half a side, hence the factor 2. The longest side sets one tolerance for
        // all three axes.
        float range = 0;
        for (int k = 0; k < 3; ++k)
            range = std::max(range, 2 * source->GetBounds().GetExtent()[k]);
        // One quantization step is the range divided by the largest code. With a range of 3.125,
        // level 3 has 1023 steps and allows about 0.00306; level 1 has 1048575 and allows about
        // 0.000004, where the added 0.000001 for float rounding matters.
        const float tolerance = range / static_cast<float>((1u << positionBits[level]) - 1) + 1e-6f;
        for (uint32_t v = 0; v < 6; ++v)
        {
            float a[3], b[3];
            std::memcpy(a, source->GetChannelBegin(kShaderChannelVertex, kChannelFormatFloat, 3, v).data, 12);
            std::memcpy(b, target->GetChannelBegin(kShaderChannelVertex, kChannelFormatFloat, 3, v).data, 12);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(a[k], b[k], tolerance) << level;
            const BoneInfluence& skin = target->GetSharedData().m_Skin[v];
            // The restored weights are counted in 31sts, and the counts must still add up to a
            // full weight. For the source weights, 0.75 x 31 = 23.25 rounds to 23 and 0.25 x 31 =
            // 7.75 rounds to 8, together 31.
            int parts = 0;
            for (float w : skin.weight)
                parts += static_cast<int>(std::lround(w * 31));
            EXPECT_EQ(parts, 31);
        }
        EXPECT_EQ(target->GetSharedData().GetIndexCount(), 10u);
    }
    // A live copy keeps the raw data and does not compress.
    const dynamic_array<uint8_t> copy = WriteMesh(*source, TransferCopyLiveObject);
    ReadMesh(*target, copy, TransferCopyLiveObject);
    ExpectSameMesh(*source, *target);
}

TEST_F(MeshStorageRoundTrips, MalformedRecordsAreRefusedAndTheMeshCleared)
{
    // One way of breaking a good mesh: a label for failure messages, the change to make, and the
    // fault text expected in the log.
    struct Case
    {
        const char* name;
        std::function<void(Mesh&)> damage;
        const char* fault;
    };
    // Each case changes one value to just outside its rule or well beyond it. Nine indices from
    // byte 12 end at byte 30 of 20; a shape of two vertices from 2 ends at 4 of 3; two frames from
    // 1 end at 3 of 2 shapes; four bytes fewer leave 380 where the layout needs 384. The fault
    // texts must match the load check word for word.
    const Case cases[] = {
        {"sub-mesh past the indices", [](Mesh& m) { m.GetWritableSharedData().m_SubMeshes[1].indexCount = 9; },
         "a sub-mesh's indices lie outside the index buffer"},
        {"huge first byte", [](Mesh& m) { m.GetWritableSharedData().m_SubMeshes[0].firstByte = 0xFFFFFFF0u; },
         "a sub-mesh's indices lie outside the index buffer"},
        {"topology 6", [](Mesh& m) { m.GetWritableSharedData().m_SubMeshes[0].topology = 6; },
         "a sub-mesh has an unknown topology"},
        {"vertex range", [](Mesh& m) { m.GetWritableSharedData().m_SubMeshes[0].vertexCount = 7; },
         "a sub-mesh's vertex range lies outside the vertices"},
        {"index 6", [](Mesh& m) { m.GetWritableSharedData().m_IndexBuffer[0] = 6; },
         "an index lies outside the vertices"},
        {"short skin", [](Mesh& m) { m.GetWritableSharedData().m_Skin.resize_initialized(5); },
         "the skin does not have one entry per vertex"},
        {"blend-shape vertex 6", [](Mesh& m) { m.GetBlendShapeData().vertices[1].index = 6; },
         "a blend-shape vertex lies outside the vertices"},
        {"shape range", [](Mesh& m) { m.GetBlendShapeData().shapes[1].vertexCount = 2; },
         "a blend shape's range lies outside its vertices"},
        {"channel frames", [](Mesh& m) { m.GetBlendShapeData().channels[1].frameCount = 2; },
         "a blend-shape channel's frames lie outside the shapes"},
        {"full weight 0", [](Mesh& m) { m.GetBlendShapeData().fullWeights[0] = 0; },
         "a blend-shape frame has a full weight of 0"},
        {"small data size", [](Mesh& m) { m.GetWritableSharedData().vertexData.m_DataSize -= 4; },
         "the vertex data is smaller than its layout"},
        {"compression 4", [](Mesh& m) { m.m_MeshCompression = 4; }, "the compression level is above 3"},
    };
    for (const Case& c : cases)
    {
        // A new mesh per case keeps the damage from adding up, so the reported fault can come only
        // from this case's change.
        Mesh* damaged = CreateObjectOfClass<Mesh>();
        BuildMesh(*damaged);
        c.damage(*damaged);
        const dynamic_array<uint8_t> bytes = WriteMesh(*damaged);
        DestroyObject(damaged);
        // A capture per case makes the exact count of 1 refer to this read alone.
        objects_test::LogCapture log;
        ReadMesh(*target, bytes);
        const std::string expected = std::string("Mesh 'RoundTrip' has corrupt data (") + c.fault + "); its data was cleared";
        EXPECT_EQ(log.CountExact(expected), 1u) << c.name;
        EXPECT_EQ(target->GetVertexCount(), 0u) << c.name;
        // Refusal leaves an empty mesh, not a half-read one: no vertices, no indices and a single
        // sub-mesh. That cleared state must itself pass the load check, where a null result means
        // no fault was found.
        EXPECT_TRUE(target->GetSharedData().m_IndexBuffer.empty()) << c.name;
        EXPECT_EQ(target->GetSubMeshCount(), 1u) << c.name;
        EXPECT_EQ(target->CheckLoadedData(), nullptr) << c.name;
    }
    // Truncated records: every prefix reads without reading outside and leaves a sound mesh.
    const dynamic_array<uint8_t> bytes = WriteMesh(*source);
    // The step of 37 is odd, so the cuts fall at all four offsets within a four-byte word and not
    // only between aligned fields. The first prefix is empty and the last, for the 1328-byte
    // record, has 1295 bytes.
    for (size_t cut = 0; cut < bytes.size(); cut += 37)
    {
        dynamic_array<uint8_t> prefix;
        prefix.assign(bytes.begin(), bytes.begin() + cut);
        objects_test::LogCapture log;
        ReadMesh(*target, prefix);
        const char* fault = target->CheckLoadedData();
        // The text after the expectation is streamed only on failure, so the fault is not null
        // when it is printed.
        EXPECT_EQ(fault, nullptr) << cut << " " << fault;
    }
}

namespace
{
// A record of version 5: sub-meshes of version 1 and separate attribute arrays.
struct OldSubMesh
{
    // A strip flag stands where the current sub-mesh has a topology. The member names and the type
    // name go into the type tree that the reader matches against, so they must stay as they are.
    uint32_t firstByte = 0, indexCount = 0, isTriStrip = 0, firstVertex = 0, vertexCount = 0;
    static const char* GetTypeString() { return "SubMesh"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(firstByte);
        TRANSFER(indexCount);
        TRANSFER(isTriStrip);
        TRANSFER(firstVertex);
        TRANSFER(vertexCount);
    }
};
struct OldVector3
{
    float x = 0, y = 0, z = 0;
    static const char* GetTypeString() { return "Vector3f"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(x);
        TRANSFER(y);
        TRANSFER(z);
    }
};
struct OldVector2
{
    float x = 0, y = 0;
    static const char* GetTypeString() { return "Vector2f"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(x);
        TRANSFER(y);
    }
};
// Stands in for a stored mesh when a test needs bytes and a tree in the old layout. The type name
// is the current one; the version and the field list are what differ. The order in Transfer is the
// order of the bytes.
struct OldMesh
{
    std::string m_Name = "Old";
    std::vector<OldSubMesh> m_SubMeshes;
    uint8_t m_MeshCompression = 0;
    std::vector<uint8_t> m_IndexBuffer;
    std::vector<OldVector3> m_Vertices;
    std::vector<OldVector2> m_UV;
    std::vector<OldVector3> m_Normals;
    static const char* GetTypeString() { return "Mesh"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The version recorded in the tree tells the mesh's reader that these are old fields; the
        // current record has version 8.
        transfer.SetVersion(5);
        TRANSFER(m_Name);
        for (OldSubMesh& s : m_SubMeshes)
            (void)s;
        TRANSFER(m_SubMeshes);
        TRANSFER(m_MeshCompression);
        // The single compression byte and the index bytes can end off a four-byte boundary, so
        // each is followed by an alignment. The writer and the tree generator both run this
        // function and therefore agree on the padding.
        transfer.Align();
        TRANSFER(m_IndexBuffer);
        transfer.Align();
        TRANSFER(m_Vertices);
        TRANSFER(m_UV);
        TRANSFER(m_Normals);
    }
};

// Writes any struct with a Transfer function as a record, generates the tree from that same
// struct, and lets the mesh read the bytes through it. This is how a layout the Mesh class does
// not write itself can be tested. A failed ASSERT returns from this helper only.
template <class T> void ReadThroughTree(T& stored, Mesh& mesh)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter cacheWriter(bytes);
    StreamedBinaryWriter writer;
    writer.GetCachedWriter().BeginWriting(&cacheWriter);
    stored.Transfer(writer);
    ASSERT_TRUE(writer.GetCachedWriter().EndWriting());
    TypeTree tree;
    GenerateTypeTree(stored, "Mesh", tree);
    MemoryCacheReader cache(bytes);
    SafeBinaryReader reader(0, kMemDefault, tree.Root(), 0, static_cast<int32_t>(bytes.size()), &cache);
    mesh.TransferSafeRead(reader);
    reader.EndReading();
}
} // namespace

TEST_F(MeshStorageRoundTrips, OlderLayoutsReadIntoTheCurrentRecord)
{
    OldMesh old;
    old.m_SubMeshes.resize(3);
    old.m_SubMeshes[0].indexCount = 3;
    // The flag is 5 and not 1, so the conversion has to treat it as zero or non-zero to arrive at
    // a strip. This sub-mesh and the next have no indices, yet both must be kept.
    old.m_SubMeshes[1].isTriStrip = 5;
    old.m_SubMeshes[2].isTriStrip = 0;
    // Two bytes per index, low byte first: indices 0, 1 and 3, all below the four vertices added
    // next.
    old.m_IndexBuffer = {0, 0, 1, 0, 3, 0};
    for (int v = 0; v < 4; ++v)
    {
        old.m_Vertices.push_back({v * 1.0f, 2.0f, 3.0f});
        old.m_Normals.push_back({0, 0, 1});
    }
    // Only two coordinates for four vertices: the reader has to take the shorter array without
    // reading beyond it. Vertices 2 and 3 keep the zeros of the resize, which is checked on vertex
    // 3.
    old.m_UV = {{0.5f, 0.25f}, {1, 1}};
    objects_test::LogCapture log;
    ReadThroughTree(old, *target);
    EXPECT_EQ(log.Count("orrupt"), 0u);
    ASSERT_EQ(target->GetSubMeshCount(), 3u);
    EXPECT_EQ(target->GetSharedData().m_SubMeshes[0].topology, kPrimitiveTriangles);
    EXPECT_EQ(target->GetSharedData().m_SubMeshes[1].topology, kPrimitiveTriangleStrip);
    EXPECT_EQ(target->GetSharedData().m_SubMeshes[2].topology, kPrimitiveTriangles);
    ASSERT_EQ(target->GetVertexCount(), 4u);
    EXPECT_EQ(target->GetAvailableChannels(), kPos | kNormal | kUV0);
    Vector3f positions[4];
    ASSERT_TRUE(target->ExtractVertices(positions));
    EXPECT_EQ(positions[3].x, 3.0f);
    float uv[2];
    std::memcpy(uv, target->GetChannelBegin(kShaderChannelTexCoord0, kChannelFormatFloat, 2, 0).data, 8);
    EXPECT_EQ(uv[1], 0.25f);
    std::memcpy(uv, target->GetChannelBegin(kShaderChannelTexCoord0, kChannelFormatFloat, 2, 3).data, 8);
    EXPECT_EQ(uv[0], 0.0f); // as the resize filled it

    // An index past the four vertices is refused by the load check.
    old.m_IndexBuffer = {0, 0, 9, 0, 1, 0};
    // The target still holds the good mesh from the first read, so a vertex count of 0 afterwards
    // shows that the refusal also cleared older data. The log is the same one, and the first read
    // added nothing to it.
    ReadThroughTree(old, *target);
    EXPECT_EQ(log.Count("an index lies outside the vertices"), 1u);
    EXPECT_EQ(target->GetVertexCount(), 0u);
}

namespace
{
using objects_test::SwapScalars;
} // namespace

TEST_F(MeshStorageRoundTrips, TheByteSwappedTwinReadsBackIdentical)
{
    // The twin's vertex components and index bytes are in the other byte order too.
    Mesh* other = CreateObjectOfClass<Mesh>();
    BuildMesh(*other);
    // The index and vertex data are stored as plain byte arrays, which a swap of the record's
    // scalars leaves alone. Their contents are therefore turned here, before writing, and the rest
    // of the record afterwards.
    other->SwapIndexBytes();
    other->GetWritableSharedData().vertexData.SwapEndianness();
    dynamic_array<uint8_t> bytes = WriteMesh(*other);
    TypeTree tree;
    GenerateTypeTree(*other, "Mesh", tree);
    DestroyObject(other);
    // The walk follows the tree from offset 0 and returns where it ended. Ending at the record's
    // size means that the tree covered all of the bytes.
    EXPECT_EQ(SwapScalars(tree.Root(), bytes.data(), 0), bytes.size());

    MemoryCacheReader cache(bytes);
    // The swapped reader turns the scalars back as it reads, and the mesh must restore its own
    // index and vertex bytes. The result is compared with the source, which was never swapped.
    StreamedBinaryReaderSwapped reader(TransferSwapBytes, kMemDefault);
    reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
    objects_test::LogCapture log;
    target->TransferStreamReadSwapped(reader);
    EXPECT_EQ(reader.GetCachedReader().EndReading(), bytes.size());
    EXPECT_EQ(log.Count("orrupt"), 0u);
    ExpectSameMesh(*source, *target);
}

namespace
{
// One corpus entry: the reader's mode byte, then the record.
void CorpusEntry(const std::string& name, uint8_t mode, const dynamic_array<uint8_t>& bytes)
{
    // Mode 0 is the stream reader, 1 its swapped form, 2 the type-tree reader and 3 that one
    // swapped. The entry for level 2 through the type tree is thus a 2 followed by the record.
    std::vector<uint8_t> entry(1, mode);
    entry.insert(entry.end(), bytes.begin(), bytes.end());
    KeepCorpusEntry("TORVO_MESH_RECORDS_CORPUS", KeptCorpusFolder(__FILE__, 3, "mesh_records"), name, entry);
}
} // namespace

// The fuzz corpus of the mesh record readers: the code-made mesh at levels 0 to 3 for each reader, its
// byte-swapped twin, and the malformed records of the load check. It must equal the kept corpus; with
// TORVO_MESH_RECORDS_CORPUS naming a folder it is written there instead.
TEST_F(MeshStorageRoundTrips, MeshRecordCorpus)
{
    for (int level = 0; level <= 3; ++level)
    {
        source->m_MeshCompression = static_cast<uint8_t>(level);
        const dynamic_array<uint8_t> bytes = WriteMesh(*source);
        // The same record serves both readers; only the mode byte and the name differ. The names
        // identify the kept entries, so renaming one changes the corpus.
        CorpusEntry("level" + std::to_string(level) + "_stream", 0, bytes);
        CorpusEntry("level" + std::to_string(level) + "_typetree", 2, bytes);
    }
    source->m_MeshCompression = 0;
    Mesh* other = CreateObjectOfClass<Mesh>();
    BuildMesh(*other);
    other->SwapIndexBytes();
    other->GetWritableSharedData().vertexData.SwapEndianness();
    dynamic_array<uint8_t> swapped = WriteMesh(*other);
    TypeTree tree;
    GenerateTypeTree(*other, "Mesh", tree);
    DestroyObject(other);
    SwapScalars(tree.Root(), swapped.data(), 0);
    // One swapped record is enough for both swapped readers, as the tree describes the same bytes
    // that the stream reader expects.
    CorpusEntry("level0_swapped", 1, swapped);
    CorpusEntry("level0_typetree_swapped", 3, swapped);
    // Five of the faults from the malformed-record test, with the same values, kept for the stream
    // reader only.
    const std::pair<const char*, std::function<void(Mesh&)>> damaged[] = {
        {"bad_submesh_range", [](Mesh& m) { m.GetWritableSharedData().m_SubMeshes[1].indexCount = 9; }},
        {"bad_index", [](Mesh& m) { m.GetWritableSharedData().m_IndexBuffer[0] = 6; }},
        {"bad_blendshape_index", [](Mesh& m) { m.GetBlendShapeData().vertices[1].index = 6; }},
        {"small_data_size", [](Mesh& m) { m.GetWritableSharedData().vertexData.m_DataSize -= 4; }},
        {"short_skin", [](Mesh& m) { m.GetWritableSharedData().m_Skin.resize_initialized(5); }},
    };
    for (const auto& [name, damage] : damaged)
    {
        Mesh* mesh = CreateObjectOfClass<Mesh>();
        BuildMesh(*mesh);
        damage(*mesh);
        CorpusEntry(name, 0, WriteMesh(*mesh));
        DestroyObject(mesh);
    }
}

namespace
{
// A current-version record with a changed field list: an unknown field first, no sub-meshes, no
// usage flags, and the vertex data and indices in their places.
struct ChangedMesh
{
    std::string m_Name = "Changed";
    // The mesh has no field of this name, so the reader must step over its four bytes and still
    // find the fields behind it.
    int32_t m_Unknown = 77;
    uint8_t m_MeshCompression = 0;
    // Three 16-bit indices, low byte first: 2, 1, 0. The first byte is therefore 2, which the test
    // looks for.
    std::vector<uint8_t> m_IndexBuffer = {2, 0, 1, 0, 0, 0};
    VertexData m_VertexData;
    static const char* GetTypeString() { return "Mesh"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(8);
        TRANSFER(m_Name);
        TRANSFER(m_Unknown);
        TRANSFER(m_MeshCompression);
        transfer.Align();
        TRANSFER(m_IndexBuffer);
        transfer.Align();
        TRANSFER(m_VertexData);
    }
};
} // namespace

TEST_F(MeshStorageRoundTrips, AChangedFieldListKeepsWhatTheRecordLacks)
{
    ChangedMesh changed;
    ASSERT_TRUE(changed.m_VertexData.Resize(3, kPos | kUV0, 0, kSingleStreamMasks, kDefaultChannelFormats));
    const float p[3] = {4, 5, 6};
    // Two strides past the start of the position channel is the third vertex, whose y of 5 is
    // checked after the read.
    std::memcpy(changed.m_VertexData.GetChannelPointer(kShaderChannelVertex) + 2 * changed.m_VertexData.GetStride(0), p, 12);
    // Set before the read to a value the record cannot supply: finding 9 afterwards shows that an
    // absent field is left alone and not reset.
    target->m_MeshUsageFlags = 9;
    objects_test::LogCapture log;
    ReadThroughTree(changed, *target);
    EXPECT_EQ(log.Count("orrupt"), 0u);
    EXPECT_STREQ(target->GetName(), "Changed");
    EXPECT_EQ(target->m_MeshUsageFlags, 9u);
    EXPECT_EQ(target->GetSubMeshCount(), 1u);
    ASSERT_EQ(target->GetVertexCount(), 3u);
    EXPECT_EQ(target->GetAvailableChannels(), kPos | kUV0);
    Vector3f positions[3];
    ASSERT_TRUE(target->ExtractVertices(positions));
    EXPECT_EQ(positions[2].y, 5.0f);
    ASSERT_EQ(target->GetSharedData().GetIndexCount(), 3u);
    EXPECT_EQ(target->GetSharedData().m_IndexBuffer[0], 2);
}

namespace
{
// A current-version record that names only the mesh and its compression level: no indices, skin,
// vertex data or compressed data.
struct BareMesh
{
    std::string m_Name = "Bare";
    uint8_t m_MeshCompression = 0;
    static const char* GetTypeString() { return "Mesh"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(8);
        TRANSFER(m_Name);
        TRANSFER(m_MeshCompression);
        transfer.Align();
    }
};

// Works like ReadThroughTree, but can turn the record into the other byte order. The swap needs
// the finished tree and must come before the reader opens the bytes, and the reader's flag has to
// agree with it, or the name's length would be misread.
void ReadBareThroughTree(BareMesh& stored, Mesh& mesh, bool swapped)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter cacheWriter(bytes);
    StreamedBinaryWriter writer;
    writer.GetCachedWriter().BeginWriting(&cacheWriter);
    stored.Transfer(writer);
    ASSERT_TRUE(writer.GetCachedWriter().EndWriting());
    TypeTree tree;
    GenerateTypeTree(stored, "Mesh", tree);
    if (swapped)
        objects_test::SwapScalars(tree.Root(), bytes.data(), 0);
    MemoryCacheReader cache(bytes);
    const TransferInstructionFlags flags = swapped ? TransferInstructionFlags{TransferSwapBytes} : 0u;
    SafeBinaryReader reader(flags, kMemDefault, tree.Root(), 0,
                            static_cast<int32_t>(bytes.size()), &cache);
    mesh.TransferSafeRead(reader);
    reader.EndReading();
}
} // namespace

// A stored record without the data fields leaves the mesh's data as it was: compressed without
// m_CompressedMesh restores nothing, and a byte-swapped record without m_IndexBuffer swaps none of the
// index bytes the mesh already has.
TEST_F(MeshStorageRoundTrips, ARecordWithoutItsDataFieldsKeepsTheMeshData)
{
    // The three rounds are a compressed record in native order, an uncompressed one in swapped
    // order, and an uncompressed one in native order as the plain case.
    for (const auto& [compression, swapped] : {std::pair{1, false}, std::pair{0, true}, std::pair{0, false}})
    {
        SCOPED_TRACE(testing::Message() << "compression " << compression << (swapped ? ", swapped" : ""));
        // The full mesh is read again in each round, because the bare record of the round before
        // has renamed the target. This also gives the target data that can be seen to survive.
        ASSERT_EQ(ReadMesh(*target, WriteMesh(*source)), WriteMesh(*source).size());
        BareMesh bare;
        bare.m_MeshCompression = static_cast<uint8_t>(compression);
        objects_test::LogCapture log;
        ReadBareThroughTree(bare, *target, swapped);
        EXPECT_EQ(log.Count("orrupt"), 0u);
        EXPECT_STREQ(target->GetName(), "Bare");
        const SharedMeshData& read = target->GetSharedData();
        const SharedMeshData& built = source->GetSharedData();
        ASSERT_EQ(target->GetVertexCount(), source->GetVertexCount());
        ASSERT_EQ(read.m_IndexBuffer.size(), built.m_IndexBuffer.size());
        // A wrongly swapped buffer keeps its size, so the bytes are compared too: index 1 is
        // stored as 1, 0 and would turn into 0, 1.
        EXPECT_TRUE(
            std::equal(read.m_IndexBuffer.begin(), read.m_IndexBuffer.end(), built.m_IndexBuffer.begin()));
        EXPECT_EQ(read.m_Skin.size(), built.m_Skin.size());
    }
}

namespace
{
// A cooker that records the baked bytes it is handed and answers a handle of its own per call.
class RecordingBakedCooker : public MeshCollisionCooker
{
public:
    // The tests here read ready-made bytes, so cooking from the mesh itself just answers null.
    void* CreateSharedCollisionMesh(Mesh&, bool) override { return nullptr; }
    void ReleaseSharedCollisionMesh(void* kitMesh, bool convex) override
    {
        released.push_back({kitMesh, convex});
    }
    void* CreateCollisionMeshFromBakedBytes(const uint8_t* bytes, size_t count, bool convex) override
    {
        // The bytes are copied, since the pointer is only relied on during the call. The call's
        // position in this list also picks the handle, so the first call gets handle 0.
        made.push_back({std::vector<uint8_t>(bytes, bytes + count), convex});
        return &handles[made.size() - 1];
    }
    std::vector<std::pair<std::vector<uint8_t>, bool>> made;
    std::vector<std::pair<void*, bool>> released;
    // Only the addresses matter, as distinct handles. There are eight, so a test may make at most
    // eight collision meshes; the one below makes three.
    int handles[8] = {};
};

// The record with its two trailing baked arrays (written empty) replaced by these bytes.
dynamic_array<uint8_t> WithBakedArrays(const dynamic_array<uint8_t>& record,
                                       const std::vector<uint8_t>& convex,
                                       const std::vector<uint8_t>& triangles)
{
    // Cuts off the last eight bytes, the two four-byte counts of 0. This holds only for a record
    // that ends with both arrays empty, which the test asserts before calling.
    std::vector<uint8_t> bytes(record.begin(), record.end() - 8);
    // Convex first, then triangles: the order in which the record stores them.
    for (const std::vector<uint8_t>* array : {&convex, &triangles})
    {
        const int32_t count = (int32_t)array->size();
        const uint8_t* c = reinterpret_cast<const uint8_t*>(&count);
        bytes.insert(bytes.end(), c, c + 4);
        bytes.insert(bytes.end(), array->begin(), array->end());
        // Each array is filled up to a four-byte boundary. Three convex bytes take 4 + 3 + 1 = 8
        // and five triangle bytes 4 + 5 + 3 = 12.
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }
    dynamic_array<uint8_t> out;
    out.assign(bytes.data(), bytes.data() + bytes.size());
    return out;
}
} // namespace

// A stored mesh's baked collision bytes become its collision meshes through the installed cooker: each
// non-empty array once, convex or triangle; an empty array leaves its mesh as it was.
TEST_F(MeshStorageRoundTrips, BakedCollisionArraysBecomeTheMeshCollisionMeshes)
{
    RecordingBakedCooker cooker;
    // The cooker is installed for the whole process but lives on this test's stack, so it is taken
    // out again at the end.
    SetMeshCollisionCooker(&cooker);
    const dynamic_array<uint8_t> record = WriteMesh(*source);
    ASSERT_EQ(0, std::memcmp(record.end() - 8, "\0\0\0\0\0\0\0\0", 8)) << "both arrays are written empty";
    const std::vector<uint8_t> convex = {1, 2, 3}, triangles = {9, 8, 7, 6, 5};

    const dynamic_array<uint8_t> both = WithBakedArrays(record, convex, triangles);
    EXPECT_EQ(ReadMesh(*target, both), both.size());
    ASSERT_EQ(2u, cooker.made.size());
    EXPECT_EQ(convex, cooker.made[0].first);
    EXPECT_TRUE(cooker.made[0].second);
    EXPECT_EQ(triangles, cooker.made[1].first);
    EXPECT_FALSE(cooker.made[1].second);
    EXPECT_EQ(&cooker.handles[0], target->GetSharedConvexMesh());
    EXPECT_EQ(&cooker.handles[1], target->GetSharedTriangleMesh());

    // Convex bytes only: the convex mesh is replaced (the old one released), the triangle mesh stays.
    const dynamic_array<uint8_t> convexOnly = WithBakedArrays(record, {4, 4}, {});
    EXPECT_EQ(ReadMesh(*target, convexOnly), convexOnly.size());
    // The empty triangle array makes no call, so the list grows by one and not by two. The new
    // convex mesh gets handle 2, while handle 1 stays in place.
    ASSERT_EQ(3u, cooker.made.size());
    ASSERT_EQ(1u, cooker.released.size());
    EXPECT_EQ(&cooker.handles[0], cooker.released[0].first);
    EXPECT_EQ(&cooker.handles[2], target->GetSharedConvexMesh());
    EXPECT_EQ(&cooker.handles[1], target->GetSharedTriangleMesh());

    // The written record stays as stored: both arrays empty.
    const dynamic_array<uint8_t> rewritten = WriteMesh(*target);
    EXPECT_EQ(0, std::memcmp(rewritten.end() - 8, "\0\0\0\0\0\0\0\0", 8));
    // The target still holds handles from this cooker, so it is destroyed while the cooker is
    // installed and alive. Setting the pointer to null keeps TearDown from destroying the mesh a
    // second time.
    DestroyObject(target);
    target = nullptr;
    SetMeshCollisionCooker(nullptr);
}
