/*
 * Exercises the skeleton, pose and human-constant functions of kinemor with GoogleTest. The
 * skeleton tests build tiny hierarchies from vectors and compare results with hand-worked values,
 * while the pose conversion and validity tests take a whole human from HumanTestBlob. Most
 * conversions are checked by going there and back, or by reaching the same result along a second
 * path, such as matrices against transforms. Outputs are often filled beforehand with a marker or
 * left at their defaults, so that a test can also tell which entries a function must leave alone.
 */
#include "engine/animation/kinemor/QuaternionMath.h"
#include "engine/animation/kinemor/Skeleton.h"
#include "engine/animation/tests/HumanTestBlob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
using namespace kinemor;
using kinemor::testing::HumanTestBlob;

// Absolute bound per lane, used wherever a value went through trigonometry or a product. Values
// that are merely copied are compared with EXPECT_EQ instead.
constexpr float kSkeletonTolerance = 1e-4f;

// A skeleton over vectors the test owns: parents and ids as given, no axes unless added.
struct SmallSkeleton
{
    std::vector<SkeletonNode> nodes;
    std::vector<uint32_t> ids;
    std::vector<BoneAxes> axes;
    Skeleton skeleton;

    SmallSkeleton(std::vector<int32_t> parents, std::vector<uint32_t> nodeIds) : ids(std::move(nodeIds))
    {
        // The second value is the axes index, and -1 gives the node no axes.
        for (int32_t p : parents)
            nodes.push_back({p, -1});
        Bind();
    }
    // Hands the current counts and storage of the vectors to the skeleton. It must run again after
    // a vector grows, because push_back can move the storage and the counts are taken only here.
    // An empty vector is passed as null, since data() need not return null for it.
    void Bind()
    {
        skeleton.m_NodeCount = static_cast<uint32_t>(nodes.size());
        skeleton.m_Nodes.Set(nodes.empty() ? nullptr : nodes.data());
        skeleton.m_IDs.Set(ids.empty() ? nullptr : ids.data());
        skeleton.m_AxesCount = static_cast<uint32_t>(axes.size());
        skeleton.m_Axes.Set(axes.empty() ? nullptr : axes.data());
    }
};

// A pose over transforms that the vector owns. The vector gets its full size before its address is
// taken and must not be resized afterwards, or the pose would point at freed storage.
struct PoseBuffer
{
    std::vector<xform> transforms;
    SkeletonPose pose;

    explicit PoseBuffer(size_t n) : transforms(n)
    {
        pose.m_X.count = static_cast<uint32_t>(n);
        pose.m_X.data.Set(transforms.data());
    }
};

// Compares lane by lane, so q and -q count as different although they are the same rotation.
// Expected quaternions therefore need the right sign too.
void ExpectLanesNear(const float4& a, const float4& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, kSkeletonTolerance) << what;
    EXPECT_NEAR(a.y, b.y, kSkeletonTolerance) << what;
    EXPECT_NEAR(a.z, b.z, kSkeletonTolerance) << what;
    EXPECT_NEAR(a.w, b.w, kSkeletonTolerance) << what;
}

void ExpectLanesNear(const float3& a, const float3& b, const char* what)
{
    ExpectLanesNear(math::Held(a), math::Held(b), what);
}

// Builds the quaternion from the half angle. The axis must have unit length for the result to have
// it: 0.5 about z gives about (0, 0, 0.247, 0.969).
float4 AxisAngle(float x, float y, float z, float angle)
{
    const float s = std::sin(angle / 2);
    return {x * s, y * s, z * s, std::cos(angle / 2)};
}

TEST(SkeletonTest, NodesAreFoundAndMappedByTheirIds)
{
    SmallSkeleton empty({}, {});
    EXPECT_EQ(FindSkeletonNodeById(&empty.skeleton, 5), -1);
    SmallSkeleton a({-1, 0, 1, 1}, {10, 20, 30, 20});
    // Id 20 stands at nodes 1 and 3, and the lowest index is the one returned.
    EXPECT_EQ(FindSkeletonNodeById(&a.skeleton, 20), 1);
    EXPECT_EQ(FindSkeletonNodeById(&a.skeleton, 99), -1);

    SmallSkeleton b({-1, 0, 0}, {30, 10, 77});
    // The 7s are markers: each entry has to be overwritten, with -1 where the other skeleton lacks
    // the id. Ids 10, 20, 30, 20 looked up in 30, 10, 77 give 1, -1, 0, -1.
    int32_t map[4] = {7, 7, 7, 7};
    BuildNodeIndexMap(map, &a.skeleton, &b.skeleton);
    EXPECT_EQ((std::vector<int32_t>(map, map + 4)), (std::vector<int32_t>{1, -1, 0, -1}));
    // The inverse has one entry per node of b: node 0 comes from node 2 of a, node 1 from node 0,
    // and id 77 has no partner.
    int32_t inverse[3] = {7, 7, 7};
    InvertNodeIndexMap(inverse, map, &a.skeleton, &b.skeleton);
    EXPECT_EQ((std::vector<int32_t>(inverse, inverse + 3)), (std::vector<int32_t>{2, 0, -1}));
    int32_t untouched = 7;
    // A source skeleton without nodes has no entries to write, so the marker survives.
    BuildNodeIndexMap(&untouched, &empty.skeleton, &b.skeleton);
    EXPECT_EQ(untouched, 7);
}

TEST(SkeletonTest, RotationChainsComposeAndSplitAlongTheParents)
{
    SmallSkeleton s({-1, 0, 1, 2}, {1, 2, 3, 4});
    PoseBuffer local(4), global(4), back(4);
    // The root's rotation is not of unit length: both chains copy it as it is.
    local.transforms[0].q = {0.0f, 0.0f, 0.0f, 2.0f};
    local.transforms[1].q = AxisAngle(0, 0, 1, 0.5f);
    local.transforms[2].q = AxisAngle(1, 0, 0, 0.25f);
    local.transforms[3].q = AxisAngle(0, 1, 0, -0.75f);
    ComputeGlobalRotationChain(&s.skeleton, &local.pose, &global.pose, 3, 0);
    EXPECT_EQ(global.transforms[0].q.w, 2.0f);
    // The root is twice the identity, which lengthens the product without turning it. The expected
    // value can therefore leave the root out, but has to be normalised.
    ExpectLanesNear(global.transforms[3].q,
                    math::Normalize(math::QuatMul(math::QuatMul(local.transforms[1].q, local.transforms[2].q),
                                                  local.transforms[3].q)),
                    "global of node 3");
    ComputeLocalRotationChain(&s.skeleton, &global.pose, &back.pose, 3, 0);
    EXPECT_EQ(back.transforms[0].q.w, 2.0f);
    for (int i = 1; i < 4; ++i)
        ExpectLanesNear(back.transforms[i].q, local.transforms[i].q, "round trip");

    // node == top converts one node only; the top of a global chain composes with its parent as it stands.
    PoseBuffer one(4);
    ComputeLocalRotationChain(&s.skeleton, &global.pose, &one.pose, 2, 2);
    ExpectLanesNear(one.transforms[2].q, local.transforms[2].q, "node 2");
    ExpectLanesNear(one.transforms[1].q, {0, 0, 0, 1}, "node 1 left alone");
    PoseBuffer relative(4);
    // Node 1 of this fresh pose is still the identity, so starting at node 2 yields only the
    // product of the local rotations 2 and 3.
    ComputeGlobalRotationChain(&s.skeleton, &local.pose, &relative.pose, 3, 2);
    ExpectLanesNear(relative.transforms[3].q, math::QuatMul(local.transforms[2].q, local.transforms[3].q),
                    "from top");
}

TEST(SkeletonTest, MirroredRotationsReflectNegativeParentScales)
{
    SmallSkeleton s({-1, 0}, {1, 2});
    PoseBuffer pose(2);
    // Its squared length is 0.95, not 1, so the expected lanes match only if the function does not
    // normalise.
    const float4 q = {0.1f, 0.2f, 0.3f, 0.9f};
    pose.transforms[1].q = q;
    struct Case
    {
        float3 parentScale;
        float4 expected;
    } cases[] = {{{1, 1, 1}, q},
                 {{-1, 1, 1}, {0.1f, -0.2f, -0.3f, 0.9f}},
                 {{-1, -1, 1}, {-0.1f, -0.2f, 0.3f, 0.9f}},
                 {{-1, -1, -1}, {0.1f, 0.2f, 0.3f, 0.9f}}};
    // Each negative parent axis negates the two other vector lanes. With x and y negative, z is
    // flipped twice and keeps its sign; with all three negative every lane is flipped twice and q
    // comes back.
    for (const Case& c : cases)
    {
        pose.transforms[0].s = c.parentScale;
        ExpectLanesNear(GetMirroredGlobalRotation(&s.skeleton, &pose.pose, 1), c.expected, "mirrored");
    }
}

TEST(SkeletonTest, KeepingTheBoneDirectionUndoesSwingButNotTwist)
{
    SmallSkeleton s({-1, 0}, {1, 2});
    s.nodes[1].m_AxesIndex = 0;
    s.axes.push_back(BoneAxes());
    // The axes were added after construction, so the skeleton still holds a count of zero and a
    // null pointer until it is bound again.
    s.Bind();
    const float4 old = AxisAngle(0, 0, 1, 0.3f);
    // Without axes nothing changes.
    float4 untouched = AxisAngle(0, 1, 0, 0.4f);
    KeepBoneDirection(&s.skeleton, old, untouched, 0);
    ExpectLanesNear(untouched, AxisAngle(0, 1, 0, 0.4f), "no axes");
    // A twist about the bone's x axis keeps its direction: the result is the normalised new rotation.
    float4 twisted = math::Mul(math::QuatMul(old, AxisAngle(1, 0, 0, 0.8f)), 3.0f);
    KeepBoneDirection(&s.skeleton, old, twisted, 1);
    ExpectLanesNear(twisted, math::QuatMul(old, AxisAngle(1, 0, 0, 0.8f)), "twist kept");
    // A swing is taken back: the bone points where it pointed before.
    float4 swung = math::QuatMul(AxisAngle(0, 1, 0, 0.5f), old);
    KeepBoneDirection(&s.skeleton, old, swung, 1);
    // Only the rotated x axis is compared, because a direction does not fix the twist around it.
    // Here it is about (0.955, 0.296, 0).
    ExpectLanesNear(math::Rotate(swung, {1, 0, 0, 0}), math::Rotate(old, {1, 0, 0, 0}), "direction");
}

TEST(SkeletonPoseTest, BuffersAreCreatedCopiedAndScattered)
{
    HumanTestBlob blob;
    SmallSkeleton none({}, {});
    // A skeleton without nodes still yields a pose object, with a null array, and that object has
    // to be destroyed like any other.
    SkeletonPose* empty = CreateSkeletonPose(&none.skeleton, blob.allocator());
    EXPECT_EQ(empty->m_X.count, 0u);
    EXPECT_TRUE(empty->m_X.data.IsNull());
    DestroySkeletonPose(empty, blob.allocator());
    DestroySkeletonPose(nullptr, blob.allocator());
    DestroySkeletonMatrixPose(nullptr, blob.allocator());

    SmallSkeleton five({-1, 0, 1, 2, 3}, {1, 2, 3, 4, 5});
    SmallSkeleton three({-1, 0, 1}, {1, 2, 3});
    SkeletonPose* big = CreateSkeletonPose(&five.skeleton, blob.allocator());
    SkeletonPose* small = CreateSkeletonPose(&three.skeleton, blob.allocator());
    EXPECT_EQ(big->m_X[4].q.w, 1.0f);
    EXPECT_EQ(big->m_X[4].s.z, 1.0f);
    for (uint32_t i = 0; i < 5; ++i)
        big->m_X[i].t = {static_cast<float>(i), 0, 0};
    small->m_X[2].t = {-1, -1, -1};
    // The poses differ in size, five nodes into three, and the copy covers the nodes both have.
    // Node 2 changes from -1 to 2.
    SkeletonPoseCopy(big, small);
    EXPECT_EQ(small->m_X[2].t.x, 2.0f);
    // Entry i names the target of source node i. Node 0 goes to 4, node 1 is skipped by -1 and
    // node 2 goes to 0. The 9 lies beyond the count of 3 passed below and must not be used, as the
    // target has five nodes.
    const int32_t indices[] = {4, -1, 0, 9};
    SkeletonPoseScatter(small, big, 3, indices);
    EXPECT_EQ(big->m_X[4].t.x, 0.0f);
    EXPECT_EQ(big->m_X[0].t.x, 2.0f);

    SkeletonMatrixPose* matrices = CreateSkeletonMatrixPose(&three.skeleton, blob.allocator());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(matrices->m_X.begin()) % 16, 0u);
    EXPECT_EQ(matrices->m_X[1].m_Col[1].y, 1.0f);
    small->m_X[1] = {{1, 2, 3}, AxisAngle(0, 0, 1, 1.5707964f), {2, 3, 4}};
    SkeletonPoseToMatrices(small, matrices);
    // Each column is a rotated axis times its own scale: a quarter turn about z takes x to y,
    // giving (0, 2, 0), and y to -x, giving (-3, 0, 0). The translation column keeps 0 in its w
    // lane.
    ExpectLanesNear(matrices->m_X[1].m_Col[0], {0, 2, 0, 0}, "x column");
    ExpectLanesNear(matrices->m_X[1].m_Col[1], {-3, 0, 0, 0}, "y column");
    ExpectLanesNear(matrices->m_X[1].m_Col[2], {0, 0, 4, 0}, "z column");
    ExpectLanesNear(matrices->m_X[1].m_Col[3], {1, 2, 3, 0}, "translation");
    DestroySkeletonMatrixPose(matrices, blob.allocator());
    DestroySkeletonPose(big, blob.allocator());
    DestroySkeletonPose(small, blob.allocator());
}

TEST(SkeletonPoseTest, GlobalAndLocalPosesConvertBothWays)
{
    HumanTestBlob blob;
    const Skeleton* skeleton = blob.skeleton();
    SkeletonPose* local = CreateSkeletonPose(skeleton, blob.allocator());
    SkeletonPose* global = CreateSkeletonPose(skeleton, blob.allocator());
    SkeletonPoseCopy(blob.defaultPose(), local);
    ComputeGlobalPose(skeleton, local, global);
    // In the T-pose the left hand lies at hips + shoulder + arm offsets.
    ExpectLanesNear(global->m_X[kLeftHand + 1].t,
                    {-0.05f - 0.12f - 0.28f - 0.25f, 1.0f + 0.1f + 0.15f + 0.2f, 0.0f}, "left hand");

    // Turned and scaled, then back to local and global again.
    local->m_X[kSpine + 1].q = AxisAngle(0, 1, 0, 0.7f);
    local->m_X[kLeftUpperArm + 1].q = AxisAngle(0, 0, 1, -0.4f);
    // The scale is uniform on purpose: a non-uniform one above a rotated child would shear, which
    // a matrix can hold but a translation, rotation and scale cannot, and the two chains below
    // would differ.
    local->m_X[kHips + 1].s = {1.5f, 1.5f, 1.5f};
    ComputeGlobalPose(skeleton, local, global);
    SkeletonPose* back = CreateSkeletonPose(skeleton, blob.allocator());
    ComputeLocalPose(skeleton, global, back);
    for (uint32_t i = 0; i < HumanTestBlob::kNodeCount; ++i)
    {
        ExpectLanesNear(back->m_X[i].t, local->m_X[i].t, "t");
        ExpectLanesNear(back->m_X[i].q, local->m_X[i].q, "q");
    }

    // The matrix chain agrees with the transform chain.
    SkeletonMatrixPose* localM = CreateSkeletonMatrixPose(skeleton, blob.allocator());
    SkeletonMatrixPose* globalM = CreateSkeletonMatrixPose(skeleton, blob.allocator());
    SkeletonMatrixPose* expectedM = CreateSkeletonMatrixPose(skeleton, blob.allocator());
    SkeletonPoseToMatrices(local, localM);
    ComputeGlobalMatrices(skeleton, localM, globalM);
    SkeletonPoseToMatrices(global, expectedM);
    for (uint32_t i = 0; i < HumanTestBlob::kNodeCount; ++i)
        for (int c = 0; c < 4; ++c)
            ExpectLanesNear(globalM->m_X[i].m_Col[c], expectedM->m_X[i].m_Col[c], "matrix");

    // A chain from a stop node recomputes that node alone when node is the stop node.
    SkeletonPose* chained = CreateSkeletonPose(skeleton, blob.allocator());
    const int32_t hand = kLeftHand + 1, forearm = kLeftLowerArm + 1;
    // The stop node is composed with its parent's global transform as found in the output pose, so
    // the forearm has to be filled in before the hand is computed.
    chained->m_X[forearm] = global->m_X[forearm];
    ComputeGlobalChain(skeleton, local, chained, hand, hand);
    ExpectLanesNear(chained->m_X[hand].t, global->m_X[hand].t, "hand from its parent");
    EXPECT_EQ(chained->m_X[kLeftUpperArm + 1].t.x, 0.0f);
    // This chain starts one level below the shoulder, so the shoulder is now the parent that must
    // already be in place.
    chained->m_X[kLeftShoulder + 1] = global->m_X[kLeftShoulder + 1];
    ComputeGlobalChain(skeleton, local, chained, hand, kLeftUpperArm + 1);
    ExpectLanesNear(chained->m_X[forearm].t, global->m_X[forearm].t, "forearm from the stop node down");
    ExpectLanesNear(chained->m_X[kLeftUpperArm + 1].q, global->m_X[kLeftUpperArm + 1].q, "upper arm");
    SkeletonPose* localChain = CreateSkeletonPose(skeleton, blob.allocator());
    // The local chain reads parents from the complete global pose, so nothing has to be prepared
    // in the output. The upper arm lies above the stop node and keeps its default.
    ComputeLocalChain(skeleton, global, localChain, hand, forearm);
    ExpectLanesNear(localChain->m_X[hand].t, local->m_X[hand].t, "local chain hand");
    ExpectLanesNear(localChain->m_X[forearm].t, local->m_X[forearm].t, "local chain forearm");
    EXPECT_EQ(localChain->m_X[kLeftUpperArm + 1].t.x, 0.0f);
}

// A parent scale of zero, or as near to it as 1e-10, acts as 1 instead of being divided by. In x,
// (3 - 1) stays 2 and scale 6 stays 6; in y, 4 / 2 is 2 and 8 / 2 is 4; in z, 5 and 10 pass
// through.
TEST(SkeletonPoseTest, AZeroParentScaleLeavesTheChildUnscaled)
{
    xform parent;
    parent.t = {1, 0, 0};
    parent.s = {0.0f, 2.0f, 1e-10f};
    xform child;
    child.t = {3, 4, 5};
    child.s = {6, 8, 10};
    const xform local = TransformInvMul(parent, child);
    ExpectLanesNear(local.t, {2, 2, 5}, "t");
    ExpectLanesNear(local.s, {6, 4, 10}, "s");
}

// Each case damages one aspect of a valid blob and states whether it may still be used. Indices
// must stay within their arrays, and a parent must come strictly before its child: node 3 naming
// itself is already refused.
TEST(HumanConstantTest, BadIndicesMakeTheBlobUnusable)
{
    struct Case
    {
        const char* name;
        std::function<void(HumanTestBlob&)> corrupt;
        bool valid;
    } cases[] = {
        {"as built", [](HumanTestBlob&) {}, true},
        {"optional bones missing",
         [](HumanTestBlob& b)
         {
             for (HumanBone bone : {kChest, kNeck, kLeftShoulder, kRightShoulder, kLeftToes, kJaw})
                 b.Remove(bone);
         },
         true},
        {"hips missing", [](HumanTestBlob& b) { b.Remove(kHips); }, false},
        {"left hand missing", [](HumanTestBlob& b) { b.Remove(kLeftHand); }, false},
        {"bone past the nodes", [](HumanTestBlob& b) { b.human->m_HumanBoneIndex[kJaw] = 25; }, false},
        {"bone below -1", [](HumanTestBlob& b) { b.human->m_HumanBoneIndex[kJaw] = -2; }, false},
        {"parent after child", [](HumanTestBlob& b) { b.skeleton()->m_Nodes.Get()[3].m_ParentIndex = 3; },
         false},
        {"parent past the nodes", [](HumanTestBlob& b) { b.skeleton()->m_Nodes.Get()[3].m_ParentIndex = 90; },
         false},
        {"axes past the end", [](HumanTestBlob& b) { b.skeleton()->m_Nodes.Get()[3].m_AxesIndex = 24; },
         false},
        {"pose of another count", [](HumanTestBlob& b) { b.defaultPose()->m_X.count = 3; }, false},
        {"hand flag without a hand", [](HumanTestBlob& b) { b.human->m_HasLeftHand = true; }, false},
        {"no skeleton", [](HumanTestBlob& b) { b.human->m_Skeleton.Set(nullptr); }, false},
    };
    for (const Case& c : cases)
    {
        // A fresh blob per case keeps one corruption from reaching the next.
        HumanTestBlob blob;
        c.corrupt(blob);
        EXPECT_EQ(IsHumanConstantValid(blob.human), c.valid) << c.name;
    }
    EXPECT_FALSE(IsHumanConstantValid(nullptr));
}
} // namespace
