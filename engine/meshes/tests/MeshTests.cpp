// The mesh object: construction, copy-on-write of its shared data, vertex layout changes, channel
// access, change messages, bounds listeners and the mesh ID's life.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/meshes/Mesh.h"
#include "engine/meshes/tests/ChannelMasks.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/MessageRegistry.h"

namespace
{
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
        if (mesh != nullptr)
            DestroyObject(mesh);
    }
    void SetPositions(std::initializer_list<float> xs)
    {
        uint32_t v = 0;
        for (float x : xs)
        {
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
    ASSERT_EQ(mesh->GetSubMeshCount(), 1u);
    const SubMesh& sub = mesh->GetSharedData().m_SubMeshes[0];
    EXPECT_EQ(sub.indexCount, 0u);
    EXPECT_EQ(sub.topology, kPrimitiveTriangles);
    EXPECT_TRUE(mesh->IsReadable());
    EXPECT_EQ(mesh->GetMeshFlags(), kMeshVertexDataDirty | kMeshIndexDataDirty);
    EXPECT_EQ(mesh->GetMeshID(), 0u);
    EXPECT_EQ(mesh->m_MaxBoneIndex, -1);
}

TEST_F(MeshTest, AHeldSharedDataKeepsItsContentsWhenTheMeshIsResized)
{
    mesh->ResizeVertices(3, kPos | kUV0);
    SetPositions({1, 2, 3});
    SharedMeshData* held = mesh->AcquireSharedMeshData();
    EXPECT_EQ(held->GetRefCount(), 2);

    mesh->ResizeVertices(5, kPos | kUV0 | kColor);
    SetPositions({10, 20, 30, 40, 50});
    EXPECT_NE(&mesh->GetSharedData(), held);
    EXPECT_EQ(mesh->GetSharedData().GetRefCount(), 1);
    EXPECT_EQ(held->GetRefCount(), 1);
    EXPECT_EQ(held->vertexData.GetVertexCount(), 3u);
    EXPECT_EQ(held->vertexData.GetChannelMask(), kPos | kUV0);
    float x;
    std::memcpy(&x, held->vertexData.GetChannelPointer(kShaderChannelVertex) + 2 * held->vertexData.GetChannelStride(0), 4);
    EXPECT_EQ(x, 3.0f);
    EXPECT_EQ(held->GetSubMeshCount(), 1u);
    held->Release(kMemVertexData);
}

TEST_F(MeshTest, ResizeActsOnlyOnAChangeAndKeepsTheSkinAsLongAsTheVertices)
{
    mesh->ResizeVertices(4, kPos | kNormal);
    const uint8_t* block = mesh->GetSharedData().vertexData.m_Data;
    mesh->SetChannelsDirty(0, false);
    // Clearing the flags is the upload's job; check that an identical resize sets nothing by looking at
    // the block, which a real resize would move or reallocate.
    mesh->ResizeVertices(4, kPos | kNormal);
    EXPECT_EQ(mesh->GetSharedData().vertexData.m_Data, block);

    SharedMeshData& data = mesh->GetWritableSharedData();
    data.m_Skin.resize_initialized(4, BoneInfluence{{1, 0, 0, 0}, {2, 0, 0, 0}});
    mesh->ResizeVertices(6, kPos | kNormal | kUV0 | kTangent);
    const SharedMeshData& after = mesh->GetSharedData();
    ASSERT_EQ(after.m_Skin.size(), 6u);
    EXPECT_EQ(after.m_Skin[3].boneIndex[0], 2);
    EXPECT_EQ(after.m_Skin[5].weight[0], 0.0f);
    EXPECT_EQ(after.m_Skin[5].boneIndex[0], 0);
    // A skinned mesh is laid out in the deformable split.
    EXPECT_EQ(after.vertexData.m_Streams[0].channelMask, kPos | kNormal | kTangent);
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
    EXPECT_EQ(begin.stride, 12u + 4u + 8u);
    EXPECT_EQ(end.data, begin.data + 2 * begin.stride);
    EXPECT_EQ(mesh->GetChannelBegin(kShaderChannelTexCoord0, kChannelFormatFloat16, 2).data, nullptr);
    EXPECT_EQ(mesh->GetChannelBegin(kShaderChannelTexCoord0, kChannelFormatFloat, 3).data, nullptr);
    EXPECT_EQ(mesh->GetChannelBegin(kShaderChannelNormal, kChannelFormatFloat, 3).data, nullptr);

    // Re-formatting one channel keeps the others and the count.
    SetPositions({4, 5});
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
    const uint32_t id = mesh->GetMeshID();
    EXPECT_NE(id & 0xFFFFFF, 0u);
    EXPECT_TRUE(Mesh::IsMeshIDLive(id));
    mesh->AfterLoad(0); // keeps its ID
    EXPECT_EQ(mesh->GetMeshID(), id);

    DestroyObject(mesh);
    mesh = nullptr;
    EXPECT_EQ(listener.deleted, 1);
    EXPECT_FALSE(listener.IsLinked());
    EXPECT_FALSE(Mesh::IsMeshIDLive(id));
}

TEST_F(MeshTest, SwapIndexBytesSwapsEachIndex)
{
    SharedMeshData& data = mesh->GetWritableSharedData();
    const uint8_t indices[4] = {1, 2, 3, 4};
    data.m_IndexBuffer.assign(indices, indices + 4);
    mesh->SwapIndexBytes();
    const dynamic_array<uint8_t>& bytes = mesh->GetSharedData().m_IndexBuffer;
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[1], 1);
    EXPECT_EQ(bytes[3], 3);
}
