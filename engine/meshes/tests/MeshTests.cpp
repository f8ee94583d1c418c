// The mesh object: construction, copy-on-write of its shared data, vertex layout changes, channel
// access, change messages, bounds listeners and the mesh ID's life.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/meshes/Mesh.h"
#include "engine/meshes/tests/ChannelMasks.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/tests/support/LogCapture.h"

namespace
{
// Drives one mesh per test through its public calls and reads the results back from its shared
// data. The fixture creates the mesh and destroys it afterwards. Tests usually size the vertices
// first, write positions through channel pointers, then edit skin, indices or submeshes through
// the writable shared data. Results derived from that data, such as bounds, vertex ranges and
// cached bone limits, are recomputed or cleared explicitly before they are checked. The listener
// and the cooker only count calls, which shows how often the mesh reports or builds something.
struct RecordingListener : MeshBoundsListener
{
    int deleted = 0;
    int boundsChanged = 0;
    void OnMeshDeleted(Mesh&) override { ++deleted; }
    void OnMeshBoundsChanged(Mesh&) override { ++boundsChanged; }
};

class MeshTest : public ::testing::Test
{
protected:
    void SetUp() override { mesh = CreateObjectOfClass<Mesh>(); ASSERT_NE(mesh, nullptr); }
    void TearDown() override
    {
        // The deletion test destroys the mesh itself and sets the pointer to null, so the null
        // check prevents a second destruction.
        if (mesh != nullptr)
            DestroyObject(mesh);
    }
    // Writes (x, x+1, x+2) for each value, so 4 becomes (4, 5, 6) and one number fixes a whole
    // vertex. ResizeVertices must already have made room for that many vertices with a three-float
    // position channel.
    void SetPositions(std::initializer_list<float> xs)
    {
        uint32_t v = 0;
        for (float x : xs)
        {
            // The last argument picks the vertex, so the pointer is fetched anew for each one and
            // no stride arithmetic is needed here.
            StridedPointer p = mesh->GetChannelBegin(kShaderChannelVertex, kChannelFormatFloat, 3, v++);
            ASSERT_NE(p.data, nullptr);
            const float xyz[3] = {x, x + 1, x + 2};
            std::memcpy(p.data, xyz, 12);
        }
    }
    Mesh* mesh = nullptr;
};
} // namespace

TEST_F(MeshTest, ANewMeshIsEmptyReadableAndDirtyWithOneDefaultSubMesh)
{
    EXPECT_EQ(mesh->GetVertexCount(), 0u);
    EXPECT_TRUE(mesh->GetSharedData().m_IndexBuffer.empty());
    EXPECT_FALSE(mesh->GetSharedData().HasIndices());
    EXPECT_TRUE(mesh->GetBlendShapeData().fullWeights.empty());
    ASSERT_EQ(mesh->GetSubMeshCount(), 1u);
    const SubMesh& sub = mesh->GetSharedData().m_SubMeshes[0];
    EXPECT_EQ(sub.indexCount, 0u);
    EXPECT_EQ(sub.topology, kPrimitiveTriangles);
    EXPECT_TRUE(mesh->IsReadable());
    EXPECT_EQ(mesh->GetMeshFlags(), kMeshVertexDataDirty | kMeshIndexDataDirty);
    EXPECT_EQ(mesh->GetMeshID(), 0u);
    // -1 means that no largest bone index has been worked out yet; ClearSkinCache returns the
    // field to this value.
    EXPECT_EQ(mesh->m_MaxBoneIndex, -1);
}

TEST_F(MeshTest, AHeldSharedDataKeepsItsContentsWhenTheMeshIsResized)
{
    mesh->ResizeVertices(3, kPos | kUV0);
    SetPositions({1, 2, 3});
    // Acquiring adds a reference for the caller: one for the mesh and one for the test make 2.
    SharedMeshData* held = mesh->AcquireSharedMeshData();
    EXPECT_EQ(held->GetRefCount(), 2);

    // Since the data is shared at this point, the resize must move the mesh to data of its own.
    // Each side then has a count of 1, and the held one keeps its three vertices and old layout.
    mesh->ResizeVertices(5, kPos | kUV0 | kColor);
    SetPositions({10, 20, 30, 40, 50});
    EXPECT_NE(&mesh->GetSharedData(), held);
    EXPECT_EQ(mesh->GetSharedData().GetRefCount(), 1);
    EXPECT_EQ(held->GetRefCount(), 1);
    EXPECT_EQ(held->vertexData.GetVertexCount(), 3u);
    EXPECT_EQ(held->vertexData.GetChannelMask(), kPos | kUV0);
    float x;
    // Two strides past the channel's start is the third vertex, whose x was written as 3 before
    // the resize.
    std::memcpy(&x, held->vertexData.GetChannelPointer(kShaderChannelVertex) + 2 * held->vertexData.GetChannelStride(0), 4);
    EXPECT_EQ(x, 3.0f);
    EXPECT_EQ(held->GetSubMeshCount(), 1u);
    // Gives back the reference taken by AcquireSharedMeshData; the mesh no longer refers to this
    // data, so this was the last one.
    held->Release(kMemVertexData);
}

TEST_F(MeshTest, ResizeActsOnlyOnAChangeAndKeepsTheSkinAsLongAsTheVertices)
{
    mesh->ResizeVertices(4, kPos | kNormal);
    // The block's address stands as the witness: if it is unchanged after the identical resize,
    // the vertices were not laid out again.
    const uint8_t* block = mesh->GetSharedData().vertexData.m_Data;
    mesh->SetChannelsDirty(0, false);
    // Clearing the flags is the upload's job; check that an identical resize sets nothing by looking at
    // the block, which a real resize would move or reallocate.
    mesh->ResizeVertices(4, kPos | kNormal);
    EXPECT_EQ(mesh->GetSharedData().vertexData.m_Data, block);

    SharedMeshData& data = mesh->GetWritableSharedData();
    // One influence per vertex, all on bone 2. The skin has to be present before the next resize,
    // because that resize chooses the stream layout.
    data.m_Skin.resize_initialized(4, BoneInfluence{{1, 0, 0, 0}, {2, 0, 0, 0}});
    // Growing from 4 to 6 vertices grows the skin with them: entry 3 keeps bone 2, while entries 4
    // and 5 are new and zeroed.
    mesh->ResizeVertices(6, kPos | kNormal | kUV0 | kTangent);
    const SharedMeshData& after = mesh->GetSharedData();
    ASSERT_EQ(after.m_Skin.size(), 6u);
    EXPECT_EQ(after.m_Skin[3].boneIndex[0], 2);
    EXPECT_EQ(after.m_Skin[5].weight[0], 0.0f);
    EXPECT_EQ(after.m_Skin[5].boneIndex[0], 0);
    // A skinned mesh is laid out in the deformable split.
    EXPECT_EQ(after.vertexData.m_Streams[0].channelMask, kPos | kNormal | kTangent);
    // Position, normal and tangent share stream 0, which leaves the texture coordinates alone in
    // stream 1.
    EXPECT_EQ(after.vertexData.m_Streams[1].channelMask, kUV0);
}

TEST_F(MeshTest, UnskinnedMeshesKeepOneStreamAndChannelAccessChecksFormatAndDimension)
{
    mesh->ResizeVertices(2, kPos | kColor | kUV0);
    EXPECT_EQ(mesh->GetSharedData().vertexData.m_Streams[0].channelMask, kPos | kColor | kUV0);
    EXPECT_EQ(mesh->GetSharedData().vertexData.m_Streams[1].channelMask, 0u);

    const StridedPointer begin = mesh->GetChannelBegin(kShaderChannelTexCoord0, kChannelFormatFloat, 2);
    const StridedPointer end = mesh->GetChannelEnd(kShaderChannelTexCoord0, kChannelFormatFloat, 2);
    ASSERT_NE(begin.data, nullptr);
    // With a single stream the channels are interleaved: 12 bytes of position, 4 of colour and 8
    // of texture coordinates, 24 per vertex.
    EXPECT_EQ(begin.stride, 12u + 4u + 8u);
    // The end is one past the last vertex, here 48 bytes after the beginning, and must not be read
    // through.
    EXPECT_EQ(end.data, begin.data + 2 * begin.stride);
    // A null pointer answers a request for the wrong format, the wrong dimension or a channel the
    // mesh lacks, so callers have to check it before writing.
    EXPECT_EQ(mesh->GetChannelBegin(kShaderChannelTexCoord0, kChannelFormatFloat16, 2).data, nullptr);
    EXPECT_EQ(mesh->GetChannelBegin(kShaderChannelTexCoord0, kChannelFormatFloat, 3).data, nullptr);
    EXPECT_EQ(mesh->GetChannelBegin(kShaderChannelNormal, kChannelFormatFloat, 3).data, nullptr);

    // Re-formatting one channel keeps the others and the count.
    SetPositions({4, 5});
    // Two half floats take 4 bytes instead of 8, so the vertex size changes and the positions have
    // to be carried over to the new layout.
    mesh->SetChannelFormat(kShaderChannelTexCoord0, kChannelFormatFloat16, 2);
    EXPECT_EQ(mesh->GetSharedData().vertexData.GetChannel(kShaderChannelTexCoord0).format, kChannelFormatFloat16);
    Vector3f positions[2];
    ASSERT_TRUE(mesh->ExtractVertices(positions));
    EXPECT_EQ(positions[1].x, 5.0f);
    EXPECT_EQ(positions[1].z, 7.0f);
    mesh->RemoveChannel(kShaderChannelColor);
    EXPECT_EQ(mesh->GetAvailableChannels(), kPos | kUV0);
    uint8_t colours[8];
    EXPECT_FALSE(mesh->ExtractColors32(colours));
}

TEST_F(MeshTest, ColoursExtractAsBytesOrFloats)
{
    mesh->ResizeVertices(1, kPos | kColor);
    StridedPointer colour = mesh->GetChannelBegin(kShaderChannelColor, kChannelFormatColor, 4);
    ASSERT_NE(colour.data, nullptr);
    // As floats the bytes are divided by 255: 255 gives 1, 51 gives 0.2 and 102 gives 0.4.
    const uint8_t rgba[4] = {255, 0, 51, 102};
    std::memcpy(colour.data, rgba, 4);
    uint8_t bytes[4];
    ASSERT_TRUE(mesh->ExtractColors32(bytes));
    EXPECT_EQ(std::memcmp(bytes, rgba, 4), 0);
    float floats[4];
    ASSERT_TRUE(mesh->ExtractColors(floats));
    EXPECT_FLOAT_EQ(floats[0], 1.0f);
    EXPECT_FLOAT_EQ(floats[2], 0.2f);
    EXPECT_FLOAT_EQ(floats[3], 0.4f);
    float uvs[3];
    // The mesh has position and colour only, so there are no texture coordinates to extract and
    // the call reports false.
    EXPECT_FALSE(mesh->ExtractUVs(0, 3, uvs));
}

TEST_F(MeshTest, BoundsListenersHearChangesAndTheDeletionAndTheIDIsReturned)
{
    RecordingListener listener;
    mesh->AddBoundsListener(listener);
    mesh->SetBounds(AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1)));
    EXPECT_EQ(listener.boundsChanged, 1);
    EXPECT_EQ(mesh->GetBounds().GetCenter().y, 2.0f);

    mesh->AfterLoad(0);
    // The ID is copied out because it is looked up again after the mesh is gone.
    const uint32_t id = mesh->GetMeshID();
    EXPECT_NE(id & 0xFFFFFF, 0u);
    EXPECT_TRUE(Mesh::IsMeshIDLive(id));
    mesh->AfterLoad(0); // keeps its ID
    EXPECT_EQ(mesh->GetMeshID(), id);

    DestroyObject(mesh);
    // Keeps TearDown from destroying the mesh a second time.
    mesh = nullptr;
    EXPECT_EQ(listener.deleted, 1);
    // Deletion also unlinks the listener, so it holds no link to a mesh that no longer exists.
    EXPECT_FALSE(listener.IsLinked());
    EXPECT_FALSE(Mesh::IsMeshIDLive(id));
}

namespace
{
// A cooker that counts the meshes it builds, per kind.
struct CountingCooker : MeshCollisionCooker
{
    int triangles = 0;
    int convexes = 0;
    // Only the addresses matter: they serve as two distinct non-null handles, one per kind.
    int handles[2] = {};
    void* CreateSharedCollisionMesh(Mesh&, bool convex) override
    {
        ++(convex ? convexes : triangles);
        // The handle must not be null, as the mesh takes a stored handle to mean that this kind is
        // already built.
        return &handles[convex ? 1 : 0];
    }
    // Nothing to free, since the handles are members of the cooker itself.
    void ReleaseSharedCollisionMesh(void*, bool) override {}
};
} // namespace

// The load builds the physics meshes the usage flags ask for, each once, and no others.
TEST_F(MeshTest, LoadingBuildsThePhysicsMeshesTheUsageFlagsAskFor)
{
    struct Case
    {
        uint32_t usageFlags;
        int triangles;
        int convexes;
    };
    // Value 2 asks for the convex mesh and value 4 for the triangle mesh, so 6 asks for both. 9 is
    // 8 + 1, which contains neither, and builds nothing.
    const Case cases[] = {{0, 0, 0}, {2, 0, 1}, {4, 1, 0}, {6, 1, 1}, {9, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.usageFlags);
        // A new cooker per case starts both counts at zero.
        CountingCooker cooker;
        SetMeshCollisionCooker(&cooker);
        Mesh* loaded = CreateObjectOfClass<Mesh>();
        loaded->m_MeshUsageFlags = c.usageFlags;
        loaded->AfterLoad(0);
        loaded->AfterLoad(0); // a mesh already built is not built again
        EXPECT_EQ(cooker.triangles, c.triangles);
        EXPECT_EQ(cooker.convexes, c.convexes);
        // The mesh goes while the cooker is still installed, so a release during destruction can
        // reach it. The cooker is then uninstalled before it leaves scope.
        DestroyObject(loaded);
        SetMeshCollisionCooker(nullptr);
    }
}

TEST_F(MeshTest, SwapIndexBytesSwapsEachIndex)
{
    SharedMeshData& data = mesh->GetWritableSharedData();
    // Four bytes are two 16-bit indices; swapping inside each gives 2 1 4 3.
    const uint8_t indices[4] = {1, 2, 3, 4};
    data.m_IndexBuffer.assign(indices, indices + 4);
    mesh->SwapIndexBytes();
    const dynamic_array<uint8_t>& bytes = mesh->GetSharedData().m_IndexBuffer;
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[1], 1);
    EXPECT_EQ(bytes[3], 3);
}

namespace
{
void SetIndices(SharedMeshData& data, std::initializer_list<uint16_t> indices)
{
    // The index buffer holds bytes, two per index, so a submesh's firstByte is twice the position
    // of its first index.
    data.m_IndexBuffer.resize_initialized(indices.size() * 2);
    std::memcpy(data.m_IndexBuffer.data(), indices.begin(), indices.size() * 2);
}
} // namespace

TEST_F(MeshTest, BoundsCoverVerticesBlendShapeTargetsAndSubMeshIndices)
{
    // No vertices: zero bounds everywhere.
    mesh->RecalculateBoundsNoNotify();
    EXPECT_EQ(mesh->GetBounds().GetExtent().x, 0.0f);
    EXPECT_EQ(mesh->GetSharedData().m_SubMeshes[0].localAABB.GetExtent().x, 0.0f);

    mesh->ResizeVertices(3, kPos);
    SetPositions({0, 2, 4}); // x in 0..4, y in 1..5, z in 2..6
    SharedMeshData& data = mesh->GetWritableSharedData();
    // Four indices fill 8 bytes. The first submesh reads 1 2 1, the second starts at byte 4 and
    // reads 1 99, and the third would need bytes 6 to 9.
    SetIndices(data, {1, 2, 1, 99}); // 99 names no vertex and is left out
    data.m_SubMeshes[0].indexCount = 3;
    data.m_SubMeshes.push_back(SubMesh{});
    data.m_SubMeshes[1].firstByte = 4;
    data.m_SubMeshes[1].indexCount = 2;
    data.m_SubMeshes.push_back(SubMesh{});
    data.m_SubMeshes[2].firstByte = 6;
    data.m_SubMeshes[2].indexCount = 2; // past the end of the index bytes
    BlendShapeVertex pushed;
    // A blend shape vertex is an offset from the vertex it names: vertex 2 lies at x = 4, so its
    // target reaches 14 and widens the mesh bounds to 0..14.
    pushed.vertex = Vector3f(10, 0, 0);
    pushed.index = 2;
    BlendShapeVertex outside;
    outside.vertex = Vector3f(1000, 0, 0);
    outside.index = 3; // not a vertex: skipped
    mesh->GetBlendShapeData().vertices.push_back(pushed);
    mesh->GetBlendShapeData().vertices.push_back(outside);

    mesh->RecalculateBoundsNoNotify();
    EXPECT_EQ(mesh->GetBounds().GetCenter().x, 7.0f); // 0..14
    EXPECT_EQ(mesh->GetBounds().GetExtent().x, 7.0f);
    EXPECT_EQ(mesh->GetBounds().GetExtent().y, 2.0f);
    const SharedMeshData& after = mesh->GetSharedData();
    // Submesh bounds cover the plain vertices only; with the blend shape target included, this box
    // would reach 14 instead of 4.
    EXPECT_EQ(after.m_SubMeshes[0].localAABB.GetCenter().x, 3.0f); // vertices 1 and 2: 2..4
    EXPECT_EQ(after.m_SubMeshes[0].localAABB.GetExtent().x, 1.0f);
    EXPECT_EQ(after.m_SubMeshes[1].localAABB.GetCenter().x, 2.0f); // index 1 and the skipped 99
    // A submesh whose indices run past the buffer gets a zero box; none of its indices are used.
    EXPECT_EQ(after.m_SubMeshes[2].localAABB.GetExtent().x, 0.0f);
    // The pointer depends on the start alone: byte 6 lies inside the 8 bytes, although the
    // submesh's range does not.
    EXPECT_EQ(mesh->GetSubMeshIndexPointer(2), reinterpret_cast<const uint16_t*>(after.m_IndexBuffer.data() + 6));
}

TEST_F(MeshTest, VertexRangesAndPrimitiveCounts)
{
    SharedMeshData& data = mesh->GetWritableSharedData();
    // The range runs from the smallest to the largest index, whatever their order: 9 - 5 + 1 = 5
    // vertices, with 6 and 8 counted though unused.
    SetIndices(data, {5, 9, 7});
    data.m_SubMeshes[0].indexCount = 3;
    mesh->RecalculateSubMeshVertexRange(0);
    EXPECT_EQ(mesh->GetSharedData().m_SubMeshes[0].firstVertex, 5u);
    EXPECT_EQ(mesh->GetSharedData().m_SubMeshes[0].vertexCount, 5u);
    // Three indices from byte 4 would end at byte 10 of 6, so the vertex range becomes empty.
    mesh->GetWritableSharedData().m_SubMeshes[0].firstByte = 4; // runs past the end
    mesh->RecalculateSubMeshVertexRange(0);
    EXPECT_EQ(mesh->GetSharedData().m_SubMeshes[0].vertexCount, 0u);
    EXPECT_EQ(mesh->GetSubMeshIndexPointer(0), reinterpret_cast<const uint16_t*>(mesh->GetSharedData().m_IndexBuffer.data() + 4));
    // A start equal to the buffer's size has no index to point at, hence null.
    mesh->GetWritableSharedData().m_SubMeshes[0].firstByte = 6;
    EXPECT_EQ(mesh->GetSubMeshIndexPointer(0), nullptr);

    struct Case
    {
        int32_t topology;
        uint32_t indices;
        uint32_t primitives;
    };
    // Topology 0 takes a third of the indices, rounded down, so 7 give 2. Topology 1 takes two
    // less than the count and 4 one less, and both must stop at 0 instead of wrapping below it. An
    // unknown topology such as 6 or -1 counts as 0.
    const Case cases[] = {{0, 7, 2}, {1, 5, 3}, {1, 1, 0}, {1, 0, 0}, {2, 8, 4}, {3, 5, 2},
                          {4, 4, 3}, {4, 0, 0}, {5, 7, 7}, {6, 9, 0}, {-1, 9, 0}};
    for (const Case& c : cases)
    {
        SharedMeshData& d = mesh->GetWritableSharedData();
        d.m_SubMeshes.resize_initialized(1);
        d.m_SubMeshes[0].topology = c.topology;
        d.m_SubMeshes[0].indexCount = c.indices;
        EXPECT_EQ(mesh->GetPrimitiveCount(), c.primitives) << c.topology << " " << c.indices;
    }
}

TEST_F(MeshTest, ReducedSkinFormsAndBoneIndexValidation)
{
    mesh->ResizeVertices(3, kPos);
    // Without a skin there is nothing to return, even for the full four-bone form.
    EXPECT_EQ(mesh->GetSkinInfluence(4), nullptr);
    SharedMeshData& data = mesh->GetWritableSharedData();
    data.m_Skin.resize_initialized(3);
    // Reducing to two bones drops the third and rescales the rest to sum to 1: 0.6 / 0.8 = 0.75
    // and 0.2 / 0.8 = 0.25.
    data.m_Skin[0] = {{0.6f, 0.2f, 0.2f, 0}, {1, 2, 3, 0}};
    // The two kept weights sum to 0 and cannot be rescaled, so the first slot gets the full weight
    // instead.
    data.m_Skin[1] = {{0, 0, 1, 0}, {2, 1, 0, 0}}; // nothing on the first two bones
    data.m_Skin[2] = {{1, 0, 0, 0}, {0, 0, 0, 0}};
    const auto* two = static_cast<const BoneInfluence2*>(mesh->GetSkinInfluence(2));
    ASSERT_NE(two, nullptr);
    EXPECT_FLOAT_EQ(two[0].weight[0], 0.75f);
    EXPECT_FLOAT_EQ(two[0].weight[1], 0.25f);
    EXPECT_EQ(two[0].boneIndex[1], 2);
    EXPECT_EQ(two[1].weight[0], 1.0f);
    EXPECT_EQ(two[1].weight[1], 0.0f);
    const auto* one = static_cast<const int32_t*>(mesh->GetSkinInfluence(1));
    ASSERT_NE(one, nullptr);
    // The one-bone form takes the first slot's bone, 2, even though this vertex has its weight in
    // the third slot.
    EXPECT_EQ(one[1], 2);
    EXPECT_EQ(mesh->GetSkinInfluence(3), nullptr);

    EXPECT_FALSE(mesh->ValidateBoneIndices(3)); // bone 3 is used
    // The largest index found is kept, so later calls with another bone count can be compared with
    // it: 3 fails for 3 bones and passes for 4.
    EXPECT_EQ(mesh->m_MaxBoneIndex, 3);
    EXPECT_TRUE(mesh->ValidateBoneIndices(4));
    // The kept value has to be cleared before the skin is edited, or the next validation would
    // answer for the old indices.
    mesh->ClearSkinCache();
    EXPECT_EQ(mesh->m_MaxBoneIndex, -1);
    mesh->GetWritableSharedData().m_Skin[2].boneIndex[3] = -1; // even at zero weight
    EXPECT_FALSE(mesh->ValidateBoneIndices(10));
    // -2 records that a negative index was found. No bone count can make such a skin valid, so the
    // repeated call is refused too.
    EXPECT_EQ(mesh->m_MaxBoneIndex, -2);
    EXPECT_FALSE(mesh->ValidateBoneIndices(10));
}

TEST_F(MeshTest, PerBoneBoundsAreInBoneSpaceAndRefusedForBadIndices)
{
    mesh->ResizeVertices(2, kPos);
    SetPositions({0, 10}); // (0,1,2) and (10,11,12)
    SharedMeshData& data = mesh->GetWritableSharedData();
    data.m_Skin.resize_initialized(2);
    data.m_Skin[0] = {{1, 0, 0, 0}, {0, 0, 0, 0}};
    // The vertex counts for both bones, and its weights do not scale its position: it enters each
    // box in full.
    data.m_Skin[1] = {{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}};
    data.m_BindPose.resize_initialized(2, Matrix4x4f(Matrix4x4f::kIdentity));
    // Bone 1's bind pose moves x by -10, so vertex 1 at (10, 11, 12) becomes (0, 11, 12), the only
    // point in that bone's box.
    data.m_BindPose[1].SetTranslate(Vector3f(-10, 0, 0));
    BlendShapeVertex shape;
    // Added to vertex 0 this gives (0, 1, 7), which also belongs to bone 0.
    shape.vertex = Vector3f(0, 0, 5);
    shape.index = 0;
    BlendShapeVertex stray;
    stray.index = 7; // names no vertex: skipped, not written
    mesh->GetBlendShapeData().vertices.push_back(shape);
    mesh->GetBlendShapeData().vertices.push_back(stray);

    const dynamic_array<MinMaxAABB>& bounds = mesh->GetCachedBonesBounds();
    ASSERT_EQ(bounds.size(), 2u);
    EXPECT_EQ(bounds[0].m_Min, Vector3f(0, 1, 2));
    EXPECT_EQ(bounds[0].m_Max, Vector3f(10, 11, 12)); // the shape's z 7 lies inside
    EXPECT_EQ(bounds[1].m_Min, Vector3f(0, 11, 12));
    EXPECT_EQ(bounds[1].m_Max, Vector3f(0, 11, 12));

    // A third bind pose rebuilds from scratch; an index equal to the count is refused on every request.
    mesh->GetWritableSharedData().m_BindPose.resize_initialized(1);
    mesh->ClearSkinCache();
    objects_test::LogCapture log;
    EXPECT_EQ(mesh->GetCachedBonesBounds().size(), 0u);
    // The refusal is not remembered as a result: asking again checks again and logs the error a
    // second time.
    EXPECT_EQ(mesh->GetCachedBonesBounds().size(), 0u);
    EXPECT_EQ(log.CountExact("Bone influences index is not within the number of bones."), 2u);
}
