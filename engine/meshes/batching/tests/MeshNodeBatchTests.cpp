// Mesh node batches on a device that records every call: where runs start and end, what each run draws,
// the per-mesh and per-layout tests and the sprite vertex writer.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/memory/LabeledNew.h"
#include "engine/gfx/GfxDeviceNull.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/meshes/batching/MeshNodeBatch.h"

namespace
{
// The fixture builds small meshes and a queue of nodes, hands them to DrawMeshNodeBatch and
// compares the resulting device calls, written out as strings, with an exact expected list. Draw
// gives node i its index as x translation, so the number after "matrix" or "batch mesh" tells
// which node the call belongs to. RecordingDevice and the DrawOne callback append to the same
// list, which keeps the order between device calls and nodes drawn alone. Node data must give its
// mesh references back before the meshes are destroyed, because a TestMesh checks its reference
// count at the end. The later tests call the rule functions and the sprite writer directly,
// without a device.
constexpr uint32_t kPositionUV = 0x09; // position and texture coordinate 0

// A made-up non-null address: the recording device hands it out and ignores it when it comes back,
// so it must not be dereferenced.
VertexDeclaration* const kDeclaration = reinterpret_cast<VertexDeclaration*>(uintptr_t(0x1000));

// Turns the interesting device calls into one string apiece, in call order. Functions that are not
// overridden go to the null device and leave no trace in the list.
class RecordingDevice : public GfxDeviceNull
{
public:
    std::vector<std::string> calls;
    bool tessellationActive = false;

    void SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t transformType) override
    {
        // Element 12 is the x translation, which Draw sets to the node index: "matrix 2 type 4" is
        // node 2 with transform type 4.
        calls.push_back("matrix " + std::to_string(static_cast<int>(matrix[12])) + " type " +
                        std::to_string(transformType));
    }
    // Only stage 4 reports the switch; a query for another stage is answered with false.
    bool IsShaderActive(int32_t stage) const override { return tessellationActive && stage == 4; }
    // No expected list contains this entry, so an upload of properties for these nodes, which are
    // set up without them, makes the exact comparisons fail.
    void SetShaderPropertiesShared(const ShaderPropertySheet&) override { calls.push_back("properties"); }
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout&) override { return kDeclaration; }
    void DrawBuffers(IndexBuffer*, const VertexStreamSource*, int32_t streamCount, const DrawRange* ranges,
                     int32_t rangeCount, VertexDeclaration*, const ShaderChannelsRecord&) override
    {
        std::string call = "draw buffers streams " + std::to_string(streamCount) + " ranges";
        // A range prints as topology:firstByte+indexCount, so "0:12+6" is a triangle list of six
        // indices starting at byte 12.
        for (int32_t i = 0; i < rangeCount; ++i)
            call += " " + std::to_string(ranges[i].topology) + ":" + std::to_string(ranges[i].firstByte) + "+" +
                    std::to_string(ranges[i].indexCount);
        calls.push_back(call);
    }
    void BeginDynamicBatching(const ShaderChannelsRecord&, uint32_t channelMask, uint32_t stride, VertexDeclaration*,
                              uint32_t vertexCount, uint32_t indexCount, int32_t topology) override
    {
        // The counts are the totals of the whole run, so the run has to be measured before its
        // first mesh is submitted.
        calls.push_back("begin batch mask " + std::to_string(channelMask) + " stride " + std::to_string(stride) +
                        " vertices " + std::to_string(vertexCount) + " indices " + std::to_string(indexCount) +
                        " topology " + std::to_string(topology));
    }
    void DynamicBatchMesh(const Matrix4x4f& matrix, const DynamicBatchSource&, uint32_t firstVertex,
                          uint32_t vertexCount, const uint16_t*, uint32_t indexCount, uint32_t flags) override
    {
        calls.push_back("batch mesh " + std::to_string(static_cast<int>(matrix[12])) + " vertices " +
                        std::to_string(firstVertex) + "+" + std::to_string(vertexCount) + " indices " +
                        std::to_string(indexCount) + " flags " + std::to_string(flags));
    }
    void EndDynamicBatching(uint32_t transformType) override
    {
        calls.push_back("end batch type " + std::to_string(transformType));
    }
    void ReleaseSharedMeshData(ThreadSharedObject* data) override
    {
        // The count is read before the base class drops the reference, so it still includes the
        // one being given back. For three nodes of one mesh that is 1 of the test, 3 of the node
        // data and 1 of the batch: 5.
        calls.push_back("release mesh refs " + std::to_string(data->GetRefCount()));
        GfxDeviceNull::ReleaseSharedMeshData(data);
    }
};

// The defaults describe a quad that may be batched: 4 vertices of 12 + 4 = 16 bytes and 6 indices.
// A test overrides just the property it is about.
struct MeshShape
{
    uint32_t vertices = 4;
    uint32_t indices = 6;
    int32_t topology = kPrimitiveTriangles;
    uint8_t positionFormat = kChannelFormatFloat;
    // Components are half floats, so 2 gives 4 bytes a vertex and 3 gives 6.
    uint8_t uvDimension = 2;
    uint32_t subMeshes = 1;
};

// A mesh with position and one texture-coordinate set in one stream, its indices and sub-meshes, and
// uploaded buffers.
struct TestMesh
{
    // Reference counted; the test holds one reference from construction until the destructor
    // releases it.
    SharedMeshData* shared = nullptr;
    SharedMeshRenderingData* rendering = nullptr;
    std::unique_ptr<IndexBuffer> indexBuffer;
    std::unique_ptr<VertexBuffer> vertexBuffer;
    std::unique_ptr<MeshVertexFormat> format;
    // Owns the memory that vertexData.m_Data points to, so it must not be resized after the
    // constructor.
    std::vector<uint8_t> vertexBytes;

    TestMesh(const MeshShape& shape, IndexBuffer* sharedIndexBuffer = nullptr)
    {
        shared = LabeledNew<SharedMeshData>(kMemVertexData);
        VertexData& data = shared->vertexData;
        data.m_Channels[kShaderChannelVertex] = {0, 0, shape.positionFormat, 3};
        // Three floats take 12 bytes and three half floats 6; the texture coordinate starts right
        // behind them.
        const uint8_t positionSize = static_cast<uint8_t>(GetVertexChannelFormatSize(shape.positionFormat) * 3);
        data.m_Channels[kShaderChannelTexCoord0] = {0, positionSize, kChannelFormatFloat16, shape.uvDimension};
        data.m_CurrentChannels = kPositionUV;
        data.m_VertexCount = shape.vertices;
        data.m_Streams[0] = {kPositionUV, 0, static_cast<uint8_t>(positionSize + 2 * shape.uvDimension)};
        // Sixteen spare bytes follow the last vertex and are left out of m_DataSize: the default
        // mesh allocates 4 x 16 + 16 = 80 bytes and reports 64.
        vertexBytes.assign(static_cast<size_t>(data.m_Streams[0].stride) * shape.vertices + 16, 0);
        data.m_Data = vertexBytes.data();
        data.m_DataSize = static_cast<uint32_t>(vertexBytes.size() - 16);
        // Computed from the channels, so it has to follow their setup. This is where half-float
        // positions or three-component texture coordinates rule a mesh out.
        data.m_Batchable = ComputeDynamicBatchable(data);
        // Two bytes an index for every sub-mesh; with no sub-meshes or no indices the buffer stays
        // empty.
        shared->m_IndexBuffer.resize_initialized(static_cast<size_t>(shape.indices) * 2 * shape.subMeshes, 0);
        for (uint32_t s = 0; s < shape.subMeshes; ++s)
        {
            SubMesh sub;
            // Sub-meshes lie one after another: with 6 indices they start at bytes 0, 12 and 24,
            // the numbers seen in the recorded ranges.
            sub.firstByte = s * shape.indices * 2;
            sub.indexCount = shape.indices;
            sub.topology = shape.topology;
            // Every sub-mesh claims the full vertex count, which is why each merged quad is
            // recorded as "0+4".
            sub.vertexCount = shape.vertices;
            shared->m_SubMeshes.push_back(sub);
        }
        rendering = LabeledNew<SharedMeshRenderingData>(kMemVertexData);
        if (sharedIndexBuffer == nullptr)
        {
            indexBuffer = std::make_unique<IndexBuffer>();
            sharedIndexBuffer = indexBuffer.get();
        }
        vertexBuffer = std::make_unique<VertexBuffer>();
        // A mesh without indices gets no device index buffer, which is the condition the "drawn
        // alone" case relies on.
        rendering->indexBuffer = shape.indices == 0 ? nullptr : sharedIndexBuffer;
        rendering->streams[0] = {vertexBuffer.get(), data.m_Streams[0].stride, 0};
        VertexChannelsLayout layout;
        for (int c = 0; c < kShaderChannelCount; ++c)
            layout.channels[c] = data.m_Channels[c];
        // The rendering data keeps only a raw pointer; the format is owned here and outlives the
        // release in the destructor body.
        format = std::make_unique<MeshVertexFormat>(layout);
        rendering->vertexFormat = format.get();
    }
    ~TestMesh()
    {
        // Only the test's own reference may remain. Node data still holding the mesh would fail
        // this too, so TearDown has to run before a mesh is destroyed.
        EXPECT_EQ(shared->GetRefCount(), 1) << "a reference taken for a batch was not given back";
        shared->Release(kMemVertexData);
        rendering->Release(kMemVertexData);
    }
};

// One node of a test, written as {mesh, combinedID, transformType, subMesh}: {a, 7, 4, 1} draws
// sub-mesh 1 of mesh a under combined mesh 7 with transform type 4.
struct NodeShape
{
    int mesh = 0;
    // Zero keeps the node off the combined path, so it is merged dynamically or drawn alone; equal
    // non-zero values are needed to share a DrawBuffers call.
    uint32_t combinedID = 0;
    // The tests use 2 for a non-uniform scale and 4 for an odd negative scale.
    uint32_t transformType = 0;
    int32_t subMesh = 0;
};

void DrawOne(const RenderNodeQueue&, uint32_t nodeIndex, const ShaderChannelsRecord&, int32_t subMesh);
// DrawOne is a plain function pointer without access to the fixture, so the list reaches it
// through this global; SetUp points it at the device's own list and TearDown clears it.
std::vector<std::string>* g_Calls = nullptr;

// Records only the node and sub-mesh. The "matrix" entry before it in the expected lists comes
// from the batch code, which sets the transform before calling back.
void DrawOne(const RenderNodeQueue&, uint32_t nodeIndex, const ShaderChannelsRecord&, int32_t subMesh)
{
    g_Calls->push_back("draw one node " + std::to_string(nodeIndex) + " sub-mesh " + std::to_string(subMesh));
}

class NodeBatchBoundaries : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The device and its capabilities are process-wide state, so they are reset before this
        // test's device is installed; otherwise one test's settings would leak into the next.
        ResetGfxDeviceGlobalsForTests();
        GetGraphicsCaps().Reset();
        SetGfxDevice(&device);
        g_Calls = &device.calls;
    }
    void TearDown() override
    {
        // The queue's nodes point into nodeData, so the queue is emptied before the data behind it
        // is released.
        queue.Clear();
        // Gives back the mesh reference held for each node, bringing the count down to the single
        // one that ~TestMesh expects.
        for (MeshRenderData& data : nodeData)
            data.Release();
        SetGfxDevice(nullptr);
        g_Calls = nullptr;
        ResetGfxDeviceGlobalsForTests();
    }

    // The result is the index that NodeShape::mesh takes; it stays valid until the mesh list is
    // cleared.
    int AddMesh(const MeshShape& shape, int shareIndexBufferOf = -1)
    {
        IndexBuffer* shared = shareIndexBufferOf < 0 ? nullptr : meshes[shareIndexBufferOf]->indexBuffer.get();
        meshes.push_back(std::make_unique<TestMesh>(shape, shared));
        return static_cast<int>(meshes.size() - 1);
    }

    // Builds the queue and the batch of the nodes and draws it; answers the device calls.
    std::vector<std::string> Draw(const std::vector<NodeShape>& nodes, bool dynamicBatching = true,
                                  uint32_t passMask = kPositionUV)
    {
        // Nodes keep pointers to elements of nodeData, so the vector must not reallocate while it
        // grows. Entries also number their nodes from 0, so a second Draw in one test needs
        // TearDown, cleared entries and node data, and SetUp first.
        nodeData.reserve(nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            const TestMesh& mesh = *meshes[nodes[i].mesh];
            nodeData.emplace_back();
            nodeData.back().Init(mesh.shared, mesh.rendering, nullptr, nullptr, static_cast<int32_t>(100 + i));
            RenderNode node;
            node.worldMatrix.SetIdentity();
            // Makes the node recognisable in the recorded calls.
            node.worldMatrix[12] = static_cast<float>(i);
            node.transformType = nodes[i].transformType;
            node.rendererKind = kRendererKindMesh;
            node.combinedMeshID = nodes[i].combinedID;
            node.nodeData = &nodeData.back();
            node.drawOne = DrawOne;
            node.drawMany = DrawMeshNodeBatch;
            queue.Add(node);
            entries.push_back({static_cast<uint32_t>(i), nodes[i].subMesh});
        }
        // The batch points straight into the entries, so it is built only after the last
        // push_back, which could have moved them.
        NodeBatch batch{entries.data(), static_cast<uint32_t>(entries.size()), dynamicBatching};
        ShaderChannelsRecord pass;
        pass.channelMask = passMask;
        DrawMeshNodeBatch(queue, batch, pass);
        return device.calls;
    }

    // Declared first and therefore destroyed last, after the meshes and the queue.
    RecordingDevice device;
    std::vector<std::unique_ptr<TestMesh>> meshes;
    std::vector<MeshRenderData> nodeData;
    std::vector<NodeBatchEntry> entries;
    RenderNodeQueue queue;
};

using Calls = std::vector<std::string>;
} // namespace

// 400 vertices exceed the 300 a mesh may have, so both nodes are drawn alone although batching is
// on, and each gets its own matrix and transform type.
TEST_F(NodeBatchBoundaries, MeshesTooLargeToBatchAreDrawnAloneEachWithItsOwnMatrix)
{
    const int big = AddMesh({.vertices = 400});
    EXPECT_EQ(Draw({{big}, {big, 0, 2}}), (Calls{"matrix 0 type 0", "draw one node 0 sub-mesh 0", "matrix 1 type 2",
                                              "draw one node 1 sub-mesh 0"}));
}

// Mesh and index buffer are the same here; the differing IDs 7 and 9 alone split the run. Sub-mesh
// 1 starts at byte 1 x 6 x 2 = 12.
TEST_F(NodeBatchBoundaries, CombinedMeshNodesShareOneDrawOnlyWithTheSameMeshAndIndexBuffer)
{
    const int a = AddMesh({.subMeshes = 2});
    EXPECT_EQ(Draw({{a, 7}, {a, 9, 0, 1}}),
              (Calls{"matrix 0 type 0", "draw buffers streams 1 ranges 0:0+6", "matrix 1 type 0",
                     "draw buffers streams 1 ranges 0:12+6"}));
}

// The matrix is set once, from node 0. Transform type 4 on node 1, which would end a dynamic run,
// neither splits this one nor shows up. Sub-mesh 9 is clamped to 2, hence byte 24.
TEST_F(NodeBatchBoundaries, CombinedMeshRunIsOneDrawOfOneRangePerNodeAndIgnoresTheBatchingSwitch)
{
    const int a = AddMesh({.subMeshes = 3});
    // The sub-mesh index beyond the last draws the last one.
    EXPECT_EQ(Draw({{a, 7}, {a, 7, 4, 1}, {a, 7, 0, 9}}, /*dynamicBatching=*/false),
              (Calls{"matrix 0 type 0", "draw buffers streams 1 ranges 0:0+6 0:12+6 0:24+6"}));
}

// Both nodes carry ID 7, but each mesh has its own index buffer, and one DrawBuffers call takes a
// single one.
TEST_F(NodeBatchBoundaries, CombinedMeshRunEndsAtAnotherIndexBuffer)
{
    const int a = AddMesh({});
    const int b = AddMesh({});
    EXPECT_EQ(Draw({{a, 7}, {b, 7}}), (Calls{"matrix 0 type 0", "draw buffers streams 1 ranges 0:0+6",
                                            "matrix 1 type 0", "draw buffers streams 1 ranges 0:0+6"}));
}

// The sub-mesh describes a strip at byte 0 with 6 indices. With stage 4 active the range has to
// come from the triangle fields instead, 12 indices at byte 40, and be drawn as topology 0.
TEST_F(NodeBatchBoundaries, CombinedMeshRangesUseTheTriangleCopyOfStripsUnderTessellation)
{
    const int a = AddMesh({.topology = kPrimitiveTriangleStrip});
    meshes[a]->shared->m_SubMeshes[0].triangleFirstByte = 40;
    meshes[a]->shared->m_SubMeshes[0].triangleIndexCount = 12;
    device.tessellationActive = true;
    EXPECT_EQ(Draw({{a, 7}}), (Calls{"matrix 0 type 0", "draw buffers streams 1 ranges 0:40+12"}));
}

// Totals are 3 x 4 = 12 vertices and 3 x 6 = 18 indices. The batch ends with type 0 because its
// vertices are already in world space, whatever the nodes' own types were.
TEST_F(NodeBatchBoundaries, SmallMeshesMergeIntoOneDynamicBatchAndGiveTheirReferencesBack)
{
    const int a = AddMesh({});
    // Node 1's non-uniform scale asks for normals by the inverse transpose only when the pass reads normals.
    const Calls calls = Draw({{a}, {a, 0, 2}, {a}});
    EXPECT_EQ(calls, (Calls{"begin batch mask 9 stride 16 vertices 12 indices 18 topology 0",
                            "batch mesh 0 vertices 0+4 indices 6 flags 0", "release mesh refs 5",
                            "batch mesh 1 vertices 0+4 indices 6 flags 0", "release mesh refs 5",
                            "batch mesh 2 vertices 0+4 indices 6 flags 0", "release mesh refs 5",
                            "end batch type 0"}));
}

// The pass mask is 0x09 | 0x06 = 0x0F while the mesh has 0x09, so the begin call still reports
// mask 9 but a wider stride of 32. Both nodes carry flags 3 for the two generated channels; node 0
// adds 16 for its non-uniform scale, giving 19.
TEST_F(NodeBatchBoundaries, MissingDefaultedChannelsAreFilledAndNormalsFollowTheScale)
{
    const int a = AddMesh({});
    // The pass reads normals and colours, which the mesh lacks and the device defaults (0x86).
    const Calls calls = Draw({{a, 0, 2}, {a}}, true, kPositionUV | 0x06);
    ASSERT_EQ(calls.size(), 6u);
    // Position 12 + normal 12 + colour 4 + half-float uv 4.
    EXPECT_EQ(calls[0], "begin batch mask 9 stride 32 vertices 8 indices 12 topology 0");
    // Mesh calls sit at 1 and 3 because a release follows each of them.
    EXPECT_EQ(calls[1], "batch mesh 0 vertices 0+4 indices 6 flags 19");
    EXPECT_EQ(calls[3], "batch mesh 1 vertices 0+4 indices 6 flags 3");
}

// Each case is a small mesh list and node list with the exact calls they must lead to. A run left
// with a single node is not merged: after the odd negative scale of node 2, node 3 has no partner
// and is drawn alone.
TEST_F(NodeBatchBoundaries, RunBoundaries)
{
    struct Case
    {
        const char* what;
        std::vector<MeshShape> meshes;
        std::vector<NodeShape> nodes;
        bool dynamicBatching;
        Calls expected;
    };
    // Strips of 5 indices cost 5 + 1 = 6 first and 5 + 3 = 8 after, so the batch is opened with 14
    // while each mesh still passes its own 5. The reference numbers follow the node count: 6 for
    // four nodes and 4 for two. In the last case nodes 0 and 2 use the mesh without sub-meshes and
    // leave no call, not even a matrix, with or without a combined ID.
    const std::vector<Case> cases = {
        {"an odd negative scale ends a run and is drawn alone",
         {{}},
         {{0}, {0}, {0, 0, 4}, {0}},
         true,
         {"begin batch mask 9 stride 16 vertices 8 indices 12 topology 0", "batch mesh 0 vertices 0+4 indices 6 flags 0",
          "release mesh refs 6", "batch mesh 1 vertices 0+4 indices 6 flags 0", "release mesh refs 6",
          "end batch type 0", "matrix 2 type 4", "draw one node 2 sub-mesh 0", "matrix 3 type 0",
          "draw one node 3 sub-mesh 0"}},
        {"line strips never merge",
         {{.topology = kPrimitiveLineStrip}},
         {{0}, {0}},
         true,
         {"matrix 0 type 0", "draw one node 0 sub-mesh 0", "matrix 1 type 0", "draw one node 1 sub-mesh 0"}},
        {"lines merge",
         {{.indices = 4, .topology = kPrimitiveLines}},
         {{0}, {0}},
         true,
         {"begin batch mask 9 stride 16 vertices 8 indices 8 topology 3", "batch mesh 0 vertices 0+4 indices 4 flags 0",
          "release mesh refs 4", "batch mesh 1 vertices 0+4 indices 4 flags 0", "release mesh refs 4",
          "end batch type 0"}},
        {"strips cost one more first and three more after",
         {{.indices = 5, .topology = kPrimitiveTriangleStrip}},
         {{0}, {0}},
         true,
         {"begin batch mask 9 stride 16 vertices 8 indices 14 topology 1", "batch mesh 0 vertices 0+4 indices 5 flags 0",
          "release mesh refs 4", "batch mesh 1 vertices 0+4 indices 5 flags 0", "release mesh refs 4",
          "end batch type 0"}},
        {"with the switch off every other node is drawn alone",
         {{}},
         {{0}, {0}},
         false,
         {"matrix 0 type 0", "draw one node 0 sub-mesh 0", "matrix 1 type 0", "draw one node 1 sub-mesh 0"}},
        {"half-float positions never join",
         {{.positionFormat = kChannelFormatFloat16}},
         {{0}, {0}},
         true,
         {"matrix 0 type 0", "draw one node 0 sub-mesh 0", "matrix 1 type 0", "draw one node 1 sub-mesh 0"}},
        {"texture coordinates of 6 bytes a vertex never join",
         {{.uvDimension = 3}},
         {{0}, {0}},
         true,
         {"matrix 0 type 0", "draw one node 0 sub-mesh 0", "matrix 1 type 0", "draw one node 1 sub-mesh 0"}},
        {"a mesh without an index buffer is drawn alone",
         {{.indices = 0}},
         {{0}, {0}},
         true,
         {"matrix 0 type 0", "draw one node 0 sub-mesh 0", "matrix 1 type 0", "draw one node 1 sub-mesh 0"}},
        {"a mesh without a sub-mesh draws nothing",
         {{.subMeshes = 0}, {}},
         {{0}, {1}, {0, 7}},
         true,
         {"matrix 1 type 0", "draw one node 1 sub-mesh 0"}},
    };
    // The framework has already called SetUp, so every case first undoes the previous state, and
    // the framework's own TearDown closes the last one. The order matters: TearDown returns the
    // references before meshes.clear() checks them, and clearing nodeData keeps the next TearDown
    // from releasing the same data twice.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TearDown();
        meshes.clear();
        nodeData.clear();
        entries.clear();
        device.calls.clear();
        SetUp();
        for (const MeshShape& shape : c.meshes)
            AddMesh(shape);
        EXPECT_EQ(Draw(c.nodes, c.dynamicBatching), c.expected);
    }
}

// The run adds up to zero indices, so neither a batch is opened nor a matrix set. The mesh
// destructor still checks that no reference was kept.
TEST_F(NodeBatchBoundaries, ARunWhoseSubMeshesHaveNoIndicesDrawsNothing)
{
    const int a = AddMesh({});
    meshes[a]->shared->m_SubMeshes[0].indexCount = 0;
    EXPECT_EQ(Draw({{a}, {a}}), Calls{});
}

// The run holds 151 meshes, so 151 x 4 = 604 vertices, far below the vertex limit: the index count
// alone ends it. Reaching 32,000 is allowed, passing it is not. The last node has index 151 and no
// partner.
TEST_F(NodeBatchBoundaries, RunsKeepTheMeshThatReachesTheIndexLimitAndStartAgainAfterIt)
{
    // 150 triangles-list meshes of 213 indices: 150 x 213 = 31,950; a 51-index mesh then reaches 32,001.
    const int a = AddMesh({.indices = 213});
    const int b = AddMesh({.indices = 50});
    const int c = AddMesh({.indices = 1});
    std::vector<NodeShape> nodes(150, NodeShape{a});
    nodes.push_back({b}); // 32,000 exactly: stays in the run
    nodes.push_back({c}); // would pass the limit: starts the next run (alone, so drawn alone)
    const Calls calls = Draw(nodes);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "begin batch mask 9 stride 16 vertices 604 indices 32000 topology 0");
    EXPECT_EQ(calls[calls.size() - 3], "end batch type 0");
    EXPECT_EQ(calls[calls.size() - 2], "matrix 151 type 0");
    EXPECT_EQ(calls.back(), "draw one node 151 sub-mesh 0");
}

// The two lists add up to 31,999 + 1 = 32,000 and still merge. The strip costs 31,999 + 1 = 32,000
// as the first of its run and the small strip another 1 + 3 = 4, which passes the limit, so both
// are drawn alone.
TEST_F(NodeBatchBoundaries, AStripOfNearlyTheIndexLimitCannotStartABatch)
{
    const int list = AddMesh({.indices = 31999});
    const int strip = AddMesh({.indices = 31999, .topology = kPrimitiveTriangleStrip});
    const int small = AddMesh({.indices = 1});
    const int smallStrip = AddMesh({.indices = 1, .topology = kPrimitiveTriangleStrip});
    // Only the vertex count of the sub-mesh matters for the mesh test.
    const Calls listCalls = Draw({{list}, {small}});
    EXPECT_EQ(listCalls.front(), "begin batch mask 9 stride 16 vertices 8 indices 32000 topology 0");
    // Same reset as between the table cases, except that the meshes stay: the indices strip and
    // smallStrip must remain valid for the second Draw.
    TearDown();
    entries.clear();
    nodeData.clear();
    device.calls.clear();
    SetUp();
    EXPECT_EQ(Draw({{strip}, {smallStrip}}), (Calls{"matrix 0 type 0", "draw one node 0 sub-mesh 0",
                                                    "matrix 1 type 0", "draw one node 1 sub-mesh 0"}));
}

// Two limits apply at once, vertices and vertices times channels. 226 vertices are well below 300,
// but with the four channels of 0x8B they make 904 pairs, over the 900 allowed.
TEST(MeshBatchRules, VertexAndChannelLimitsOfOneMesh)
{
    SharedMeshData* mesh = LabeledNew<SharedMeshData>(kMemVertexData);
    // A mesh without index data on the CPU is refused, so the buffer is filled here and emptied
    // for the last check.
    mesh->m_IndexBuffer.resize_initialized(6, 0);
    mesh->vertexData.m_Batchable = true;
    EXPECT_TRUE(CanDynamicBatchMesh(*mesh, 0x01, 300));
    EXPECT_FALSE(CanDynamicBatchMesh(*mesh, 0x01, 301));
    EXPECT_TRUE(CanDynamicBatchMesh(*mesh, 0x0B, 300));  // three channels: 900 pairs
    EXPECT_FALSE(CanDynamicBatchMesh(*mesh, 0x8B, 226)); // four channels: 904 pairs
    mesh->vertexData.m_Batchable = false;
    EXPECT_FALSE(CanDynamicBatchMesh(*mesh, 0x01, 4));
    mesh->vertexData.m_Batchable = true;
    mesh->m_IndexBuffer.clear();
    EXPECT_FALSE(CanDynamicBatchMesh(*mesh, 0x01, 4));
    mesh->Release(kMemVertexData);
}

// Bits 2 to 6 are colour and texture coordinates, and only gaps between the lowest and highest of
// them are filled: 0x49 has bits 3 and 6, so 4 and 5 are added, giving 0x79. Normal and tangent
// (0x83) or a single coordinate set (0x41) change nothing.
TEST(MeshBatchRules, BatchChannelMaskSpansColourAndTextureCoordinates)
{
    EXPECT_EQ(GetBatchChannelMask(0x01), 0x01u);
    // Colour and texture coordinate 1: texture coordinate 0 is compared too.
    EXPECT_EQ(GetBatchChannelMask(0x15), 0x1Du);
    EXPECT_EQ(GetBatchChannelMask(0x83), 0x83u);
    EXPECT_EQ(GetBatchChannelMask(0x41), 0x41u);
    EXPECT_EQ(GetBatchChannelMask(0x49), 0x79u);
}

// Positions must be floats, and the texture coordinate sizes are summed over the sets: 6 bytes
// fail alone, but a second set of 2 bytes brings them to 8 and passes.
TEST(MeshBatchRules, BatchableLayout)
{
    struct Case
    {
        uint8_t positionFormat;
        uint8_t uv0Format, uv0Dimension;
        uint8_t uv1Format, uv1Dimension;
        uint8_t colorFormat;
        bool batchable;
    };
    const Case cases[] = {
        {kChannelFormatFloat, kChannelFormatFloat, 2, 0, 0, kChannelFormatColor, true},
        {kChannelFormatFloat16, kChannelFormatFloat, 2, 0, 0, kChannelFormatColor, false},
        {kChannelFormatFloat, kChannelFormatFloat16, 3, 0, 0, kChannelFormatColor, false}, // 6 bytes
        {kChannelFormatFloat, kChannelFormatFloat16, 3, kChannelFormatColor, 2, kChannelFormatColor, true}, // 8
        {kChannelFormatFloat, kChannelFormatFloat, 2, 0, 0, kChannelFormatFloat16, true}, // colour not looked at
    };
    for (const Case& c : cases)
    {
        // Only the channels are filled in; the answer depends on no vertices or streams.
        VertexData data;
        data.m_Channels[kShaderChannelVertex] = {0, 0, c.positionFormat, 3};
        data.m_Channels[kShaderChannelColor] = {0, 0, c.colorFormat, 4};
        data.m_Channels[kShaderChannelTexCoord0] = {0, 0, c.uv0Format, c.uv0Dimension};
        data.m_Channels[kShaderChannelTexCoord1] = {0, 0, c.uv1Format, c.uv1Dimension};
        EXPECT_EQ(ComputeDynamicBatchable(data), c.batchable);
    }
}

// The plain vertex is 12 + 4 + 8 = 24 bytes; a normal adds 12 and a tangent 16 more, but only
// together with a normal.
TEST(SpriteVertices, LayoutFollowsTheNormalAndTangentBitsAndIndicesTakeTheBaseVertex)
{
    Matrix4x4f m;
    m.SetIdentity();
    m[12] = 10.0f; // translation x
    // Mixes z into x, which shows up both in the positions and in the transformed normal.
    m[8] = 0.5f;   // third column x
    // Two vertices of five floats each: position, then texture coordinate.
    const float source[2 * 5] = {1, 2, 3, 0.25f, 0.75f, 4, 5, 6, 1, 0};
    const uint16_t indices[3] = {0, 1, 1};
    struct Case
    {
        uint32_t mask;
        size_t vertexSize;
        uint32_t base;
        std::vector<uint16_t> written;
    };
    const Case cases[] = {
        {0x01, 24, 0, {0, 1, 1}},
        {0x81, 24, 4, {4, 5, 5}}, // tangent without normal: the plain layout
        {0x03, 36, 0, {0, 1, 1}},
        {0x83, 52, 2, {2, 3, 3}},
    };
    for (const Case& c : cases)
    {
        // Room for two vertices of the largest layout, 2 x 52 bytes, plus 8.
        std::vector<uint8_t> vertices(2 * 52 + 8, 0xEE);
        std::vector<uint16_t> out(3, 0);
        uint8_t* vertexCursor = vertices.data();
        uint16_t* indexCursor = out.data();
        WriteSpriteVertices(vertexCursor, indexCursor, c.mask, m, source, 2, indices, 3, 0xFF00FF00u, c.base);
        EXPECT_EQ(vertexCursor - vertices.data(), static_cast<ptrdiff_t>(2 * c.vertexSize));
        EXPECT_EQ(indexCursor - out.data(), 3);
        EXPECT_EQ(out, c.written);
        float position[3];
        // Reads the second vertex, so a wrong vertex size is noticed as well: x = 4 + 6 x 0.5 + 10
        // = 17.
        std::memcpy(position, vertices.data() + c.vertexSize, sizeof(position));
        EXPECT_FLOAT_EQ(position[0], 4 + 6 * 0.5f + 10);
        EXPECT_FLOAT_EQ(position[1], 5);
        // Walks through the second vertex; the offset moves on by 12 only if the layout has a
        // normal in front of the colour.
        size_t at = c.vertexSize + 12;
        if (c.mask & 0x02)
        {
            float normal[3];
            std::memcpy(normal, vertices.data() + at, sizeof(normal));
            // The sprite normal (0, 0, -1) becomes the negated third column (-0.5, 0, -1) and is
            // not brought back to unit length.
            EXPECT_FLOAT_EQ(normal[0], -0.5f);
            EXPECT_FLOAT_EQ(normal[2], -1.0f);
            at += 12;
        }
        uint32_t color = 0;
        std::memcpy(&color, vertices.data() + at, 4);
        EXPECT_EQ(color, 0xFF00FF00u);
        float uv[2];
        std::memcpy(uv, vertices.data() + at + 4, sizeof(uv));
        EXPECT_FLOAT_EQ(uv[0], 1.0f);
        if (c.vertexSize == 52)
        {
            float tangent[4];
            // The tangent lies behind 4 bytes of colour and 8 of texture coordinate.
            std::memcpy(tangent, vertices.data() + at + 12, sizeof(tangent));
            EXPECT_FLOAT_EQ(tangent[0], 1.0f);
            EXPECT_FLOAT_EQ(tangent[3], -1.0f);
        }
    }
}
