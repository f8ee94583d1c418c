// Skinned mesh renderers as components: blend-shape weights against the mesh's channels, bounds from the
// bones in the root bone's space (stored until dirty, every frame when updating off screen), the root
// bone's scale in the world bounds but not in the world matrix, bones per vertex in the transform type, the
// visible list, and the stored record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/meshes/BlendShapeBinding.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/tests/BlendShapeChannels.h"
#include "engine/meshes/MeshEditing.h"
#include "engine/meshes/MeshSkinning.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/meshes/SharedMeshData.h"
#include "engine/meshes/tests/RecordStreams.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "platform/testsupport/KeptCorpus.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/transform/Transform.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"

namespace
{
// Component lists for CreateGameObject end with a null entry. Every rig object and bone needs its
// Transform, since the tests move objects and name bones through it.
const char* const kSkinned[] = {"Transform", "SkinnedMeshRenderer", nullptr};
const char* const kBone[] = {"Transform", nullptr};

// Two bones along x: vertices 0 and 1 on bone 0 around the origin, vertices 2 and 3 on bone 1 around
// (4, 0, 0); both bind poses are the identity; five blend-shape channels.
Mesh* TwoBoneMesh(int channels = 5)
{
    // The caller owns the returned mesh and has to destroy it. Rig does so in its destructor, and
    // the corpus test does it by hand.
    Mesh* mesh = CreateObjectOfClass<Mesh>();
    // Every z is 0, so a z other than 0 in a skinned vertex can only come from a blend shape or a
    // moved transform.
    const float xyz[] = {-1, -1, 0, 1, 1, 0, 3, -1, 0, 5, 1, 0};
    SetMeshVertices(*mesh, xyz, 4);
    BoneInfluence skin[4];
    for (int v = 0; v < 4; ++v)
    {
        // A single influence of weight 1 makes each vertex follow one bone rigidly, so expected
        // positions are plain sums: vertex 2 at (3, -1, 0) with bone 1 moved by (1, 1, 0) lands at
        // (4, 0, 0).
        skin[v].weight[0] = 1;
        skin[v].boneIndex[0] = v < 2 ? 0 : 1;
    }
    SetMeshBoneWeights(*mesh, skin, 4);
    // With identity bind poses a bone's offset from the origin is also the offset of its vertices.
    // The tests can therefore place a bone in world space and add that position to the mesh data.
    const Matrix4x4f poses[2] = {Matrix4x4f(Matrix4x4f::kIdentity), Matrix4x4f(Matrix4x4f::kIdentity)};
    SetMeshBindposes(*mesh, poses, 2);
    // Channel c has one frame, full at 100, that moves vertex c % 4 by (0, 0, c + 1).
    BlendShapeData& shapes = mesh->GetBlendShapeData();
    // The vertex wraps at 4: of five channels, channel 1 moves vertex 1 by (0, 0, 2), and channel
    // 4 comes back to vertex 0 and moves it by (0, 0, 5).
    for (int c = 0; c < channels; ++c)
        meshes_test::AddOneFrameChannel(shapes, ("shape" + std::to_string(c)).c_str(),
                                        {static_cast<uint32_t>(c % 4)}, Vector3f(0, 0, float(c + 1)));
    return mesh;
}

// A skinned renderer with its mesh and two bones, built complete and owned as a unit. The bones
// are given no parent, so moving the renderer's object leaves them where they are; the bounds and
// skinning tests depend on that to tell the root's space from world space.
struct Rig
{
    GameObject* object = nullptr;
    SkinnedMeshRenderer* renderer = nullptr;
    GameObject* bones[2] = {nullptr, nullptr};
    Mesh* mesh = nullptr;

    // The channel count is passed on to the mesh. Zero gives a mesh without blend shapes, for
    // tests where only the bones may shape the result.
    explicit Rig(int channels = 5)
    {
        object = CreateGameObject("Rig", kSkinned);
        renderer = object->QueryComponent<SkinnedMeshRenderer>();
        mesh = TwoBoneMesh(channels);
        renderer->SetMesh(mesh->GetInstanceID());
        std::vector<int32_t> ids;
        // The loop variable is a reference to the pointer, so the new objects land in the bones
        // array itself and the destructor finds them there.
        for (GameObject*& bone : bones)
        {
            bone = CreateGameObject("Bone", kBone);
            // The renderer takes the instance IDs of the Transforms, not of the game objects.
            // Their order here is what boneIndex 0 and 1 in the mesh refer to.
            ids.push_back(bone->GetTransform()->GetInstanceID());
        }
        renderer->SetBones(ids);
    }
    ~Rig()
    {
        // The renderer goes first, so it does not outlive the bones and the mesh it refers to by
        // ID.
        DestroyObject(object);
        for (GameObject* bone : bones)
            DestroyObject(bone);
        DestroyObject(mesh);
    }
};

// Compares centre and half-size on each axis. The checks are EXPECT rather than ASSERT, so one
// wrong axis still lets the others report, each with the caller's label.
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
    // The first weight set sizes the whole array to the mesh's channel count, with 0 for the
    // channels not set; hence five entries after writing only index 0.
    r.SetBlendShapeWeight(0, 10);
    ASSERT_EQ(r.GetBlendShapeWeights().size(), 5u);
    r.SetBlendShapeWeight(3, 40);
    const float expected[5] = {10, 0, 0, 40, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(r.GetBlendShapeWeight(i), expected[i]) << i;
    // Capturing starts after the valid writes, so the counts below cover just the two writes out
    // of range. Such a write is logged, and reading index 5 afterwards gives 0.
    objects_test::LogCapture log;
    r.SetBlendShapeWeight(5, 1);
    r.SetBlendShapeWeight(-1, 1);
    EXPECT_EQ(log.CountExact("Array index (5) is out of bounds (size=5)"), 1u);
    EXPECT_EQ(log.CountExact("Array index (-1) is out of bounds (size=5)"), 1u);
    EXPECT_EQ(r.GetBlendShapeWeight(5), 0.0f);
    r.SetMesh(0);
    // The channel count comes from the current mesh, not from the stored weights. With no mesh,
    // index 3 reads 0 although 40 was set there before.
    EXPECT_EQ(r.GetBlendShapeChannelCount(), 0);
    EXPECT_EQ(r.GetBlendShapeWeight(3), 0.0f) << "beyond the channels of no mesh";
}

TEST(SkinnedMeshRendererComponent, BoundsComeFromTheBonesInTheRootsSpace)
{
    Rig rig(0); // no blend shapes, whose targets would widen the bone boxes
    SkinnedMeshRenderer& r = *rig.renderer;
    // The bone boxes around the origin: bone 0 over x -1..1, bone 1 over x 3..5; the second bone moved up.
    rig.bones[1]->GetTransform()->SetPosition(Vector3f(0, 10, 0));
    // No root bone is set, so the renderer's own transform is the root. The bones stay put and the
    // world box with them, while the same box in the root's space has its centre at x = 2 - 100 =
    // -98.
    rig.object->GetTransform()->SetPosition(Vector3f(100, 0, 0));
    // Bone 0 covers y -1..1 and bone 1, raised by 10, covers y 9..11. Together that is x -1..5 and
    // y -1..11: centre (2, 5, 0), extent (3, 6, 0). This query also fills the stored box checked
    // next, so it has to come first.
    ExpectBox(r.GetWorldAABB(), Vector3f(2, 5, 0), Vector3f(3, 6, 0), "world bounds from the bones");
    ExpectBox(r.GetStoredAABB(), Vector3f(-98, 5, 0), Vector3f(3, 6, 0), "stored in the root's space");
    EXPECT_FALSE(r.IsAABBDirty());

    // Not updating off screen and not dirty: the stored bounds stay whatever the bones do.
    rig.bones[1]->GetTransform()->SetPosition(Vector3f(0, 50, 0));
    // Marking the transform forces a refresh but does not make the box dirty, so the refresh
    // reuses the stored box and the bone at y = 50 goes unnoticed.
    r.MarkTransformDirty();
    ExpectBox(r.GetWorldAABB(), Vector3f(2, 5, 0), Vector3f(3, 6, 0), "kept");

    // Updating off screen: every refresh follows the bones.
    r.SetUpdateWhenOffscreen(true);
    // Bone 1 now covers y 49..51, so the joined range is y -1..51: centre 25, half-size 26.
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
    // An explicit box keeps the bones out of the result: extent 1 under a root scale of 2 must
    // give 2, and the centre moves to the root's position.
    r.SetStoredAABB(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    r.MarkTransformDirty();
    ExpectBox(r.GetWorldAABB(), Vector3f(0, 0, 7), Vector3f(2, 2, 2), "world bounds twice the stored ones");
    // The same root gives scale 1 here and 2 in the bounds, so code that needs the root's scale
    // cannot take it from this matrix. Column 3 holds the translation, so Get(2, 3) is the root's
    // z of 7.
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
    // The returned matrix is not needed. The query makes the renderer refresh its data after being
    // marked dirty, and the transform type read below is only current after that.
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
    // Vertices 2 and 3 use bone index 1, which needs at least two matrices. With a count of 1 the
    // call answers false instead of reading past the array.
    EXPECT_FALSE(r.CalculateBoneBasedBounds(matrices, 1, box)) << "bone 1 is past a count of 1";
    Matrix4x4f out[3];
    // The count asked for must fit the renderer's bones: three matrices for two bones is refused,
    // two are filled in.
    EXPECT_FALSE(r.GetBoneWorldMatrices(out, 3));
    EXPECT_TRUE(r.GetBoneWorldMatrices(out, 2));
}

// base x bone world matrix x bind pose; a renderer whose mesh went (the particle system asks any
// renderer) applies no bind pose instead of reading a mesh it does not have.
TEST(SkinnedMeshRendererComponent, SkinMatricesApplyTheMeshsBindPosesWhenThereIsAMesh)
{
    Rig rig;
    SkinnedMeshRenderer& r = *rig.renderer;
    rig.bones[1]->GetTransform()->SetLocalPosition(Vector3f(4, 0, 0));
    Matrix4x4f pose[2] = {Matrix4x4f(Matrix4x4f::kIdentity), Matrix4x4f(Matrix4x4f::kIdentity)};
    // Bone 1 stands at x = 4 and its bind pose takes 4 away, so the product has x = 4 - 4 = 0.
    // Without the bind pose the 4 remains. The base adds y = 2 in both cases.
    pose[1].SetTranslate(Vector3f(-4, 0, 0));
    SetMeshBindposes(*rig.mesh, pose, 2);
    Matrix4x4f base(Matrix4x4f::kIdentity);
    base.SetTranslate(Vector3f(0, 2, 0));
    const struct
    {
        const char* what;
        bool withMesh;
        float bone1X;
    } cases[] = {
        {"the bind pose takes bone 1 back to the origin", true, 0.0f},
        {"no mesh: the bone's own place", false, 4.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The same renderer goes through both cases, first with the mesh and then with ID 0. The
        // bones stay assigned throughout, so only the bind poses drop out.
        r.SetMesh(c.withMesh ? rig.mesh->GetInstanceID() : 0);
        Matrix4x4f out[2];
        ASSERT_TRUE(r.CalculateSkinMatrices(base, out, 2));
        EXPECT_FLOAT_EQ(out[1].Get(0, 3), c.bone1X);
        EXPECT_FLOAT_EQ(out[1].Get(1, 3), 2.0f);
        EXPECT_FLOAT_EQ(out[0].Get(0, 3), 0.0f);
    }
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
    // Walks the linked list itself as well as asking the renderer's flag, so a flag that disagrees
    // with the list is noticed.
    for (SkinnedMeshRenderer* v = SkinnedMeshRenderer::GetFirstVisible(); v != nullptr;
         v = v->GetNextVisible())
        found = found || v == &r;
    EXPECT_TRUE(found);
    r.BecameInvisible();
    EXPECT_FALSE(r.IsInVisibleList());
    // The renderer is listed again first, so that its absence afterwards comes from deactivating
    // the object and not from the earlier BecameInvisible.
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
    const dynamic_array<uint8_t> bytes = record_streams::WriteRecord(r);
    GameObject* other = CreateGameObject("Read", kSkinned);
    SkinnedMeshRenderer* read = other->QueryComponent<SkinnedMeshRenderer>();
    // The reader must use up exactly the bytes written. A field that only one side handles shows
    // up here as a different length.
    EXPECT_EQ(record_streams::ReadRecord(*read, bytes), bytes.size());
    read->AfterLoad(0);
    EXPECT_EQ(read->GetQuality(), 2);
    // References are stored as instance IDs, which resolve to the same live mesh and bones within
    // this run.
    EXPECT_EQ(read->GetCachedMesh(), rig.mesh);
    EXPECT_EQ(read->GetBones(), r.GetBones());
    EXPECT_EQ(read->GetBlendShapeWeight(1), 50.0f);
    ExpectBox(read->GetStoredAABB(), Vector3f(1, 2, 3), Vector3f(4, 5, 6), "stored box");
    // The box must load as clean: a dirty one would be rebuilt from the bones at the next refresh
    // and the stored values lost.
    EXPECT_FALSE(read->IsAABBDirty());
    DestroyObject(other);
}

namespace
{
// Reads the position at the start of vertex v in the processor-skinned data. Call it only after a
// successful skin and with v below the vertex count, since the offset is not checked. The 12 bytes
// are three 32-bit floats, and the copy makes no demand on the alignment of the byte array.
Vector3f SkinnedVertex(const SkinnedMeshRenderer& r, uint32_t v)
{
    Vector3f p;
    std::memcpy(&p, r.GetSkinnedVertices().data() + static_cast<size_t>(v) * r.GetSkinnedStride(), 12);
    return p;
}

void ExpectPoint(Vector3f got, Vector3f want, const std::string& what)
{
    EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}
} // namespace

// The count is the index of the last weight above the threshold plus one, so zeros before it are
// included: {0, 0, 5} gives 3. A trailing 0.0001 does not count but 0.00011 does, and the result
// is capped at the mesh's channels, as in {1, 1, 1} with 2 channels.
TEST(SkinnedMeshSkinning, ActiveBlendShapesEndAtTheLastWeightAboveTheThreshold)
{
    const struct
    {
        std::vector<float> weights;
        int32_t channels, active;
    } cases[] = {
        {{0, 0, 5}, 5, 3},
        {{0, 0, 5, 0.0001f}, 5, 3},
        {{0, 0, 5, 0.00011f}, 5, 4},
        {{1, 1, 1}, 2, 2},
        {{}, 5, 0},
        {{0, 0}, 5, 0},
    };
    for (const auto& c : cases)
    {
        dynamic_array<float> weights(kMemTempAlloc);
        weights.assign(c.weights.data(), c.weights.data() + c.weights.size());
        EXPECT_EQ(ActiveBlendShapeCount(weights, c.channels), c.active) << c.weights.size();
    }
}

TEST(SkinnedMeshSkinning, TheSecondBoneMovesItsVertices)
{
    Rig rig;
    rig.bones[1]->GetTransform()->SetPosition(Vector3f(1, 1, 0));
    ASSERT_TRUE(rig.renderer->SkinImmediately());
    ExpectPoint(SkinnedVertex(*rig.renderer, 0), Vector3f(-1, -1, 0), "bone 0 stays");
    ExpectPoint(SkinnedVertex(*rig.renderer, 2), Vector3f(4, 0, 0), "bone 1 moved by (1, 1, 0)");
    ExpectPoint(SkinnedVertex(*rig.renderer, 3), Vector3f(6, 2, 0), "bone 1 moved by (1, 1, 0)");
    // Relative to the root: moving the renderer's own transform moves the frame, not the vertices.
    rig.object->GetTransform()->SetPosition(Vector3f(10, 0, 0));
    ASSERT_TRUE(rig.renderer->SkinImmediately());
    // Vertex 0 is still at x = -1 in the world; seen from the root at x = 10 that is -1 - 10 =
    // -11.
    ExpectPoint(SkinnedVertex(*rig.renderer, 0), Vector3f(-11, -1, 0), "in the root's frame");
}

TEST(SkinnedMeshSkinning, BlendShapeMixes)
{
    // Channel 1 moves vertex 1 by 2 at full weight: 50 gives half of it, 1, and 150 stays at 2
    // because a weight beyond the last frame does not extrapolate. Vertex 0 belongs to other
    // channels and must not move.
    const struct
    {
        float weight;
        float z; // of vertex 1, moved by channel 1 (up to 2)
    } cases[] = {{0, 0}, {50, 1}, {100, 2}, {150, 2}};
    for (const auto& c : cases)
    {
        Rig rig;
        rig.renderer->SetBlendShapeWeight(1, c.weight);
        ASSERT_TRUE(rig.renderer->SkinImmediately()) << c.weight;
        EXPECT_NEAR(SkinnedVertex(*rig.renderer, 1).z, c.z, 1e-5f) << c.weight;
        EXPECT_NEAR(SkinnedVertex(*rig.renderer, 0).z, 0.0f, 1e-5f) << c.weight;
    }
}

TEST(SkinnedMeshSkinning, WhatATaskHoldsAndWhatIsRefused)
{
    {
        // No bone transforms (and no animator to map bones from): no skinning, blend shapes only.
        Rig rig;
        rig.renderer->SetBones({});
        rig.renderer->SetBlendShapeWeight(0, 100);
        // The caller owns the returned task and gives it back with SkinningTask::Free. Its
        // blend-shape count is 1 because channel 0 is the last one with a weight.
        SkinningTask* task = rig.renderer->PrepareSkin();
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(task->boneCount, 0);
        EXPECT_EQ(task->boneMatrices, nullptr);
        EXPECT_EQ(task->blendShapeCount, 1);
        SkinningTask::Free(task);
    }
    {
        // Bone indices past the bind poses.
        Rig rig;
        const Matrix4x4f one(Matrix4x4f::kIdentity);
        // One bind pose leaves only bone index 0 valid, while vertices 2 and 3 still use index 1.
        SetMeshBindposes(*rig.mesh, &one, 1);
        objects_test::LogCapture log;
        EXPECT_EQ(rig.renderer->PrepareSkin(), nullptr);
        // Counted before SkinImmediately runs, so the count covers PrepareSkin alone.
        EXPECT_EQ(log.CountExact("Bone influences do not match bones."), 1u);
        EXPECT_FALSE(rig.renderer->SkinImmediately());
    }
    {
        // Normals as 16-bit floats are not read by the deformation.
        Rig rig;
        const float normals[] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
        SetMeshNormals(*rig.mesh, normals, 4);
        // The positions stay 32-bit floats, so the changed normal format by itself is enough for
        // the refusal.
        rig.mesh->SetChannelFormat(kShaderChannelNormal, kChannelFormatFloat16, 3);
        objects_test::LogCapture log;
        EXPECT_EQ(rig.renderer->PrepareSkin(), nullptr);
        EXPECT_EQ(log.Count("does not keep its positions, normals and tangents as 32-bit floats"), 1u);
    }
}

TEST(SkinnedMeshSkinning, TheFramesBatchSkinsEveryVisibleRenderer)
{
    Rig a, b;
    a.renderer->BecameVisible();
    b.renderer->BecameVisible();
    b.bones[1]->GetTransform()->SetPosition(Vector3f(0, 3, 0));
    std::vector<SkinnedMeshRenderer*> skinned;
    // The visible list is shared by all renderers, so the result of 2 holds only if no earlier
    // test left a renderer listed.
    EXPECT_EQ(SkinnedMeshRenderer::SkinAllVisible(true, &skinned), 2);
    EXPECT_EQ(skinned.size(), 2u);
    // Only b's bone was moved: (3, -1, 0) plus (0, 3, 0) is (3, 2, 0). The check on a shows that
    // the two renderers do not share bones or output within the batch.
    ExpectPoint(SkinnedVertex(*b.renderer, 2), Vector3f(3, 2, 0), "b's second bone");
    ExpectPoint(SkinnedVertex(*a.renderer, 2), Vector3f(3, -1, 0), "a unmoved");
    EXPECT_FALSE(a.renderer->NeedsSkin());
    a.renderer->BecameInvisible();
    b.renderer->BecameInvisible();
}

TEST(BlendShapeBinding, AttributesBindByNameWhereverTheChannelStands)
{
    Rig rig(3); // channels "shape0", "shape1", "shape2"
    BlendShapeData& shapes = rig.mesh->GetBlendShapeData();
    BlendshapePropertyBinding binding;
    struct Case
    {
        const char* attribute;
        bool generated;
        int32_t channel; // -1: binds to nothing
    };
    const Case cases[] = {
        {"blendShape.shape2", true, 2},   {"blendShape.shape0", true, 0}, {"BlendShape.shape0", false, -1},
        {"blendShape.missing", true, -1}, {"blendShape.", true, -1},      {"m_Color.r", false, -1},
    };
    for (const Case& c : cases)
    {
        Kinemor::BindingRecord record;
        // Generating a binding looks only at the attribute's text: the exact, case-sensitive
        // prefix decides. An unknown channel name therefore still yields a record and fails later,
        // in BindToTarget, which has the mesh to search.
        EXPECT_EQ(binding.GenerateBinding(c.attribute, false, record), c.generated) << c.attribute;
        EXPECT_FALSE(binding.GenerateBinding(c.attribute, true, record)) << "object-reference curves";
        if (!c.generated)
            continue;
        Kinemor::BoundValue bound;
        const int32_t type = binding.BindToTarget(rig.renderer, record, bound);
        EXPECT_EQ(type, c.channel < 0 ? -1 : 100002) << c.attribute;
        if (c.channel >= 0)
        {
            EXPECT_EQ(bound.boundIndex, c.channel) << c.attribute;
        }
    }

    // Renamed and reordered channels: the clip's "shape2" follows the channel to its new place.
    std::swap(shapes.channels[0], shapes.channels[2]);
    Kinemor::BindingRecord record;
    ASSERT_TRUE(binding.GenerateBinding("blendShape.shape2", false, record));
    Kinemor::BoundValue bound;
    ASSERT_EQ(binding.BindToTarget(rig.renderer, record, bound), 100002);
    EXPECT_EQ(bound.boundIndex, 0);
    binding.SetFloatValue(bound, 75);
    EXPECT_EQ(rig.renderer->GetBlendShapeWeight(0), 75.0f);
    EXPECT_EQ(binding.GetFloatValue(bound), 75.0f);
    shapes.channels[0].name.Assign("renamed", kMemDynamicArray);
    // Name and hash are separate fields, so a rename has to write both.
    shapes.channels[0].nameHash = BlendShapeNameHash("renamed");
    ASSERT_TRUE(binding.GenerateBinding("blendShape.renamed", false, record));
    ASSERT_EQ(binding.BindToTarget(rig.renderer, record, bound), 100002);
    EXPECT_EQ(bound.boundIndex, 0);

    // A renderer without mesh binds nothing.
    rig.renderer->SetMesh(0);
    // The record is the one that bound just above, so the missing mesh is the only cause of the
    // -1.
    EXPECT_EQ(binding.BindToTarget(rig.renderer, record, bound), -1);
}

TEST(BlendShapeBinding, PropertyPathsAndAttributeNames)
{
    Rig rig(3);
    BlendshapePropertyBinding binding;
    // The index in the property path is turned into the name of the mesh's channel at that index.
    // Index 3 is past the three channels and gives an empty name, as do other properties and
    // objects that are not renderers.
    EXPECT_EQ(binding.GetAttributeName(rig.renderer, "m_BlendShapeWeights.Array.data[1]"),
              "blendShape.shape1");
    EXPECT_EQ(binding.GetAttributeName(rig.renderer, "m_BlendShapeWeights.Array.data[3]"), "");
    EXPECT_EQ(binding.GetAttributeName(rig.renderer, "m_Materials.Array.data[0]"), "");
    EXPECT_EQ(binding.GetAttributeName(rig.mesh, "m_BlendShapeWeights.Array.data[0]"), "")
        << "not a renderer";
    // Going back from index to path needs no mesh, so the index is not compared with a channel
    // count.
    EXPECT_EQ(BlendshapePropertyBinding::AttributeToSerializedPath(7), "m_BlendShapeWeights.Array.data[7]");
    EXPECT_EQ(BlendShapeNameHash(""), 0u);
    // This is the well-known CRC-32 check value for the digits 1 to 9, which pins the hash to the
    // standard CRC-32.
    EXPECT_EQ(BlendShapeNameHash("123456789"), 0xCBF43926u);
}

namespace
{
// One entry: the mode byte, eight weight bytes, the mesh record's length, the mesh, the renderer.
void SkinnedCorpusEntry(const std::string& name, uint8_t mode, const dynamic_array<uint8_t>& mesh,
                        const dynamic_array<uint8_t>& renderer)
{
    std::vector<uint8_t> entry = {mode, 200, 100, 50, 0, 0, 0, 0, 0};
    // The length is written lowest byte first by shifting, whatever the machine's byte order: 300
    // becomes 44, 1, 0, 0. A reader needs it to find where the mesh ends and the renderer begins.
    const uint32_t size = static_cast<uint32_t>(mesh.size());
    for (int i = 0; i < 4; ++i)
        entry.push_back(static_cast<uint8_t>(size >> (8 * i)));
    entry.insert(entry.end(), mesh.begin(), mesh.end());
    entry.insert(entry.end(), renderer.begin(), renderer.end());
    KeepCorpusEntry("TORVO_SKINNED_MESH_CORPUS", KeptCorpusFolder(__FILE__, 3, "skinned_mesh"), name, entry);
}
} // namespace

// The fuzz corpus of fuzz_skinned_mesh: the two-bone mesh with its blend shapes and a renderer record
// (without references, so no instance ID of this run is written), for the streamed and the type-tree
// readers, and meshes with a bone index past the bind poses and a blend shape past its vertices.
TEST(SkinnedMeshSkinning, SkinnedMeshCorpus)
{
    SkinnedMeshRenderer* renderer = CreateObjectOfClass<SkinnedMeshRenderer>();
    // The renderer gets no mesh and no bones, which is what keeps references out of its record.
    // Its bytes are kept separately, so it can be destroyed before the mesh is made.
    renderer->SetQuality(4);
    const dynamic_array<uint8_t> rendererBytes = record_streams::WriteRecord(*renderer);
    DestroyObject(renderer);
    Mesh* mesh = TwoBoneMesh(3);
    SkinnedCorpusEntry("rig_stream", 0, record_streams::WriteRecord(*mesh), rendererBytes);
    SkinnedCorpusEntry("rig_typetree", 2, record_streams::WriteRecord(*mesh), rendererBytes);
    // Two bind poses allow bone indices 0 and 1, so 5 is out of range.
    mesh->GetWritableSharedData().m_Skin[3].boneIndex[0] = 5;
    SkinnedCorpusEntry("bad_bone_index", 0, record_streams::WriteRecord(*mesh), rendererBytes);
    // The valid index is put back so that the next entry is wrong in one way only.
    mesh->GetWritableSharedData().m_Skin[3].boneIndex[0] = 1;
    // Each of the three channels added a single vertex, so a count of 50 runs far past the
    // vertices stored.
    mesh->GetBlendShapeData().shapes[1].vertexCount = 50;
    SkinnedCorpusEntry("bad_blendshape_range", 0, record_streams::WriteRecord(*mesh), rendererBytes);
    DestroyObject(mesh);
}

// An empty array is how the tests recognise that nothing was skinned on the processor, so a new
// renderer must start with no bytes at all.
TEST(SkinnedMeshSkinning, ANewRendererHasNoSkinnedVertices)
{
    // A braced memory label would have made a one-byte array of the label.
    SkinnedMeshRenderer* renderer = CreateObjectOfClass<SkinnedMeshRenderer>();
    EXPECT_TRUE(renderer->GetSkinnedVertices().empty());
    DestroyObject(renderer);
}
