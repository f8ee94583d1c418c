// Skinned mesh renderers as components: blend-shape weights against the mesh's channels, bounds from the
// bones in the root bone's space (stored until dirty, every frame when updating off screen), the root
// bone's scale in the world bounds but not in the world matrix, bones per vertex in the transform type, the
// visible list, and the stored record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshEditing.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/meshes/SharedMeshData.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/transform/Transform.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"

namespace
{
const char* const kSkinned[] = {"Transform", "SkinnedMeshRenderer", nullptr};
const char* const kBone[] = {"Transform", nullptr};

// Two bones along x: vertices 0 and 1 on bone 0 around the origin, vertices 2 and 3 on bone 1 around
// (4, 0, 0); both bind poses are the identity; five blend-shape channels.
Mesh* TwoBoneMesh(int channels = 5)
{
    Mesh* mesh = CreateObjectOfClass<Mesh>();
    const float xyz[] = {-1, -1, 0, 1, 1, 0, 3, -1, 0, 5, 1, 0};
    SetMeshVertices(*mesh, xyz, 4);
    BoneInfluence skin[4];
    for (int v = 0; v < 4; ++v)
    {
        skin[v].weight[0] = 1;
        skin[v].boneIndex[0] = v < 2 ? 0 : 1;
    }
    SetMeshBoneWeights(*mesh, skin, 4);
    const Matrix4x4f poses[2] = {Matrix4x4f(Matrix4x4f::kIdentity), Matrix4x4f(Matrix4x4f::kIdentity)};
    SetMeshBindposes(*mesh, poses, 2);
    for (int c = 0; c < channels; ++c)
    {
        MeshBlendShapeChannel channel;
        channel.name.Assign(("shape" + std::to_string(c)).c_str(), kMemDynamicArray);
        mesh->GetBlendShapeData().channels.push_back(channel);
    }
    return mesh;
}

struct Rig
{
    GameObject* object = nullptr;
    SkinnedMeshRenderer* renderer = nullptr;
    GameObject* bones[2] = {nullptr, nullptr};
    Mesh* mesh = nullptr;

    explicit Rig(int channels = 5)
    {
        object = CreateGameObject("Rig", kSkinned);
        renderer = object->QueryComponent<SkinnedMeshRenderer>();
        mesh = TwoBoneMesh(channels);
        renderer->SetMesh(mesh->GetInstanceID());
        std::vector<int32_t> ids;
        for (GameObject*& bone : bones)
        {
            bone = CreateGameObject("Bone", kBone);
            ids.push_back(bone->GetTransform()->GetInstanceID());
        }
        renderer->SetBones(ids);
    }
    ~Rig()
    {
        DestroyObject(object);
        for (GameObject* bone : bones)
            DestroyObject(bone);
        DestroyObject(mesh);
    }
};

void ExpectBox(const AABB& box, Vector3f center, Vector3f extent, const char* what)
{
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(box.GetCenter()[i], center[i], 1e-4f) << what << ", axis " << i;
        EXPECT_NEAR(box.GetExtent()[i], extent[i], 1e-4f) << what << ", axis " << i;
    }
}
} // namespace

TEST(SkinnedMeshRendererComponent, BlendShapeWeightsFollowTheMeshsChannels)
{
    Rig rig;
    SkinnedMeshRenderer& r = *rig.renderer;
    EXPECT_EQ(r.GetBlendShapeChannelCount(), 5);
    r.SetBlendShapeWeight(0, 10);
    ASSERT_EQ(r.GetBlendShapeWeights().size(), 5u);
    r.SetBlendShapeWeight(3, 40);
    const float expected[5] = {10, 0, 0, 40, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(r.GetBlendShapeWeight(i), expected[i]) << i;
    objects_test::LogCapture log;
    r.SetBlendShapeWeight(5, 1);
    r.SetBlendShapeWeight(-1, 1);
    EXPECT_EQ(log.CountExact("Array index (5) is out of bounds (size=5)"), 1u);
    EXPECT_EQ(log.CountExact("Array index (-1) is out of bounds (size=5)"), 1u);
    EXPECT_EQ(r.GetBlendShapeWeight(5), 0.0f);
    r.SetMesh(0);
    EXPECT_EQ(r.GetBlendShapeChannelCount(), 0);
    EXPECT_EQ(r.GetBlendShapeWeight(3), 0.0f) << "beyond the channels of no mesh";
}

TEST(SkinnedMeshRendererComponent, BoundsComeFromTheBonesInTheRootsSpace)
{
    Rig rig;
    SkinnedMeshRenderer& r = *rig.renderer;
    // The bone boxes around the origin: bone 0 over x -1..1, bone 1 over x 3..5; the second bone moved up.
    rig.bones[1]->GetTransform()->SetPosition(Vector3f(0, 10, 0));
    rig.object->GetTransform()->SetPosition(Vector3f(100, 0, 0));
    ExpectBox(r.GetWorldAABB(), Vector3f(2, 5, 0), Vector3f(3, 6, 0), "world bounds from the bones");
    ExpectBox(r.GetStoredAABB(), Vector3f(-98, 5, 0), Vector3f(3, 6, 0), "stored in the root's space");
    EXPECT_FALSE(r.IsAABBDirty());

    // Not updating off screen and not dirty: the stored bounds stay whatever the bones do.
    rig.bones[1]->GetTransform()->SetPosition(Vector3f(0, 50, 0));
    r.MarkTransformDirty();
    ExpectBox(r.GetWorldAABB(), Vector3f(2, 5, 0), Vector3f(3, 6, 0), "kept");

    // Updating off screen: every refresh follows the bones.
    r.SetUpdateWhenOffscreen(true);
    r.MarkTransformDirty();
    ExpectBox(r.GetWorldAABB(), Vector3f(2, 25, 0), Vector3f(3, 26, 0), "followed");
}

TEST(SkinnedMeshRendererComponent, ARootBonesScaleReachesTheBoundsNotTheMatrix)
{
    Rig rig;
    SkinnedMeshRenderer& r = *rig.renderer;
    GameObject* root = CreateGameObject("Root", kBone);
    root->GetTransform()->SetLocalScale(Vector3f(2, 2, 2));
    root->GetTransform()->SetPosition(Vector3f(0, 0, 7));
    r.SetRootBone(root->GetTransform()->GetInstanceID());
    r.SetStoredAABB(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    r.MarkTransformDirty();
    ExpectBox(r.GetWorldAABB(), Vector3f(0, 0, 7), Vector3f(2, 2, 2), "world bounds twice the stored ones");
    const Matrix4x4f& m = r.GetWorldMatrix();
    EXPECT_FLOAT_EQ(m.Get(0, 0), 1.0f) << "no scale in the world matrix";
    EXPECT_FLOAT_EQ(m.Get(2, 3), 7.0f);
    DestroyObject(root);
}

TEST(SkinnedMeshRendererComponent, BonesPerVertexMarkTheTransformType)
{
    Rig rig;
    SkinnedMeshRenderer& r = *rig.renderer;
    r.SetQuality(1);
    r.MarkTransformDirty();
    r.GetWorldMatrix();
    EXPECT_EQ(r.GetRendererData().m_TransformType & 2, 0);
    r.SetQuality(4);
    r.MarkTransformDirty();
    r.GetWorldMatrix();
    EXPECT_EQ(r.GetRendererData().m_TransformType & 2, 2);
}

TEST(SkinnedMeshRendererComponent, BoneBoundsRefuseBonesPastTheMesh)
{
    Rig rig;
    SkinnedMeshRenderer& r = *rig.renderer;
    Matrix4x4f matrices[2] = {Matrix4x4f(Matrix4x4f::kIdentity), Matrix4x4f(Matrix4x4f::kIdentity)};
    MinMaxAABB box;
    EXPECT_TRUE(r.CalculateBoneBasedBounds(matrices, 2, box));
    EXPECT_FALSE(r.CalculateBoneBasedBounds(matrices, 1, box)) << "bone 1 is past a count of 1";
    Matrix4x4f out[3];
    EXPECT_FALSE(r.GetBoneWorldMatrices(out, 3));
    EXPECT_TRUE(r.GetBoneWorldMatrices(out, 2));
}

TEST(SkinnedMeshRendererComponent, VisibleEnabledRenderersAreListed)
{
    Rig rig;
    SkinnedMeshRenderer& r = *rig.renderer;
    EXPECT_FALSE(r.IsInVisibleList());
    r.BecameVisible();
    EXPECT_TRUE(r.IsInVisibleList());
    EXPECT_TRUE(r.NeedsSkin());
    bool found = false;
    for (SkinnedMeshRenderer* v = SkinnedMeshRenderer::GetFirstVisible(); v != nullptr;
         v = v->GetNextVisible())
        found = found || v == &r;
    EXPECT_TRUE(found);
    r.BecameInvisible();
    EXPECT_FALSE(r.IsInVisibleList());
    r.BecameVisible();
    rig.object->SetActive(false);
    EXPECT_FALSE(r.IsInVisibleList());
}

TEST(SkinnedMeshRendererComponent, TheStoredRecordRoundTrips)
{
    Rig rig;
    SkinnedMeshRenderer& r = *rig.renderer;
    r.SetQuality(2);
    r.SetBlendShapeWeight(1, 50);
    r.SetStoredAABB(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));
    dynamic_array<uint8_t> bytes;
    {
        MemoryCacheWriter cache(bytes);
        StreamedBinaryWriter writer(0);
        writer.GetCachedWriter().BeginWriting(&cache);
        r.TransferStreamWrite(writer);
        ASSERT_TRUE(writer.GetCachedWriter().EndWriting());
    }
    GameObject* other = CreateGameObject("Read", kSkinned);
    SkinnedMeshRenderer* read = other->QueryComponent<SkinnedMeshRenderer>();
    MemoryCacheReader cache(bytes);
    StreamedBinaryReader reader(0, kMemDefault);
    reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
    read->TransferStreamRead(reader);
    EXPECT_EQ(reader.GetCachedReader().EndReading(), bytes.size());
    read->AfterLoad(0);
    EXPECT_EQ(read->GetQuality(), 2);
    EXPECT_EQ(read->GetCachedMesh(), rig.mesh);
    EXPECT_EQ(read->GetBones(), r.GetBones());
    EXPECT_EQ(read->GetBlendShapeWeight(1), 50.0f);
    ExpectBox(read->GetStoredAABB(), Vector3f(1, 2, 3), Vector3f(4, 5, 6), "stored box");
    EXPECT_FALSE(read->IsAABBDirty());
    DestroyObject(other);
}
