// Clip samples into value arrays: euler curves as quaternions, object references by index with samples
// outside the table falling back to the default, the mask of written values, the start, stop and
// reference values, and transform values into skeleton poses along untrusted parent links.
#include <gtest/gtest.h>
#include "engine/animation/kinemor/ClipValues.h"
#include "engine/core/math/Quaternion.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using kinemor::float4;
using kinemor::ValueArray;
using kinemor::ValueArrayConstant;

// A value constant with the given types in order, each with its running index of its kind.
struct Values
{
    explicit Values(const std::vector<uint32_t>& types)
    {
        constant = kinemor::CreateValueArrayConstant(kinemor::kNoValueType, uint32_t(types.size()), heap);
        uint32_t next[16] = {};
        for (uint32_t i = 0; i < types.size(); ++i)
        {
            constant->m_ValueArray[i].m_Type = types[i];
            constant->m_ValueArray[i].m_Index = next[types[i]]++;
        }
        defaults = kinemor::CreateValueArray(constant, heap);
        values = kinemor::CreateValueArray(constant, heap);
        mask = kinemor::CreateValueArrayMask(constant, heap);
    }
    ~Values()
    {
        kinemor::DestroyValueArrayMask(mask, heap);
        kinemor::DestroyValueArray(values, heap);
        kinemor::DestroyValueArray(defaults, heap);
        kinemor::DestroyValueArrayConstant(constant, heap);
    }

    kinemor::memory::KinemorAllocator heap{kMemAnimation};
    ValueArrayConstant* constant = nullptr;
    ValueArray* defaults = nullptr;
    ValueArray* values = nullptr;
    kinemor::ValueArrayMask* mask = nullptr;
};

TEST(ClipValuesTest, EulerAnglesBecomeTheQuaternionsOfTheirOrder)
{
    const float s = std::sqrt(0.5f);
    const float4 q = kinemor::EulerToQuaternionApprox({90.0f, 0.0f, 0.0f}, 3);
    EXPECT_NEAR(q.x, s, 1e-3f);
    EXPECT_NEAR(q.y, 0.0f, 1e-3f);
    EXPECT_NEAR(q.z, 0.0f, 1e-3f);
    EXPECT_NEAR(q.w, s, 1e-3f);
    // Every order agrees with the exact composition of the engine's math.
    const kinemor::float3 angles = {30.0f, -70.0f, 125.0f};
    for (int order = 0; order < 6; ++order)
    {
        SCOPED_TRACE(order);
        const float4 a = kinemor::EulerToQuaternionApprox(angles, order);
        const Quaternionf e = EulerToQuaternion(
            Vector3f(angles.x, angles.y, angles.z) * 0.017453292f, RotationOrder(order));
        EXPECT_NEAR(a.x, e.x, 1e-3f);
        EXPECT_NEAR(a.y, e.y, 1e-3f);
        EXPECT_NEAR(a.z, e.z, 1e-3f);
        EXPECT_NEAR(a.w, e.w, 1e-3f);
    }
}

TEST(ClipValuesTest, SamplesFillTheirSlotsAndTheRestTakeTheDefaults)
{
    using namespace kinemor;
    // Position 0 animated, position 1 not; one euler rotation; floats 0 animated and 1 not; five references.
    Values v({kPositionValue, kPositionValue, kQuaternionValue, kFloatValue, kFloatValue, kIntValue, kIntValue,
              kIntValue, kIntValue, kIntValue});
    v.defaults->m_PositionValues[1] = {7.0f, 7.0f, 7.0f, 0.0f};
    v.defaults->m_FloatValues[1] = 4.0f;
    for (uint32_t i = 0; i < 5; ++i)
        v.defaults->m_IntValues[i] = -5;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> sampled = {1.0f, 2.0f, 3.0f, 90.0f, 0.0f, 0.0f, 0.5f, 2.7f, nan, -1.0f, 3.0f, 0.0f};
    int16_t positions[] = {0, -1};
    int16_t quaternions[] = {-1};
    int16_t eulers[] = {3};
    int16_t orders[] = {3};
    int16_t floats[] = {6, -1};
    int16_t ints[] = {7, 8, 9, 10, 11};
    int32_t references[] = {100, 101, 102};
    AnimationSetClip clip;
    clip.m_PositionIndex = positions;
    clip.m_QuaternionIndex = quaternions;
    clip.m_EulerIndex = eulers;
    clip.m_EulerOrder = orders;
    clip.m_FloatIndex = floats;
    clip.m_IntIndex = ints;
    clip.m_ObjectReferences = references;
    clip.m_ObjectReferenceCount = 3;

    for (bool writeDefaults : {false, true})
    {
        SCOPED_TRACE(writeDefaults);
        WriteClipValues(*v.defaults, clip, sampled.data(), 4, *v.values, *v.mask, writeDefaults);
        EXPECT_EQ(v.values->m_PositionValues[0].z, 3.0f);
        EXPECT_EQ(v.mask->m_PositionValues[0], 1);
        EXPECT_EQ(v.values->m_PositionValues[1].x, 7.0f);
        EXPECT_EQ(v.mask->m_PositionValues[1], writeDefaults);
        EXPECT_NEAR(v.values->m_QuaternionValues[0].x, std::sqrt(0.5f), 1e-3f);
        EXPECT_EQ(v.values->m_FloatValues[0], 0.5f);
        EXPECT_EQ(v.values->m_FloatValues[1], 4.0f);
        EXPECT_EQ(v.mask->m_FloatValues[1], writeDefaults);
        // 2.7 selects entry 2; not a number, negative and past the table select the default; 0 entry 0.
        const std::vector<int32_t> ids(v.values->m_IntValues.begin(), v.values->m_IntValues.end());
        EXPECT_EQ(ids, (std::vector<int32_t>{102, -5, -5, -5, 100}));
    }
}

TEST(ClipValuesTest, PosesFollowParentLinksThatPrecedeTheirChildren)
{
    using namespace kinemor;
    Values v({kPositionValue, kPositionValue, kPositionValue});
    for (uint32_t i = 0; i < 3; ++i)
        v.values->m_PositionValues[i] = {float(i + 1), 0.0f, 0.0f, 0.0f};
    // Node 1's parent is 0, node 2 names itself and node 0 names node 2: neither loops.
    SkeletonNode nodes[3];
    nodes[0].m_ParentIndex = 2;
    nodes[1].m_ParentIndex = 0;
    nodes[2].m_ParentIndex = 2;
    uint32_t ids[3] = {};
    Skeleton skeleton;
    skeleton.m_NodeCount = 3;
    skeleton.m_Nodes.Set(nodes);
    skeleton.m_IDs.Set(ids);
    xform defaults[3];
    xform out[3];
    SkeletonPose defaultPose;
    defaultPose.m_X.count = 3;
    defaultPose.m_X.data.Set(defaults);
    SkeletonPose pose;
    pose.m_X.count = 3;
    pose.m_X.data.Set(out);
    SkeletonNodeValues table[3];
    table[0].m_PositionIndex = 0;
    table[1].m_PositionIndex = 1;
    table[2].m_PositionIndex = 2;

    ValuesToSkeletonPose(skeleton, defaultPose, *v.values, table, nullptr, pose, 1, -1);
    EXPECT_EQ(out[1].t.x, 2.0f);
    EXPECT_EQ(out[0].t.x, 1.0f); // the parent is written too
    EXPECT_EQ(out[2].t.x, 0.0f); // a parent after its child ends the walk
    ValuesToSkeletonPose(skeleton, defaultPose, *v.values, table, nullptr, pose, 2, -1);
    EXPECT_EQ(out[2].t.x, 3.0f);
    // The stop node and what lies above it stay.
    out[0].t.x = 0.0f;
    ValuesToSkeletonPose(skeleton, defaultPose, *v.values, table, nullptr, pose, 1, 0);
    EXPECT_EQ(out[0].t.x, 0.0f);

    out[1].t.x = 9.0f;
    SkeletonPoseToValues(skeleton, pose, table, nullptr, *v.values, 1, -1);
    EXPECT_EQ(v.values->m_PositionValues[1].x, 9.0f);
    // Skipped nodes keep their pose; the others take values or defaults.
    const int32_t skip[3] = {-1, 0, -1};
    table[2].m_PositionIndex = -1;
    defaults[2].t.x = 5.0f;
    SkeletonPoseFromValues(3, defaultPose, *v.values, table, pose, skip, 0);
    EXPECT_EQ(out[1].t.x, 9.0f);
    EXPECT_EQ(out[2].t.x, 5.0f);
}
} // namespace
