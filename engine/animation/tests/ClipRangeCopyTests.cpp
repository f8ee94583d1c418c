// Copying a time range of a clip's curves into another clip, in either order of the times, with and
// without a loop frame.
#include <gtest/gtest.h>

#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/clips/ClipRangeCopy.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/DestroyObject.h"

#include <cmath>

namespace
{
struct ClipPair
{
    AnimationClip* source = CreateObjectOfClass<AnimationClip>();
    AnimationClip* destination = CreateObjectOfClass<AnimationClip>();
    ClipPair()
    {
        // x goes 0 → 2 over [0, 2], and a float curve of the same keys.
        Vector3Curve position;
        position.path = "Arm";
        position.curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(0, 0, 0)));
        position.curve.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(1, 0, 0)));
        position.curve.AddKey(KeyframeTpl<Vector3f>(2.0f, Vector3f(2, 0, 0)));
        source->GetPositionCurves().push_back(position);
        FloatCurve value;
        value.path = "Arm";
        value.attribute = "m_Intensity";
        value.classID = 108;
        value.curve.AddKey(KeyframeTpl<float>(0.0f, 0.0f));
        value.curve.AddKey(KeyframeTpl<float>(2.0f, 2.0f));
        source->GetFloatCurves().push_back(value);
        source->SetSampleRate(30.0f);
    }
    ~ClipPair()
    {
        DestroyObject(source);
        DestroyObject(destination);
    }
};
} // namespace

TEST(ClipRangeCopyTest, ReversedTimesGiveTheSameCurves)
{
    ClipPair ordered, reversed;
    CopyClipRange(*ordered.source, *ordered.destination, false, 0.5f, 1.5f);
    CopyClipRange(*reversed.source, *reversed.destination, false, 1.5f, 0.5f);
    ASSERT_EQ(ordered.destination->GetPositionCurves().size(), 1u);
    ASSERT_EQ(reversed.destination->GetPositionCurves().size(), 1u);
    const AnimationCurveVec3& a = ordered.destination->GetPositionCurves()[0].curve;
    const AnimationCurveVec3& b = reversed.destination->GetPositionCurves()[0].curve;
    ASSERT_EQ(a.GetKeyCount(), b.GetKeyCount());
    for (int i = 0; i < a.GetKeyCount(); ++i)
    {
        EXPECT_EQ(a.GetKey(i).time, b.GetKey(i).time);
        EXPECT_EQ(a.GetKey(i).value.x, b.GetKey(i).value.x);
    }
    // Shifted to start at 0: 0.5 (evaluated), the key at 1, 1.5 (evaluated).
    ASSERT_EQ(a.GetKeyCount(), 3);
    EXPECT_FLOAT_EQ(a.GetKey(0).time, 0.0f);
    EXPECT_FLOAT_EQ(a.GetKey(1).time, 0.5f);
    EXPECT_FLOAT_EQ(a.GetKey(2).time, 1.0f);
    EXPECT_EQ(a.GetPostInfinityInternal(), kCurveWrapClamp);
    // The float curve keeps its attribute and class.
    ASSERT_EQ(ordered.destination->GetFloatCurves().size(), 1u);
    EXPECT_EQ(std::string(ordered.destination->GetFloatCurves()[0].attribute.c_str()), "m_Intensity");
    EXPECT_EQ(ordered.destination->GetFloatCurves()[0].classID, 108);
}

TEST(ClipRangeCopyTest, EmptyOrOutsideRangesCopyNothing)
{
    const float ranges[][2] = {{0.5f, 0.5005f}, {3.0f, 4.0f}, {-2.0f, -1.0f}};
    for (const auto& range : ranges)
    {
        ClipPair clips;
        CopyClipRange(*clips.source, *clips.destination, false, range[0], range[1]);
        EXPECT_TRUE(clips.destination->GetPositionCurves().empty()) << range[0] << ".." << range[1];
        EXPECT_TRUE(clips.destination->GetFloatCurves().empty()) << range[0] << ".." << range[1];
    }
}

TEST(ClipRangeCopyTest, ALoopFrameRepeatsTheFirstKeyOneSampleLater)
{
    ClipPair clips;
    CopyClipRange(*clips.source, *clips.destination, true, 0.0f, 1.0f);
    ASSERT_EQ(clips.destination->GetPositionCurves().size(), 1u);
    const AnimationCurveVec3& curve = clips.destination->GetPositionCurves()[0].curve;
    // The range starts on a key: that key is copied, then the key at 1 and the loop key.
    ASSERT_EQ(curve.GetKeyCount(), 3);
    EXPECT_EQ(curve.GetKey(0).time, 0.0f);
    EXPECT_EQ(curve.GetKey(1).value.x, 1.0f);
    EXPECT_NEAR(curve.GetKey(2).time, 1.0333f, 1e-4f);
    EXPECT_EQ(curve.GetKey(2).value.x, curve.GetKey(0).value.x);
}

// A looped rotation ends on the loop key, the first key's rotation; when that lies on the far hemisphere
// of the key before it, the loop key takes the other sign of the same rotation so the last segment turns
// the short way. Position and float curves are copied alongside; the rotation keeps its path.
TEST(ClipRangeCopyTest, ALoopedRotationEndsOnTheNearSignOfTheFirstKey)
{
    ClipPair clips;
    QuaternionCurve rotation;
    rotation.path = "Arm/Hand";
    rotation.curve.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0, 0, 1)));
    rotation.curve.AddKey(KeyframeTpl<Quaternionf>(1.0f, Quaternionf(0, 0, 0.8f, -0.6f)));
    clips.source->GetRotationCurves().push_back(rotation);
    CopyClipRange(*clips.source, *clips.destination, true, 0.0f, 1.0f);
    ASSERT_EQ(clips.destination->GetRotationCurves().size(), 1u);
    EXPECT_EQ(clips.destination->GetRotationCurves()[0].path, rotation.path);
    const AnimationCurveQuat& curve = clips.destination->GetRotationCurves()[0].curve;
    ASSERT_EQ(curve.GetKeyCount(), 3);
    EXPECT_NEAR(curve.GetKey(2).time, 1.0333f, 1e-4f);
    const Quaternionf last = curve.GetKey(2).value;
    EXPECT_FLOAT_EQ(last.w, -1.0f) << "the identity, negated";
    EXPECT_FLOAT_EQ(last.z, 0.0f);
    EXPECT_EQ(clips.destination->GetPositionCurves().size(), 1u);

    // Without the loop frame the rotation ends where the source does.
    ClipPair plain;
    plain.source->GetRotationCurves().push_back(rotation);
    CopyClipRange(*plain.source, *plain.destination, false, 0.0f, 1.0f);
    ASSERT_EQ(plain.destination->GetRotationCurves().size(), 1u);
    ASSERT_EQ(plain.destination->GetRotationCurves()[0].curve.GetKeyCount(), 2);
    EXPECT_FLOAT_EQ(plain.destination->GetRotationCurves()[0].curve.GetKey(1).value.w, -0.6f);
}
