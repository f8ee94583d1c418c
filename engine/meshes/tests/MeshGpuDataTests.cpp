// The GPU side of meshes over a device whose buffers are memory: vertex formats and their declarations
// (aliased texture coordinates, default streams, the cache), the upload with its triangle-list copies, and
// the buffers and ranges of a draw.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/gfx/GfxDeviceNull.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfx/programs/tests/VertexDeclarationTestCache.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/objects/DestroyObject.h"

namespace
{
// Adds readable storage to whichever buffer class is given as Base. The tests look at bytes to see
// exactly what was uploaded.
template <class Base> class MemoryBuffer : public Base
{
public:
    std::vector<uint8_t> bytes;
    // Filled in by UpdateBuffer for index buffers; on a vertex buffer it keeps its 0.
    uint32_t lastFlag = 0;
};

// Takes over buffers and vertex declarations and leaves everything else to the null device. Each
// buffer it creates is a MemoryBuffer, and the casts in UpdateBuffer and Bytes depend on that.
class MemoryDevice : public GfxDeviceNull
{
public:
    gfx_programs_test::CountingDeclarationCache declarations;

    // Done here and not left to a base destructor, where virtual calls would no longer reach the
    // overrides of this class and declarations would already be gone.
    ~MemoryDevice() override { ReleaseDefaultVertexBuffers(); }
    VertexBuffer* CreateVertexBuffer() override { return Register(new MemoryBuffer<VertexBuffer>()); }
    IndexBuffer* CreateIndexBuffer() override { return Register(new MemoryBuffer<IndexBuffer>()); }
    void UpdateBuffer(GfxBuffer* buffer, int32_t usage, int32_t, size_t size, const void* data,
                      uint32_t flag) override
    {
        std::vector<uint8_t>& bytes = Bytes(buffer);
        // Each update replaces the whole contents. Zeroing first means that null data leaves a
        // buffer of the asked size filled with zeros.
        bytes.assign(size, 0);
        if (data != nullptr)
            std::memcpy(bytes.data(), data, size);
        buffer->SetBufferSize(size);
        buffer->SetUsage(usage);
        // The target tells which of the two MemoryBuffer types this is, so the cast must stay
        // behind this test.
        if (buffer->GetTarget() == kGfxBufferTargetIndex)
            static_cast<MemoryBuffer<IndexBuffer>*>(buffer)->lastFlag = flag;
    }
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        // Unregistering needs a live buffer, so it comes before the delete; it is the counterpart
        // of the call in Register.
        UnregisterBuffer(buffer);
        delete buffer;
    }
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout) override
    {
        return declarations.GetVertexDeclaration(layout);
    }
    // Works only for buffers made by this device. The result is a reference into the buffer: it
    // changes with the next update and dies with the buffer.
    static std::vector<uint8_t>& Bytes(GfxBuffer* buffer)
    {
        if (buffer->GetTarget() == kGfxBufferTargetIndex)
            return static_cast<MemoryBuffer<IndexBuffer>*>(buffer)->bytes;
        return static_cast<MemoryBuffer<VertexBuffer>*>(buffer)->bytes;
    }
    // Returns a copy read as 16-bit indices; an odd last byte would be dropped, as 5 bytes give 2
    // indices.
    static std::vector<uint16_t> Indices(GfxBuffer* buffer)
    {
        const std::vector<uint8_t>& bytes = Bytes(buffer);
        std::vector<uint16_t> out(bytes.size() / 2);
        std::memcpy(out.data(), bytes.data(), out.size() * 2);
        return out;
    }

private:
    template <class T> T* Register(T* buffer)
    {
        RegisterBuffer(buffer);
        return buffer;
    }
};

// Swaps in a MemoryDevice and a private copy of the graphics caps for each test. Both are global,
// so TearDown has to put them back or later tests would run with them.
class MeshGpuData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A copy by value, taken before a test changes defaultChannelMask.
        m_Caps = GetGraphicsCaps();
        // The device is fetched by reference, so it is asked for only if there is one; otherwise
        // null is remembered and later restored.
        m_Previous = IsGfxDevice() ? &GetGfxDevice() : nullptr;
        m_Device = new MemoryDevice();
        SetGfxDevice(m_Device);
    }
    void TearDown() override
    {
        // The order matters: meshes go while the device that made their buffers is still current,
        // then the previous device is put back, and only then is this one deleted, so the global
        // never points to a deleted device.
        for (Object* o : m_Objects)
            DestroyObject(o);
        SetGfxDevice(m_Previous);
        delete m_Device;
        GetGraphicsCaps() = m_Caps;
    }
    // Writes the sub-meshes straight into the shared data without SetMeshIndices, which lets a
    // test store lists such as a quad with a fifth index. The mesh belongs to the fixture, and
    // TearDown destroys it.
    Mesh* MakeMesh(uint32_t vertexCount, uint32_t channels,
                   const std::vector<std::pair<int32_t, std::vector<uint16_t>>>& subMeshes)
    {
        Mesh* mesh = CreateObjectOfClass<Mesh>();
        m_Objects.push_back(mesh);
        mesh->ResizeVertices(vertexCount, channels);
        SharedMeshData& data = mesh->GetWritableSharedData();
        // A new mesh already has a sub-mesh, so both lists are emptied first. An empty subMeshes
        // argument then really gives a mesh with none.
        data.m_IndexBuffer.clear();
        data.m_SubMeshes.clear();
        for (const auto& [topology, indices] : subMeshes)
        {
            SubMesh sub;
            sub.topology = topology;
            // The buffer's size before appending is this sub-mesh's start: after a first sub-mesh
            // of three indices the next begins at byte 6.
            sub.firstByte = static_cast<uint32_t>(data.m_IndexBuffer.size());
            sub.indexCount = static_cast<uint32_t>(indices.size());
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(indices.data());
            for (size_t i = 0; i < indices.size() * 2; ++i)
                data.m_IndexBuffer.push_back(bytes[i]);
            data.m_SubMeshes.push_back(sub);
        }
        // Runs after the indices are in place, since the vertex range of a sub-mesh follows from
        // them.
        for (uint32_t i = 0; i < mesh->GetSubMeshCount(); ++i)
            mesh->RecalculateSubMeshVertexRange(i);
        // The data was written directly, so the change has to be announced by hand before anything
        // is uploaded.
        mesh->SetChannelsDirty(channels, true);
        return mesh;
    }

    GraphicsCaps m_Caps;
    GfxDevice* m_Previous = nullptr;
    MemoryDevice* m_Device = nullptr;
    std::vector<Object*> m_Objects;
};

// Channels that are not named keep the default ChannelInfo, which the tests treat as empty. If a
// channel is named twice, the later entry wins.
VertexChannelsLayout Layout(std::initializer_list<std::pair<int, ChannelInfo>> channels)
{
    VertexChannelsLayout layout;
    for (const auto& [channel, info] : channels)
        layout.channels[channel] = info;
    return layout;
}

TEST_F(MeshGpuData, DeclarationsAliasTexCoordsAndUseDefaultStreams)
{
    // The fields are stream, offset, format and dimension. Three floats fill bytes 0 to 11, so the
    // texture coordinate starts at 12 in the same stream.
    const ChannelInfo position{0, 0, kChannelFormatFloat, 3};
    const ChannelInfo uv{0, 12, kChannelFormatFloat, 2};
    const ChannelInfo groupZeroColor{1, 0, kChannelFormatColor, 4};
    struct Case
    {
        const char* name;
        VertexChannelsLayout layout;
        // Bit n stands for channel n: required goes into the caps as defaultChannelMask, and mask
        // is what the draw asks for. 0x19 is channels 0, 3 and 4; 0x83 is channels 0, 1 and 7.
        uint32_t required, mask;
        int channel;
        ChannelInfo expected;
    };
    // The layouts use stream 0 alone, so a default stream lands in slot 1. Texture coordinates
    // fall back on a lower set and never on a higher one: with only channel 4 present, channel 3
    // stays empty unless it is required. Normal and tangent share one default stream at offsets 0
    // and 4.
    const Case cases[] = {
        {"UV1 aliases UV0", Layout({{0, position}, {3, uv}}), 0, 0x19, 4, uv},
        {"UV0 without a lower set stays empty", Layout({{0, position}, {4, uv}}), 0, 0x19, 3, ChannelInfo{}},
        {"UV0 without a lower set reads zeros when required", Layout({{0, position}, {4, uv}}), 0x08, 0x19, 3,
         ChannelInfo{1, 4, kChannelFormatColor, 4}},
        {"missing colour is white from group 0", Layout({{0, position}}), 0x04, 0x05, 2, groupZeroColor},
        {"missing normal from group 1", Layout({{0, position}}), 0x82, 0x83, 1,
         ChannelInfo{1, 0, kChannelFormatColor, 4}},
        {"missing tangent shares group 1", Layout({{0, position}}), 0x82, 0x83, 7,
         ChannelInfo{1, 4, kChannelFormatColor, 4}},
        {"unrequired channels stay empty", Layout({{0, position}, {3, uv}}), 0, 0x01, 3, ChannelInfo{}},
    };
    for (const Case& c : cases)
    {
        // Set before the format is created and built, because the result depends on it and the
        // previous row left its own value.
        GetGraphicsCaps().defaultChannelMask = c.required;
        MeshVertexFormat format(c.layout);
        const VertexChannelsLayout built = format.BuildDeclarationLayout(c.mask, nullptr);
        EXPECT_EQ(built.channels[c.channel], c.expected) << c.name;
    }
}

TEST_F(MeshGpuData, FormatsAreSharedAndDeclarationsCached)
{
    // Colour, channel 2, is required but absent from the layout, so the declaration has to take it
    // from a default stream.
    GetGraphicsCaps().defaultChannelMask = 0x04;
    const VertexChannelsLayout layout = Layout({{0, ChannelInfo{0, 0, kChannelFormatFloat, 3}}});
    MeshVertexFormat* a = GetMeshVertexFormatManager().GetMeshVertexFormat(layout);
    MeshVertexFormat* b = GetMeshVertexFormatManager().GetMeshVertexFormat(layout);
    EXPECT_EQ(a, b);
    EXPECT_NE(a->GetIdentifier(), 0u);
    VertexDeclaration* first = a->GetVertexDeclaration(0x05);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(a->GetVertexDeclaration(0x05), first);
    // Channels neither present, required nor texture coordinates are masked off before the lookup.
    EXPECT_EQ(a->GetVertexDeclaration(0x87), a->GetVertexDeclaration(0x05));
    // Four lookups led to one creation. 0x87 is 0x05 plus 0x82, normal and tangent, which this
    // layout lacks and the caps do not require, so it reduces to 0x05.
    EXPECT_EQ(m_Device->declarations.created.load(), 1);
    const auto* made = static_cast<const gfx_programs_test::LayoutDeclaration*>(first);
    EXPECT_EQ(made->layout.channels[kShaderChannelColor], (ChannelInfo{1, 0, kChannelFormatColor, 4}));
}

TEST_F(MeshGpuData, UploadWritesStreamsIndicesAndTriangleCopies)
{
    GetGraphicsCaps().defaultChannelMask = 0;
    // The second strip repeats index 2, which makes two of its three triangles degenerate, and the
    // quad list has a fifth index left over. Both must stay in the stored indices but drop out of
    // the triangle copies.
    Mesh* mesh = MakeMesh(6, 0x01,
                          {{kPrimitiveTriangles, {0, 1, 2}},
                           {kPrimitiveTriangleStrip, {0, 1, 2, 3}},
                           {kPrimitiveTriangleStrip, {0, 1, 2, 2, 3}},
                           {kPrimitiveQuads, {0, 1, 2, 3, 4}}});
    MeshBuffers buffers;
    ASSERT_TRUE(mesh->GetMeshBuffers(buffers, 0x01));
    EXPECT_EQ(buffers.streamCount, 1);
    EXPECT_EQ(buffers.streams[0].stride, 12u);
    // Six vertices of 12 bytes each, three floats per position.
    EXPECT_EQ(MemoryDevice::Bytes(buffers.streams[0].buffer).size(), 72u);
    ASSERT_NE(buffers.indexBuffer, nullptr);
    // The stored 17 indices, then the strips' and the quad's triangle lists.
    EXPECT_EQ(MemoryDevice::Indices(buffers.indexBuffer),
              (std::vector<uint16_t>{0, 1, 2, 0, 1, 2, 3, 0, 1, 2, 2, 3, 0, 1, 2, 3,
                                     4, 0, 1, 2, 2, 1, 3, 0, 1, 2, 0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(static_cast<MemoryBuffer<IndexBuffer>*>(buffers.indexBuffer)->lastFlag, 0u);
    const SharedMeshData& data = mesh->GetSharedData();
    // The copies start right behind the stored indices: (3 + 4 + 5 + 5) * 2 = 34.
    EXPECT_EQ(data.m_SubMeshes[1].triangleFirstByte, 34u);
    EXPECT_EQ(data.m_SubMeshes[1].triangleIndexCount, 6u);
    // Of the triangles (0, 1, 2), (1, 2, 2) and (2, 2, 3), just the first has three different
    // corners and is kept.
    EXPECT_EQ(data.m_SubMeshes[2].triangleIndexCount, 3u);
    // One whole quad gives two triangles; the leftover index 4 adds nothing.
    EXPECT_EQ(data.m_SubMeshes[3].triangleIndexCount, 6u);

    // Quads draw through their copy unless strips are emulated; strips only when they are.
    const DrawRange quads = mesh->GetSubMeshDrawRange(3, false);
    EXPECT_EQ(quads.topology, kPrimitiveTriangles);
    // The quad's copy follows those of the two strips, at 34 + (6 + 3) * 2 = 52.
    EXPECT_EQ(quads.firstByte, data.m_SubMeshes[3].triangleFirstByte);
    EXPECT_EQ(mesh->GetSubMeshDrawRange(3, true).topology, kPrimitiveQuads);
    EXPECT_EQ(mesh->GetSubMeshDrawRange(1, false).topology, kPrimitiveTriangleStrip);
    // The emulated strip draws the six indices of its triangle copy instead of the four stored
    // ones.
    EXPECT_EQ(mesh->GetSubMeshDrawRange(1, true).indexCount, 6u);
    // A sub-mesh index past the end draws the last one.
    EXPECT_EQ(mesh->GetSubMeshDrawRange(7, true).firstByte, mesh->GetSubMeshDrawRange(3, true).firstByte);
}

TEST_F(MeshGpuData, TriangleOnlyIndicesUploadFromTheSharedData)
{
    Mesh* mesh = MakeMesh(3, 0x01, {{kPrimitiveTriangles, {0, 1, 2}}});
    mesh->CreateMesh();
    const SharedMeshRenderingData& rendering = mesh->GetRenderingData();
    ASSERT_NE(rendering.indexBuffer, nullptr);
    // The flag is 1 here and 0 in the test with strips and quads, which tells an upload straight
    // from the shared indices from one that had triangle copies to add.
    EXPECT_EQ(static_cast<MemoryBuffer<IndexBuffer>*>(rendering.indexBuffer)->lastFlag, 1u);
    // One CreateMesh clears both dirty bits, so vertex and index data count as uploaded.
    EXPECT_EQ(mesh->GetMeshFlags() & (kMeshVertexDataDirty | kMeshIndexDataDirty), 0);
}

TEST_F(MeshGpuData, MeshWithoutVerticesHasNoBuffers)
{
    Mesh* mesh = MakeMesh(0, 0x01, {});
    MeshBuffers buffers;
    // A leftover count, so the 0 expected below shows that a refused call resets the record and
    // does not just leave it alone.
    buffers.streamCount = 3;
    EXPECT_FALSE(mesh->GetMeshBuffers(buffers, 0x01));
    EXPECT_EQ(buffers.streamCount, 0);
    EXPECT_EQ(buffers.indexBuffer, nullptr);
    EXPECT_EQ(buffers.declaration, nullptr);

    // Vertices without indices: streams only.
    Mesh* points = MakeMesh(4, 0x01, {});
    ASSERT_TRUE(points->GetMeshBuffers(buffers, 0x01));
    EXPECT_EQ(buffers.indexBuffer, nullptr);
    EXPECT_EQ(buffers.streamCount, 1);
}

TEST_F(MeshGpuData, RenderDataWithoutSubMeshesGivesNoRange)
{
    // Four vertices but no sub-mesh: there are streams to bind and nothing to pick a draw range
    // from, so the call must return false.
    Mesh* mesh = MakeMesh(4, 0x01, {});
    mesh->CreateMesh();
    MeshRenderData data;
    data.Init(*mesh, nullptr, 7);
    MeshBuffers buffers;
    DrawRange range;
    EXPECT_FALSE(GetMeshBuffersAndDrawRange(data, 0x01, 0, buffers, range));
    // Pairs with Init and comes before TearDown destroys the mesh.
    data.Release();
}

TEST_F(MeshGpuData, AdditionalStreamsFollowTheMeshesOwnAndNeverPassFourSlots)
{
    GetGraphicsCaps().defaultChannelMask = 0;
    Mesh* mesh = MakeMesh(4, 0x01, {{kPrimitiveTriangles, {0, 1, 2}}});
    // Holds colours only, for the same four vertices, and has no indices of its own.
    Mesh* colors = MakeMesh(4, 0x04, {});
    MeshBuffers buffers;
    ASSERT_TRUE(mesh->GetMeshBuffers(buffers, 0x05, colors));
    ASSERT_EQ(buffers.streamCount, 2);
    // The second slot refers to the colour mesh's own buffer; its data is not copied into the
    // first mesh.
    EXPECT_EQ(buffers.streams[1].buffer, colors->GetRenderingData().streams[0].buffer);
    const auto* made = static_cast<const gfx_programs_test::LayoutDeclaration*>(buffers.declaration);
    ASSERT_NE(made, nullptr);
    // The mesh itself takes slot 0, so the colour channel must be renumbered to the slot its
    // stream was given.
    EXPECT_EQ(made->layout.channels[kShaderChannelColor].stream, 1);

    // Appending keeps what is there; a full record takes no fifth stream.
    buffers.streamCount = 4;
    // Kept to show that appending to a full record leaves the declaration as it was, along with
    // the stream count.
    VertexDeclaration* declaration = buffers.declaration;
    ASSERT_TRUE(mesh->GetMeshBuffers(buffers, 0x05, colors, true));
    EXPECT_EQ(buffers.streamCount, 4);
    EXPECT_EQ(buffers.declaration, declaration);
}
} // namespace
