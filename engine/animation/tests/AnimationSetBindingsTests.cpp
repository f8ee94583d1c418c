// The animation set of a list of clips: merged and ordered bindings, constant transform channels, typed
// slots, each clip's index tables, the controller values its animator curves drive and the layer masks.
#include <gtest/gtest.h>
#include "engine/animation/bindings/AnimationBinding.h"
#include "engine/animation/bindings/AnimationSetBindings.h"
#include "engine/animation/clips/ClipMuscleConstant.h"
#include "engine/animation/kinemor/ControllerConstant.h"
#include "engine/animation/kinemor/ValueNames.h"
#include "engine/animation/tests/AnimationTestStartup.h"
#include "engine/objects/DestroyObject.h"
#include "engine/core/utilities/Logging.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "tools/muscleclip/MuscleClipBuilder.h"

#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
// Owns the clip and destroys it at the end of its scope. A copy would destroy the same clip twice,
// so MakeClip passes it on by unique_ptr.
struct OwnedClip
{
    AnimationClip* clip = CreateObjectOfClass<AnimationClip>();
    ~OwnedClip() { DestroyObject(clip); }
};

// One binding of a clip with its curves: varying (each float a line of slope 1) or the given constants.
struct PlannedCurve
{
    GenericBinding binding;
    bool constant = false;
    // Constants need one value for each float of the binding, three for a position, because
    // MakeClip indexes up to BindingFloatCount. Varying curves leave it empty.
    std::vector<float> values;
};

// In the tests below attribute 1 ends up in the position slots, 2 in the quaternion slots, 3 in
// the scale slots, and 4 holds euler angles.
GenericBinding Transform(uint32_t path, uint32_t attribute, uint8_t customType = 0)
{
    GenericBinding binding;
    binding.path = path;
    binding.attribute = attribute;
    binding.classID = kTransformClassID;
    binding.customType = customType;
    return binding;
}

// Leaves the path at its default, so curves of the same class are told apart by attribute alone.
// With pptr set the curve selects an object reference instead of a float.
GenericBinding Property(int32_t classID, uint32_t attribute, uint8_t customType = 0, bool pptr = false)
{
    GenericBinding binding;
    binding.attribute = attribute;
    binding.classID = uint16_t(classID);
    binding.customType = customType;
    binding.isPPtrCurve = pptr ? 1 : 0;
    return binding;
}

PlannedCurve Varying(const GenericBinding& binding)
{
    return {binding, false, {}};
}

PlannedCurve Constant(const GenericBinding& binding, std::vector<float> values)
{
    return {binding, true, std::move(values)};
}

// A clip with the planned curves as its bindings, varying ones first (the muscle clip keeps its constants last).
std::unique_ptr<OwnedClip> MakeClip(const std::vector<PlannedCurve>& planned)
{
    auto owned = std::make_unique<OwnedClip>();
    MuscleClipBuilder builder;
    std::vector<GenericBinding> bindings;
    // Two passes over the plan, varying then constant, each keeping the order of the plan. This
    // decides the float offsets the tests expect: a constant position listed first, before two
    // varying bindings of three floats each, starts at offset 6 and not 0.
    for (bool constants : {false, true})
        for (const PlannedCurve& curve : planned)
        {
            if (curve.constant != constants)
                continue;
            // The list gets one entry for each binding while the builder gets one curve for each
            // float. Both grow in the same order, so adding up the float counts of the entries
            // before a binding gives the offset of its first curve.
            bindings.push_back(curve.binding);
            for (uint32_t i = 0; i < BindingFloatCount(curve.binding); ++i)
            {
                if (constants)
                    builder.AddConstantCurve(curve.values[i], curve.binding);
                else
                    builder.AddStreamedCurve({{0.0f, 0.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}}, curve.binding);
            }
        }
    // EXPECT and not ASSERT, because the gtest ASSERT macros return without a value and cannot be
    // used in a function that returns one.
    EXPECT_TRUE(builder.BuildInto(*owned->clip));
    dynamic_array<GenericBinding>& stored = owned->clip->GetBindingConstant().genericBindings;
    // Whatever the list held after the build is dropped, so the clip carries exactly the planned
    // bindings.
    stored.clear();
    for (const GenericBinding& binding : bindings)
        stored.push_back(binding);
    return owned;
}

// Keeps a set together with the allocator it was made from. The destructor body runs before the
// members go, so the heap is still there when the set is given back to it. Assign bindings once
// only, as a second set would replace the first without destroying it.
struct SetOwner
{
    kinemor::memory::KinemorAllocator heap{kMemAnimation};
    AnimationSetBindings* bindings = nullptr;
    ~SetOwner() { DestroyAnimationSetBindings(bindings, heap); }
};

// Keeps the order of the set, so comparing the list checks the sorting as well as the content.
std::vector<std::pair<uint32_t, int32_t>> TransformList(const AnimationSetBindings& bindings)
{
    std::vector<std::pair<uint32_t, int32_t>> list;
    for (uint32_t i = 0; i < bindings.transformBindingsCount; ++i)
        list.push_back({bindings.transformBindings[i].path, bindings.transformBindings[i].bindingType});
    return list;
}

// The index arrays carry no length of their own. The count has to come from the animation set and
// match the kind of slot.
std::vector<int16_t> Indices(const int16_t* array, uint32_t count)
{
    return std::vector<int16_t>(array, array + count);
}

struct MergeCase
{
    const char* name;
    std::vector<std::vector<PlannedCurve>> clips;
    std::vector<std::pair<uint32_t, int32_t>> transforms;
    // How many transforms at the front of the list vary; those after them are constant and have
    // their floats in constants. In the last case 2 of 3 vary, and the third supplies {0, 0, 0}.
    uint32_t animatedTransforms;
    std::vector<float> constants;
    // Per clip: its position, quaternion, euler and euler-order index arrays.
    std::vector<std::vector<std::vector<int16_t>>> indices;
};

// Each index array has an entry for each slot of the set, not of the clip, and holds the offset of
// the clip's first float for that slot, or -1 where the clip has no such curve. In the euler case
// both clips use the one rotation slot: the first has quaternion -1, euler 0 and order 4, the
// second quaternion 0 and -1 for the other two.
TEST(AnimationSetBindingsTest, BindingsOfAllClipsMergeIntoOrderedSlots)
{
    const float three = 3.0f;
    // The closest float above 3. A comparison with a tolerance would still merge the two
    // constants, and the second case would fail.
    const float nextToThree = std::nextafter(three, 4.0f);
    const MergeCase cases[] = {
        {"a constant both clips hold is one constant binding",
         {{Constant(Transform(7, 1), {1, 2, three})}, {Constant(Transform(7, 1), {1, 2, three})}},
         {{7, 1}},
         0,
         {1, 2, three},
         {{{0}, {}, {}, {}}, {{0}, {}, {}, {}}}},
        {"constants that differ in one bit vary",
         {{Constant(Transform(7, 1), {1, 2, three})}, {Constant(Transform(7, 1), {1, 2, nextToThree})}},
         {{7, 1}},
         1,
         {},
         {{{0}, {}, {}, {}}, {{0}, {}, {}, {}}}},
        {"euler angles and a quaternion of one transform share a slot",
         {{Varying(Transform(9, 4, 14))}, {Varying(Transform(9, 2))}},
         {{9, 4}},
         1,
         {},
         {{{}, {-1}, {0}, {4}}, {{}, {0}, {-1}, {-1}}}},
        {"varying transforms come before constant ones",
         {{Constant(Transform(1, 1), {0, 0, 0}), Varying(Transform(2, 1)), Varying(Transform(0, 3))}},
         {{2, 1}, {0, 3}, {1, 1}},
         2,
         {0, 0, 0},
         {{{0, 6}, {}, {}, {}}}},
    };
    for (const MergeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<OwnedClip>> owned;
        std::vector<AnimationClip*> clips;
        for (const std::vector<PlannedCurve>& planned : c.clips)
        {
            owned.push_back(MakeClip(planned));
            clips.push_back(owned.back()->clip);
        }
        SetOwner set;
        set.bindings = CreateAnimationSetBindings(clips.data(), uint32_t(clips.size()), 1, nullptr, set.heap);
        ASSERT_NE(set.bindings, nullptr);
        EXPECT_EQ(TransformList(*set.bindings), c.transforms);
        EXPECT_EQ(set.bindings->animatedTransformCount, c.animatedTransforms);
        // The constants of all constant transforms lie in one flat array, so the range is copied
        // and compared as a whole.
        EXPECT_EQ(std::vector<float>(set.bindings->constantCurveValues,
                                     set.bindings->constantCurveValues + set.bindings->constantCurveValueCount),
                  c.constants);
        const AnimationSet& animationSet = *set.bindings->animationSet;
        ASSERT_EQ(animationSet.m_ClipCount, c.indices.size());
        for (size_t i = 0; i < c.indices.size(); ++i)
        {
            const AnimationSetClip& entry = animationSet.m_ClipConstant[i];
            EXPECT_EQ(entry.m_Clip, clips[i]);
            EXPECT_EQ(Indices(entry.m_PositionIndex, animationSet.m_PositionCount), c.indices[i][0]);
            EXPECT_EQ(Indices(entry.m_QuaternionIndex, animationSet.m_QuaternionCount), c.indices[i][1]);
            // Sized by the quaternion count, since euler angles have no slots of their own and
            // share those of the quaternions. The order array below follows the same count.
            EXPECT_EQ(Indices(entry.m_EulerIndex, animationSet.m_QuaternionCount), c.indices[i][2]);
            EXPECT_EQ(Indices(entry.m_EulerOrder, animationSet.m_QuaternionCount), c.indices[i][3]);
        }
    }
}

TEST(AnimationSetBindingsTest, FloatReferenceAndAnimatorCurvesGetTheirSlots)
{
    const uint32_t gravity = kinemor::GetValueNameID(kinemor::kGravityWeightName);
    const uint32_t speedID = 0x5EED;
    auto clip = MakeClip({Varying(Property(kScriptComponentClassID, 0x77)), Varying(Transform(3, 1)),
                          Varying(Property(kAnimatorClassID, speedID)),
                          Varying(Property(kAnimatorClassID, 9, kMuscleBindingType)),
                          Varying(Property(kScriptComponentClassID, 0x66, 0, true)),
                          Varying(Property(kAnimatorClassID, gravity))});
    // The object the reference curve points to. Its instance ID comes back further down as the
    // only object reference of the clip.
    clip->clip->GetBindingConstant().pptrCurveMapping.push_back(PPtr<Object>::FromInstanceID(1234));

    kinemor::memory::KinemorAllocator heap(kMemAnimation);
    kinemor::ValueArrayConstant* controllerValues =
        kinemor::CreateValueArrayConstant(kinemor::kFloatValue, 2, heap);
    // Two controller values, of which only the second shares its ID with a curve of the clip. The
    // first must come out as -1 and not as some slot.
    controllerValues->m_ValueArray[0].m_ID = 0x1111;
    controllerValues->m_ValueArray[1].m_ID = speedID;
    SetOwner set;
    AnimationClip* clips[] = {clip->clip};
    set.bindings = CreateAnimationSetBindings(clips, 1, 1, controllerValues, set.heap);
    ASSERT_NE(set.bindings, nullptr);
    const AnimationSet& animationSet = *set.bindings->animationSet;

    // Floats by class (animator 95 before script 114), then path and attribute; the muscle curve has no slot.
    ASSERT_EQ(set.bindings->floatBindingsCount, 3u);
    // The gravity ID is computed from its name, so the test does not assume which of the two
    // animator attributes sorts first.
    EXPECT_EQ(set.bindings->floatBindings[0].attribute, std::min(speedID, gravity));
    EXPECT_EQ(set.bindings->floatBindings[2].attribute, 0x77u);
    ASSERT_EQ(set.bindings->objectReferenceBindingsCount, 1u);
    EXPECT_EQ(set.bindings->objectReferenceBindings[0].attribute, 0x66u);
    // The value constant: floats, object references, transforms.
    const kinemor::ValueArrayConstant& values = *animationSet.m_DynamicFullValuesConstant;
    // Three floats, one reference and one position make five values, at indices 0 to 2, 3 and 4.
    // The reference is carried as an int.
    ASSERT_EQ(values.m_ValueArray.count, 5u);
    EXPECT_EQ(values.m_ValueArray[3].m_Type, uint32_t(kinemor::kIntValue));
    EXPECT_EQ(values.m_ValueArray[4].m_Type, uint32_t(kinemor::kPositionValue));
    EXPECT_EQ(values.m_ValueArray[4].m_ID, 3u);
    EXPECT_EQ(animationSet.m_GravityWeightIndex, kinemor::FindValueIndex(&values, gravity));
    EXPECT_GE(animationSet.m_GravityWeightIndex, 0);
    // The speed curve drives controller value 1; value 0 has no curve.
    ASSERT_EQ(animationSet.m_AdditionalCount, 2u);
    EXPECT_EQ(animationSet.m_AdditionalIndexArray[0], -1);
    // The entry is a slot among the float bindings, not an offset into the clip, so it is followed
    // to the binding and checked by attribute.
    EXPECT_EQ(set.bindings->floatBindings[animationSet.m_AdditionalIndexArray[1]].attribute, speedID);

    // Offsets into the clip's curves: script float 0, position 1-3, speed 4, muscle 5, reference 6, gravity 7.
    const AnimationSetClip& entry = animationSet.m_ClipConstant[0];
    EXPECT_EQ(Indices(entry.m_PositionIndex, 1), std::vector<int16_t>{1});
    // Slot 2 is the script float, which sorts last among the floats but was planned first, so its
    // offset in the clip is 0. Slot order and curve order are independent.
    EXPECT_EQ(Indices(entry.m_FloatIndex, 3)[2], 0);
    EXPECT_EQ(Indices(entry.m_IntIndex, 1), std::vector<int16_t>{6});
    EXPECT_EQ(entry.m_ObjectReferenceCount, 1u);
    EXPECT_EQ(entry.m_ObjectReferences[0], 1234);
    // Counts floats, not bindings: 1 + 3 + 1 + 1 + 1 + 1 = 8. The muscle curve is included
    // although it has no float slot.
    EXPECT_EQ(entry.m_UsedCurveCount, 8u);
    EXPECT_FALSE(animationSet.m_HasMotionCurves);
    kinemor::DestroyValueArrayConstant(controllerValues, heap);
}

// A clip that cannot be used keeps its place with a null m_Clip, so index 2 still means the third
// clip of the list. The motion clip has one used curve and no dynamic value, as muscle curves get
// no slot.
TEST(AnimationSetBindingsTest, MissingAndEmptyClipsKeepEmptyEntries)
{
    OwnedClip bare; // no muscle data
    auto motion = MakeClip({Varying(Property(kAnimatorClassID, 0, kMuscleBindingType))}); // "MotionT.x"
    AnimationClip* clips[] = {nullptr, bare.clip, motion->clip};
    SetOwner set;
    set.bindings = CreateAnimationSetBindings(clips, 3, 1, nullptr, set.heap);
    ASSERT_NE(set.bindings, nullptr);
    const AnimationSet& animationSet = *set.bindings->animationSet;
    EXPECT_EQ(animationSet.m_ClipConstant[0].m_Clip, nullptr);
    EXPECT_EQ(animationSet.m_ClipConstant[1].m_Clip, nullptr);
    EXPECT_EQ(animationSet.m_ClipConstant[2].m_Clip, motion->clip);
    EXPECT_EQ(animationSet.m_ClipConstant[2].m_UsedCurveCount, 1u);
    EXPECT_TRUE(animationSet.m_HasMotionCurves);
    EXPECT_EQ(animationSet.m_IntegerRemapStride, 4u);
    EXPECT_EQ(animationSet.m_DynamicFullValuesConstant->m_ValueArray.count, 0u);

    // No clips at all still gives a set, with empty lists and a gravity index of -1, and not null.
    SetOwner empty;
    empty.bindings = CreateAnimationSetBindings(nullptr, 0, 1, nullptr, empty.heap);
    ASSERT_NE(empty.bindings, nullptr);
    EXPECT_EQ(empty.bindings->floatBindingsCount + empty.bindings->transformBindingsCount, 0u);
    EXPECT_EQ(empty.bindings->animationSet->m_ClipCount, 0u);
    EXPECT_EQ(empty.bindings->animationSet->m_GravityWeightIndex, -1);
}

TEST(AnimationSetBindingsTest, AClipPastSixteenBitOffsetsIsLeftOutAndLoggedOnce)
{
    std::vector<PlannedCurve> planned;
    // Runs one step past the limit, so the clip has one float too many. Each attribute is
    // different, which keeps the curves from merging back below it.
    for (uint32_t i = 0; i <= uint32_t(kMaxAnimationSetClipFloats); ++i)
        planned.push_back(Constant(Property(kScriptComponentClassID, i + 1), {float(i)}));
    auto wide = MakeClip(planned);
    auto small = MakeClip({Varying(Transform(5, 1))});
    // Messages logged once are remembered beyond a single test. Without clearing them, an earlier
    // report could swallow the one counted here.
    ClearReportedOnceMessages();
    objects_test::LogCapture log;
    // The set is built twice from the same clips to show that the second build does not log again.
    // In both rounds the wide clip adds no binding, while the small one keeps entry 1 and its
    // position at offset 0.
    for (int round = 0; round < 2; ++round)
    {
        AnimationClip* clips[] = {wide->clip, small->clip};
        SetOwner set;
        set.bindings = CreateAnimationSetBindings(clips, 2, 1, nullptr, set.heap);
        ASSERT_NE(set.bindings, nullptr);
        EXPECT_EQ(set.bindings->animationSet->m_ClipConstant[0].m_Clip, nullptr);
        EXPECT_EQ(set.bindings->floatBindingsCount, 0u);
        EXPECT_EQ(set.bindings->animationSet->m_ClipConstant[1].m_PositionIndex[0], 0);
    }
    EXPECT_EQ(log.Count("animates more than 32767 floats"), 1u);
}

TEST(AnimationSetBindingsTest, LayerMasksFollowTheSkeletonMasks)
{
    auto clip = MakeClip({Varying(Transform(0, 1)), Varying(Transform(21, 1)), Varying(Transform(22, 3)),
                          Varying(Property(kScriptComponentClassID, 5))});
    // The controller and its parts are put into this arena by hand. Nothing frees them one by one;
    // they last until the arena goes at the end of the test.
    kinemor::memory::ChainedAllocator arena(4096);
    // The argument only names the type, so callers pass a null pointer of it and it is never read.
    // The result is a value-initialized record in the arena.
    auto make = [&](auto* record) {
        using T = std::remove_pointer_t<decltype(record)>;
        return new (arena.Allocate(sizeof(T), 16)) T();
    };
    kinemor::ControllerConstant* controller = make(static_cast<kinemor::ControllerConstant*>(nullptr));
    auto* layers = static_cast<kinemor::OffsetPtr<kinemor::LayerConstant>*>(
        arena.Allocate(sizeof(kinemor::OffsetPtr<kinemor::LayerConstant>) * 2, 16));
    new (layers) kinemor::OffsetPtr<kinemor::LayerConstant>[2];
    controller->m_LayerArray.count = 2;
    controller->m_LayerArray.data.Set(layers);
    // Layer 0 has no skeleton mask; layer 1 lets path 21 through and path 22 at weight 0.
    layers[0].Set(make(static_cast<kinemor::LayerConstant*>(nullptr)));
    kinemor::LayerConstant* masked = make(static_cast<kinemor::LayerConstant*>(nullptr));
    layers[1].Set(masked);
    kinemor::SkeletonMask* skeleton = make(static_cast<kinemor::SkeletonMask*>(nullptr));
    // Raw memory for two elements in a row; both are assigned below before the mask is pointed at
    // them.
    auto* elements = static_cast<kinemor::SkeletonMaskElement*>(arena.Allocate(sizeof(kinemor::SkeletonMaskElement) * 2, 16));
    elements[0] = {21, 1.0f};
    elements[1] = {22, 0.0f};
    skeleton->m_Data.count = 2;
    skeleton->m_Data.data.Set(elements);
    masked->m_SkeletonMask.Set(skeleton);

    PPtr<AnimationClip> clips[] = {PPtr<AnimationClip>(clip->clip), PPtr<AnimationClip>()};
    SetOwner set;
    // Without a controller there is no set, unlike an empty clip list, which gives an empty one.
    EXPECT_EQ(CreateControllerAnimationSetBindings(nullptr, clips, 2, set.heap), nullptr);
    set.bindings = CreateControllerAnimationSetBindings(controller, clips, 2, set.heap);
    ASSERT_NE(set.bindings, nullptr);
    const AnimationSet& animationSet = *set.bindings->animationSet;
    ASSERT_EQ(animationSet.m_LayerCount, 2u);
    EXPECT_EQ(animationSet.m_ClipConstant[1].m_Clip, nullptr);
    const kinemor::ValueArrayMask& open = *animationSet.m_LayerMaskArray[0];
    const kinemor::ValueArrayMask& partial = *animationSet.m_LayerMaskArray[1];
    // Positions: the root (path 0) then path 21; scale: path 22.
    EXPECT_EQ(open.m_PositionValues[0] + open.m_PositionValues[1] + open.m_ScaleValues[0], 3);
    EXPECT_EQ(partial.m_PositionValues[0], 1); // the root goes with any weighted element
    EXPECT_EQ(partial.m_PositionValues[1], 1);
    EXPECT_EQ(partial.m_ScaleValues[0], 0);
    EXPECT_EQ(partial.m_FloatValues[0], 1); // floats are never masked out
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    return animation_test::ClipClassesStartup();
}
