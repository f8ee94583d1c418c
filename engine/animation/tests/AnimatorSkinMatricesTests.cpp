// The skin-matrix job on hand-made job records over a pose made in code: world matrices, matrices relative
// to a root standing at a pure translation, bind poses, bone and root indices outside the pose, an animator
// without a pose, and what the job releases.
#include "engine/animation/animator/AnimatorSkinMatrices.h"
#include "engine/core/memory/LabeledNew.h"
#include "engine/meshes/SharedMeshData.h"
#include "engine/objects/tests/support/LogCapture.h"
#include <gtest/gtest.h>

#include <vector>

namespace skin_matrices_test
{
using kinemor::AffineMatrix;

// The w of each column is 0, the translation's included, while ExpectTranslation wants 1 at
// element 15 of an output. The job therefore has to fill in the last row itself; copying w over
// would fail the world-matrix test.
AffineMatrix Translation(float x, float y, float z)
{
    AffineMatrix m;
    m.m_Col[0] = {1.0f, 0.0f, 0.0f, 0.0f};
    m.m_Col[1] = {0.0f, 1.0f, 0.0f, 0.0f};
    m.m_Col[2] = {0.0f, 0.0f, 1.0f, 0.0f};
    m.m_Col[3] = {x, y, z, 0.0f};
    return m;
}

// A pose of three nodes: the root at (1, 2, 3), a bone at (1, 3, 3) scaled by 2, a bone at (4, 2, 3).
class PoseSource final : public IAnimatorPoseSource
{
public:
    PoseSource()
    {
        nodes = {Translation(1.0f, 2.0f, 3.0f), Translation(1.0f, 3.0f, 3.0f), Translation(4.0f, 2.0f, 3.0f)};
        nodes[1].m_Col[0].x = 2.0f;
        // The pose gets the address and count of the vector's storage once, here. Growing `nodes`
        // later, or copying the whole source, would leave the pose pointing at the old storage.
        pose.m_X.count = uint32_t(nodes.size());
        pose.m_X.data.Set(nodes.data());
    }
    // `hasPose` and `temporary` act independently: the first decides whether there is a pose to
    // read, the second whether the same pose must also be handed back through ReleaseGlobalPose.
    AnimatorGlobalPose GetGlobalPose(int32_t root) override
    {
        askedRoot = root;
        AnimatorGlobalPose result;
        if (hasPose)
            result.m_Pose = &pose;
        if (temporary)
            result.m_PoseToRelease = &pose;
        return result;
    }
    void ReleaseGlobalPose(kinemor::SkeletonMatrixPose* released) override
    {
        EXPECT_EQ(released, &pose);
        ++releases;
    }

    std::vector<AffineMatrix> nodes;
    kinemor::SkeletonMatrixPose pose;
    bool hasPose = true;
    bool temporary = false;
    // Starts at a root that no test passes, so the 0 expected later can only come from a call.
    int32_t askedRoot = -2;
    int releases = 0;
};

// Outputs are filled with 9 before a run because the identity holds only 0 and 1: an element the
// job skipped stays visibly wrong.
Matrix4x4f Filled(float v)
{
    Matrix4x4f m;
    for (float& f : m.m_Data)
        f = v;
    return m;
}

void ExpectTranslation(const Matrix4x4f& m, float x, float y, float z, float scaleX, const char* what)
{
    // Elements run column by column: the x scale is element 0 and the translation elements 12 to
    // 14. A zero translation with scale 1 is the identity, which is how the bad-index cases are
    // checked.
    const float expected[16] = {scaleX, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(m.m_Data[i], expected[i]) << what << " element " << i;
}

// Running the job uses the record up: the tests neither free it nor run it twice, and make a new
// one for each run. `bones` and `out` stay the caller's and must outlive the run.
AnimatorSkinMatricesJobData* Job(PoseSource& source, const uint16_t* bones, int32_t count, Matrix4x4f* out)
{
    AnimatorSkinMatricesJobData* job = CreateAnimatorSkinMatricesJobData();
    job->m_PoseSource = &source;
    job->m_BoneIndices = bones;
    job->m_BoneCount = count;
    job->m_Output = out;
    return job;
}

TEST(AnimatorSkinMatricesTest, BonesComeRelativeToTheRootAndBadIndicesGiveTheIdentity)
{
    PoseSource source;
    // The pose has nodes 0 to 2, so 3 is the first index past the end and catches an off-by-one in
    // the range check; 0xFFFF is far outside.
    const uint16_t bones[] = {0, 1, 2, 0xFFFF, 3};
    Matrix4x4f out[5] = {Filled(9), Filled(9), Filled(9), Filled(9), Filled(9)};
    AnimatorSkinMatricesJobData* job = Job(source, bones, 5, out);
    // The root stands at (1, 2, 3). Bone 1 gives (1, 3, 3) - (1, 2, 3) = (0, 1, 0) and keeps its x
    // scale of 2; bone 2 gives (4, 2, 3) - (1, 2, 3) = (3, 0, 0).
    job->m_RootIndex = 0;
    objects_test::LogCapture log;
    ComputeAnimatorSkinMatrices(job);
    // Bad bone indices are passed over silently, unlike a missing pose, which is logged.
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(source.askedRoot, 0);
    ExpectTranslation(out[0], 0, 0, 0, 1, "root");
    ExpectTranslation(out[1], 0, 1, 0, 2, "bone 1");
    ExpectTranslation(out[2], 3, 0, 0, 1, "bone 2");
    ExpectTranslation(out[3], 0, 0, 0, 1, "unmapped bone");
    ExpectTranslation(out[4], 0, 0, 0, 1, "bone past the pose");
}

TEST(AnimatorSkinMatricesTest, WorldMatricesIgnoreTheRootAndBindPosesFollowTheBone)
{
    PoseSource source;
    const uint16_t bones[] = {1, 2};
    Matrix4x4f out[2];
    AnimatorSkinMatricesJobData* job = Job(source, bones, 2, out);
    // A root outside the pose turns every relative matrix into the identity, so correct results
    // with root 77 show that world mode skips that check too.
    job->m_WorldMatrices = true;
    job->m_RootIndex = 77; // not looked at
    ComputeAnimatorSkinMatrices(job);
    ExpectTranslation(out[0], 1, 3, 3, 2, "world bone 1");
    ExpectTranslation(out[1], 4, 2, 3, 1, "world bone 2");

    // Bind poses move each bone by (0, 0, 1) before the pose: bone 1 (scaled x) and bone 2.
    SharedMeshData* mesh = LabeledNew<SharedMeshData>(kMemVertexData, kMemVertexData);
    Matrix4x4f bind(Matrix4x4f::kIdentity);
    bind.m_Data[14] = 1.0f;
    // There are as many bind poses as entries in `bones`, not as many as nodes in the pose.
    mesh->m_BindPose.push_back(bind);
    mesh->m_BindPose.push_back(bind);
    // This extra reference is the one the job gives up. The count of 1 after the run is the test's
    // own reference, dropped by the final Release.
    mesh->AddRef();
    job = Job(source, bones, 2, out);
    job->m_MeshData = mesh;
    job->m_RootIndex = 0;
    ComputeAnimatorSkinMatrices(job);
    // The bind offset (0, 0, 1) is added to the relative position (0, 1, 0); the bone's scale acts
    // on x alone and leaves z at 1.
    ExpectTranslation(out[0], 0, 1, 1, 2, "bind bone 1");
    ExpectTranslation(out[1], 3, 0, 1, 1, "bind bone 2");
    EXPECT_EQ(mesh->GetRefCount(), 1);
    mesh->Release(kMemVertexData);
}

TEST(AnimatorSkinMatricesTest, WithoutAPoseOrWithABadRootEveryBoneIsTheIdentity)
{
    PoseSource source;
    const uint16_t bones[] = {1, 2};
    Matrix4x4f out[2] = {Filled(9), Filled(9)};
    {
        source.hasPose = false;
        objects_test::LogCapture log;
        ComputeAnimatorSkinMatrices(Job(source, bones, 2, out));
        // Two bones are asked for but one message is expected: the failure is reported per job,
        // not per bone.
        EXPECT_EQ(log.CountExact("no animated pose. thread failure."), 1u);
        ASSERT_FALSE(log.Entries().empty());
        EXPECT_EQ(log.Entries()[0].mode, 1u);
        ExpectTranslation(out[0], 0, 0, 0, 1, "no pose");
        ExpectTranslation(out[1], 0, 0, 0, 1, "no pose");
    }
    source.hasPose = true;
    // The first half left identities in both outputs, so without this refill a job that wrote
    // nothing would pass.
    out[0] = out[1] = Filled(9);
    AnimatorSkinMatricesJobData* job = Job(source, bones, 2, out);
    job->m_RootIndex = 3;
    ComputeAnimatorSkinMatrices(job);
    ExpectTranslation(out[0], 0, 0, 0, 1, "bad root");
    ExpectTranslation(out[1], 0, 0, 0, 1, "bad root");
}

TEST(AnimatorSkinMatricesTest, ATemporaryPoseIsReleasedAndNoBonesStillFreeTheRecord)
{
    PoseSource source;
    source.temporary = true;
    SharedMeshData* mesh = LabeledNew<SharedMeshData>(kMemVertexData, kMemVertexData);
    mesh->AddRef();
    // With no bones there is nothing to compute and both arrays are null, yet the pose and the
    // mesh reference must still be given back.
    AnimatorSkinMatricesJobData* job = Job(source, nullptr, 0, nullptr);
    job->m_MeshData = mesh;
    ComputeAnimatorSkinMatrices(job);
    EXPECT_EQ(source.releases, 1);
    EXPECT_EQ(mesh->GetRefCount(), 1);
    mesh->Release(kMemVertexData);
}
} // namespace skin_matrices_test
