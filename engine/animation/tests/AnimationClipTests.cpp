// The animation clip object: registration, time range and length, events, the humanoid test and the stored
// fields through each reader.
#include <gtest/gtest.h>

#include "engine/animation/tests/AnimationTestStartup.h"

#include "engine/animation/DirectorPlayer.h"
#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/clips/AnimationClipBindings.h"
#include "engine/animation/clips/ClipMuscleConstant.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/api/animation/AnimationEvent.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/SerializeUtility.h"
#include "engine/serialize/TypeTree.h"
#include "engine/serialize/TypeTreeWriter.h"

#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <vector>

namespace
{
constexpr float kInf = std::numeric_limits<float>::infinity();

// Owns one clip for a scope. The destructor also runs when a failed ASSERT returns early, so a
// failing test leaves no clip behind. Do not copy a holder, since both copies would destroy the
// same clip, and set clip to null after destroying it by hand.
struct ClipHolder
{
    AnimationClip* clip = CreateObjectOfClass<AnimationClip>();
    ~ClipHolder() { DestroyObject(clip); }
    AnimationClip* operator->() const { return clip; }
};

// The two key times are the ends of the curve's range, which is what the range tests rely on. The
// last value (1, 2, 3) is also what ExpectSample looks for after a round trip. The same helper
// fills the euler and scale lists.
Vector3Curve PositionCurve(float first, float last)
{
    Vector3Curve curve;
    curve.path = "Arm";
    curve.curve.AddKey(KeyframeTpl<Vector3f>(first, Vector3f(0, 0, 0)));
    curve.curve.AddKey(KeyframeTpl<Vector3f>(last, Vector3f(1, 2, 3)));
    return curve;
}

AnimationEvent EventAt(float time, const char* name = "")
{
    AnimationEvent event;
    event.time = time;
    event.functionName = name;
    return event;
}

// Places a muscle clip in the clip's own allocator, as the blob reader does.
ClipMuscleConstant* AddMuscleClip(AnimationClip& clip, float start, float stop)
{
    // Taking the memory from the clip's allocator ties its lifetime to the clip: nothing here
    // frees it, and ClipWasModified(true) leaves the allocator with no blocks. The returned
    // pointer is dead after that call.
    void* memory = clip.GetClipAllocator().Allocate(sizeof(ClipMuscleConstant), 16);
    ClipMuscleConstant* muscleClip = new (memory) ClipMuscleConstant();
    muscleClip->m_StartTime = start;
    muscleClip->m_StopTime = stop;
    // The size has to be non-zero, because a clip with a recorded size of 0 reports no muscle
    // clip.
    clip.SetMuscleClip(muscleClip, sizeof(ClipMuscleConstant));
    return muscleClip;
}

TEST(AnimationClipTest, RegistersUnderMotionWithTheConstructorsValues)
{
    ASSERT_NE(Motion::s_ClassInfo.name, nullptr);
    EXPECT_STREQ(Motion::s_ClassInfo.name, "Motion");
    // An abstract class has no factory, so Motion exists only as a base and is never created by
    // itself.
    EXPECT_TRUE(Motion::s_ClassInfo.isAbstract);
    EXPECT_EQ(Motion::s_ClassInfo.factory, nullptr);
    EXPECT_STREQ(AnimationClip::s_ClassInfo.name, "AnimationClip");
    // The derived class comes first. 74 is the ID a created clip reports below, so the two checks
    // walk the chain 74, 207, 130.
    EXPECT_TRUE(IsClassDerivedFrom(74, 207));
    EXPECT_TRUE(IsClassDerivedFrom(207, 130));

    ClipHolder clip;
    ASSERT_NE(clip.clip, nullptr);
    EXPECT_EQ(clip->GetClassID(), 74);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(clip.clip) % 16, 0u);
    EXPECT_EQ(clip->GetSampleRate(), 60.0f);
    EXPECT_EQ(clip->GetWrapMode(), 0);
    EXPECT_FALSE(clip->GetLegacy());
    EXPECT_EQ(clip->GetMuscleClip(), nullptr);
    EXPECT_EQ(clip->GetClipAllocator().BlockSize(), 4096u);
    EXPECT_FALSE(clip->GetClipUserList().IsLinked());
    // Until the first change the cached range is the constructor's (0, 0).
    EXPECT_EQ(clip->GetRange(), std::make_pair(0.0f, 0.0f));
    // A clip lists itself as its only clip, so code that asks a motion for its clips needs no
    // special case for a plain clip.
    EXPECT_EQ(clip->GetAnimationClips().size(), 1u);
    EXPECT_EQ(clip->GetAnimationClips()[0].GetInstanceID(), clip->GetInstanceID());
}

// Each case fills a new clip, forces the range to be recomputed and compares both ends exactly.
// Clips without any key or finite event fall back to (0, 1), which differs from the constructor's
// (0, 0).
TEST(AnimationClipTest, RangeCoversCurvesReferenceKeysAndFiniteEvents)
{
    struct Case
    {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything and get
        // the clip as their argument.
        void (*fill)(AnimationClip&);
        float start, stop;
    };
    const Case cases[] = {
        {"empty", [](AnimationClip&) {}, 0.0f, 1.0f},
        {"reference curve holds one frame",
         [](AnimationClip& c)
         {
             // A reference key holds its object for one frame, so the last key at 1.0 ends at 1 +
             // 1/30 at this sample rate. Float and vector curves end exactly on their last key.
             c.SetSampleRate(30.0f);
             PPtrCurve curve;
             curve.curve.push_back({0.0f, PPtr<Object>()});
             curve.curve.push_back({1.0f, PPtr<Object>()});
             c.GetPPtrCurves().push_back(curve);
         },
         0.0f, 1.0f + 1.0f / 30.0f},
        {"empty reference curve", [](AnimationClip& c) { c.GetPPtrCurves().emplace_back(); }, 0.0f, 1.0f},
        {"infinite and NaN events",
         [](AnimationClip& c)
         {
             // The finite curve fixes the expected range at (0.5, 2). If the infinite event were
             // counted, the stop would become infinite, and a NaN would spoil the comparisons.
             c.GetPositionCurves().push_back(PositionCurve(0.5f, 2.0f));
             c.AddEvent(EventAt(kInf));
             c.AddEvent(EventAt(std::nanf("")));
         },
         0.5f, 2.0f},
        {"event before the curves",
         [](AnimationClip& c)
         {
             // Events widen the range as keys do, also below zero: the curve starts at 0 but the
             // event moves the start to -1.
             c.GetPositionCurves().push_back(PositionCurve(0.0f, 2.0f));
             c.AddEvent(EventAt(-1.0f));
         },
         -1.0f, 2.0f},
        {"float and scale curves",
         [](AnimationClip& c)
         {
             // Each curve supplies one end: the single float key at 3 sets the stop and the first
             // scale key at -0.25 sets the start, so leaving out either list would fail the case.
             FloatCurve curve;
             curve.curve.AddKey(KeyframeTpl<float>(3.0f, 1.0f));
             c.GetFloatCurves().push_back(curve);
             c.GetScaleCurves().push_back(PositionCurve(-0.25f, 1.0f));
         },
         -0.25f, 3.0f},
    };
    for (const Case& test : cases)
    {
        ClipHolder clip;
        test.fill(*clip.clip);
        // The cases push curves straight into the lists, which does not refresh the cached range.
        // Without this call the curve-only cases would still see (0, 0).
        clip->NotifyChanged();
        EXPECT_EQ(clip->GetRange(), std::make_pair(test.start, test.stop)) << test.name;
        // Legacy or without a muscle clip, the length is the end of the range.
        EXPECT_EQ(clip->GetLength(), test.stop) << test.name;
    }
}

TEST(AnimationClipTest, RangeIsCachedUntilTheNextChange)
{
    ClipHolder clip;
    clip->NotifyChanged();
    EXPECT_EQ(clip->GetRange().second, 1.0f);
    // Writing through the list reference bypasses the clip, so the next check still gets the old
    // end of 1.
    clip->GetPositionCurves().push_back(PositionCurve(0.0f, 4.0f));
    EXPECT_EQ(clip->GetRange().second, 1.0f);
    // AddEvent drops the cached range. The event at 0.5 lies inside the curve's 0 to 4, so the new
    // end of 4 can only come from the curve pushed earlier.
    clip->AddEvent(EventAt(0.5f));
    EXPECT_EQ(clip->GetRange().second, 4.0f);
    clip->ClearCurves();
    // ClearCurves refreshes the range too and keeps the events. The lone event gives a range of
    // zero length at 0.5, not the (0, 1) of an empty clip.
    EXPECT_EQ(clip->GetRange(), std::make_pair(0.5f, 0.5f));
    EXPECT_EQ(clip->GetEvents().size(), 1u);
}

TEST(AnimationClipTest, LengthOfAPlayedMuscleClipIsItsSpan)
{
    ClipHolder clip;
    // The curve ends at 5 while the muscle clip spans 2.0 - 0.5 = 1.5, so the length shows which
    // of the two was used.
    clip->GetPositionCurves().push_back(PositionCurve(0.0f, 5.0f));
    ClipMuscleConstant* muscleClip = AddMuscleClip(*clip.clip, 0.5f, 2.0f);
    // This vector has length 5 and the angular speed of 2 makes the second factor 1 + 1 = 2, which
    // gives the 10 expected below.
    muscleClip->m_AverageSpeed = {3.0f, 0.0f, 4.0f};
    muscleClip->m_AverageAngularSpeed = 2.0f;
    muscleClip->m_LoopTime = true;
    clip->NotifyChanged();
    EXPECT_EQ(clip->GetLength(), 1.5f);
    EXPECT_EQ(clip->GetDuration(), 1.5f);
    EXPECT_TRUE(clip->IsLooping());
    // |(3, 0, 4)| × (1 + (2 × 0.5)²)
    EXPECT_EQ(clip->GetApparentSpeed(), 10.0f);
    // The muscle clip is still present, but a legacy clip ignores it for the length and goes back
    // to the end of the curve range.
    clip->SetLegacy(true);
    EXPECT_EQ(clip->GetLength(), 5.0f);

    // Passing true drops the muscle clip and its memory together. From here muscleClip dangles,
    // and the duration, looping and speed getters have to answer 0 or false without it.
    clip->ClipWasModified(true);
    EXPECT_EQ(clip->GetMuscleClip(), nullptr);
    EXPECT_EQ(clip->GetClipAllocator().BlockCount(), 0);
    EXPECT_EQ(clip->GetDuration(), 0.0f);
    EXPECT_FALSE(clip->IsLooping());
    EXPECT_EQ(clip->GetApparentSpeed(), 0.0f);

    // A recorded size of 0 counts as no muscle clip.
    AddMuscleClip(*clip.clip, 0.0f, 3.0f);
    // The getter returns a const pointer while the setter takes a mutable one, hence the cast. The
    // pointer stays the same and only the size changes, so the size alone makes the clip
    // disappear.
    clip->SetMuscleClip(const_cast<ClipMuscleConstant*>(clip->GetMuscleClip()), 0);
    EXPECT_EQ(clip->GetMuscleClip(), nullptr);
}

TEST(AnimationClipTest, AddedEventsStaySortedAndGoBeforeEqualTimes)
{
    ClipHolder clip;
    int changes = 0;
    // The callback is a plain function pointer and cannot capture, so it reaches the local counter
    // through a static pointer that is set again on every run.
    static int* s_Changes;
    s_Changes = &changes;
    // A live clip adds 1 and a null clip adds 100, so one number tells the two kinds of call
    // apart: five added events give 5, and the destruction brings it to 105.
    AnimationClip::SetClipChangedCallback([](AnimationClip* changed, ClipUserNode&)
                                          { *s_Changes += changed != nullptr ? 1 : 100; });
    // The three events at 1.0 are added as a, b, c. Each goes in front of those with the same
    // time, so they end up as c, b, a between early and late.
    clip->AddEvent(EventAt(2.0f, "late"));
    clip->AddEvent(EventAt(1.0f, "a"));
    clip->AddEvent(EventAt(1.0f, "b"));
    clip->AddEvent(EventAt(0.0f, "early"));
    clip->AddEvent(EventAt(1.0f, "c"));
    std::vector<std::string> order;
    for (const AnimationEvent& event : clip->GetEvents())
        order.push_back(event.functionName.c_str());
    EXPECT_EQ(order, (std::vector<std::string>{"early", "c", "b", "a", "late"}));
    EXPECT_EQ(changes, 5);
    // Destruction tells the callback with a null clip and empties the user list.
    ClipUserNode state;
    // A linked user node gives the destruction something to unlink. Without it the IsLinked check
    // at the end would hold trivially.
    state.InsertBefore(clip->GetClipUserList());
    DestroyObject(clip.clip);
    // The clip was destroyed by hand, so the holder must not destroy it a second time at the end
    // of the scope.
    clip.clip = nullptr;
    EXPECT_EQ(changes, 105);
    EXPECT_FALSE(state.IsLinked());
    // The callback is shared by all clips and writes to a local of this test, so it has to be
    // removed before the test returns. Otherwise later clips would write through a dangling
    // pointer.
    AnimationClip::SetClipChangedCallback(nullptr);
}

// The animators collect clip events only while some clip holds one: the count follows added and read
// events and the clips' destruction.
TEST(AnimationClipTest, TheProcessCountsTheClipsThatHoldEvents)
{
    // The count covers the whole process, so everything is compared with the value at the start
    // rather than with 0.
    const int32_t before = AnimationClip::CountClipsWithEvents();
    {
        // The inner scope makes the holders destroy their clips before the last check, which
        // expects the count to be back at its start.
        ClipHolder plain;
        EXPECT_EQ(AnimationClip::CountClipsWithEvents(), before) << "a clip without events";
        ClipHolder added;
        added->AddEvent(EventAt(0.5f, "A"));
        added->AddEvent(EventAt(0.7f, "B"));
        EXPECT_EQ(AnimationClip::CountClipsWithEvents(), before + 1) << "once, however many events";

        dynamic_array<uint8_t> withEvents(kMemTempAlloc), withoutEvents(kMemTempAlloc);
        ASSERT_TRUE(SerializeObjectToBytes(*added.clip, withEvents, kNoTransferFlags));
        ASSERT_TRUE(SerializeObjectToBytes(*plain.clip, withoutEvents, kNoTransferFlags));
        ClipHolder read;
        ASSERT_TRUE(DeserializeObjectFromBytes(*read.clip, withEvents, kNoTransferFlags));
        EXPECT_EQ(AnimationClip::CountClipsWithEvents(), before + 2) << "a clip read with events";
        // This clip already holds events from the first read. Reading it again must not count it
        // twice, or its destruction would leave the count one too high.
        ASSERT_TRUE(DeserializeObjectFromBytes(*read.clip, withEvents, kNoTransferFlags));
        ClipHolder readPlain;
        ASSERT_TRUE(DeserializeObjectFromBytes(*readPlain.clip, withoutEvents, kNoTransferFlags));
        // Only added and read hold events, which makes two. The clip read from bytes without
        // events adds nothing.
        EXPECT_EQ(AnimationClip::CountClipsWithEvents(), before + 2)
            << "a second read, a read without events";
    }
    EXPECT_EQ(AnimationClip::CountClipsWithEvents(), before) << "destroyed clips leave the count";
}

TEST(AnimationClipTest, HumanoidOnlyPastTheRootMotionValues)
{
    struct Case
    {
        const char* attribute;
        int32_t classID;
        bool human;
    };
    // Both the name and the class ID decide. Root motion names do not make a clip humanoid, a
    // muscle name does, but only with class ID 95: the same name with class ID 4 does not count.
    const Case cases[] = {
        {"RootT.x", 95, false},         {"MotionQ.w", 95, false},
        {"Spine Front-Back", 95, true}, {"LeftHand.Index.Spread", 95, true},
        {"Spine Front-Back", 4, false}, {"NotAMuscle", 95, false},
    };
    for (const Case& test : cases)
    {
        ClipHolder clip;
        FloatCurve curve;
        curve.attribute = test.attribute;
        curve.classID = test.classID;
        clip->GetFloatCurves().push_back(curve);
        EXPECT_EQ(clip->IsHumanMotion(), test.human) << test.attribute << " " << test.classID;
    }

    // Bindings count only with a muscle clip.
    ClipHolder clip;
    GenericBinding binding;
    binding.classID = 95;
    // The limit for bindings lies between 13 and 14: 14 counts as humanoid, while 13, tried at the
    // end, does not.
    binding.attribute = 14;
    clip->GetBindingConstant().genericBindings.push_back(binding);
    EXPECT_FALSE(clip->IsHumanMotion());
    AddMuscleClip(*clip.clip, 0.0f, 1.0f);
    EXPECT_TRUE(clip->IsHumanMotion());
    clip->GetBindingConstant().genericBindings[0].attribute = 13;
    EXPECT_FALSE(clip->IsHumanMotion());
}

TEST(AnimationClipTest, CompressedRotationsTruncateToHundredthsAndWarnOnceForNegativeTimes)
{
    ClipHolder clip;
    clip->SetName("Wave");
    const auto rotation = [](std::initializer_list<float> times)
    {
        QuaternionCurve curve;
        curve.path = "Arm";
        for (float time : times)
            curve.curve.AddKey(KeyframeTpl<Quaternionf>(time, Quaternionf(0, 0, 0, 1)));
        return curve;
    };
    // These times are exact in binary, so the result depends only on the truncation: 0.125 becomes
    // 0.12 and 0.375 becomes 0.37, where rounding to nearest would give 0.38 for the latter.
    clip->GetRotationCurves().push_back(rotation({0.0f, 0.125f, 0.25f, 0.375f}));
    // Two curves start below zero, yet a single warning is expected, so the warning belongs to the
    // call and not to the curve.
    clip->GetRotationCurves().push_back(rotation({-0.5f, 0.0f}));
    clip->GetRotationCurves().push_back(rotation({-0.25f, 1.0f}));
    std::vector<CompressedAnimationCurve> compressed;
    // The capture has to exist before the compression, since it is what receives the warning.
    objects_test::LogCapture log;
    clip->CompressRotationCurves(compressed);
    ASSERT_EQ(compressed.size(), 3u);
    const std::string warning =
        "Animation Clip Wave contains negative time keys. This may cause your animation to "
        "look wrong, as negative time keys are not supported in compressed animation clips!";
    ASSERT_EQ(log.CountExact(warning), 1u);
    EXPECT_EQ(log.Find(warning)->mode, 4u);
    EXPECT_EQ(log.Find(warning)->instanceID, clip->GetInstanceID());

    // Decompressing replaces the clip's rotation curves instead of appending to them: the clip
    // already held three, and there are still three afterwards.
    clip->DecompressRotationCurves(compressed);
    ASSERT_EQ(clip->GetRotationCurves().size(), 3u);
    const AnimationCurveQuat& steps = clip->GetRotationCurves()[0].curve;
    ASSERT_EQ(steps.GetKeyCount(), 4);
    const float expected[] = {0.0f, 0.12f, 0.25f, 0.37f};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(steps.GetKey(i).time, expected[i]) << i;
    // The negative start comes back shifted to 0.
    EXPECT_EQ(clip->GetRotationCurves()[1].curve.GetKey(1).time, 0.5f);
    EXPECT_EQ(clip->GetRotationCurves()[1].path, "Arm");

    // Each call warns again, once.
    clip->GetRotationCurves()[0] = rotation({-1.0f, 0.0f});
    clip->CompressRotationCurves(compressed);
    EXPECT_EQ(log.CountExact(warning), 2u);
}

// Gives nearly every stored list and setting a recognisable value. ExpectSample checks these same
// values, so the two have to change together. The scale curves stay empty.
void FillSample(AnimationClip& clip)
{
    clip.SetName("Walk");
    clip.SetLegacy(true);
    clip.SetSampleRate(30.0f);
    clip.SetWrapMode(kClipWrapPingPong);
    clip.SetBounds(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));
    QuaternionCurve rotation;
    rotation.path = "Arm/Hand";
    rotation.curve.AddKey(KeyframeTpl<Quaternionf>(0.25f, Quaternionf(0, 0, 0, 1)));
    clip.GetRotationCurves().push_back(rotation);
    clip.GetEulerCurves().push_back(PositionCurve(0.0f, 1.0f));
    clip.GetPositionCurves().push_back(PositionCurve(0.0f, 2.0f));
    FloatCurve floatCurve;
    floatCurve.path = "Arm";
    floatCurve.attribute = "m_Weight";
    floatCurve.classID = 114;
    floatCurve.curve.AddKey(KeyframeTpl<float>(0.5f, 7.0f));
    clip.GetFloatCurves().push_back(floatCurve);
    PPtrCurve pptrCurve;
    pptrCurve.attribute = "m_Sprite";
    pptrCurve.classID = 212;
    pptrCurve.curve.push_back({1.5f, PPtr<Object>()});
    clip.GetPPtrCurves().push_back(pptrCurve);
    GenericBinding binding;
    binding.path = 0xAA0D4AE4u;
    binding.attribute = 2;
    binding.classID = 4;
    clip.GetBindingConstant().genericBindings.push_back(binding);
    // AddEvent also refreshes the cached range, so adding the event after the curves lets the
    // range take them in.
    clip.AddEvent(EventAt(0.75f, "Step"));
}

// The size checks are ASSERTs because the lines after them index the lists. A failed ASSERT leaves
// only this function, and the calling test goes on.
void ExpectSample(AnimationClip& clip)
{
    EXPECT_STREQ(clip.GetName(), "Walk");
    EXPECT_TRUE(clip.GetLegacy());
    EXPECT_EQ(clip.GetSampleRate(), 30.0f);
    // The value 4 is the stored number behind kClipWrapPingPong, so renumbering that constant
    // fails here.
    EXPECT_EQ(clip.GetWrapMode(), 4);
    EXPECT_EQ(clip.GetBounds().GetExtent().z, 6.0f);
    ASSERT_EQ(clip.GetRotationCurves().size(), 1u);
    EXPECT_STREQ(clip.GetRotationCurves()[0].path.c_str(), "Arm/Hand");
    EXPECT_EQ(clip.GetRotationCurves()[0].curve.GetKey(0).value.w, 1.0f);
    EXPECT_EQ(clip.GetEulerCurves().size(), 1u);
    ASSERT_EQ(clip.GetPositionCurves().size(), 1u);
    EXPECT_EQ(clip.GetPositionCurves()[0].curve.GetKey(1).value.z, 3.0f);
    ASSERT_EQ(clip.GetFloatCurves().size(), 1u);
    EXPECT_STREQ(clip.GetFloatCurves()[0].attribute.c_str(), "m_Weight");
    EXPECT_EQ(clip.GetFloatCurves()[0].classID, 114);
    ASSERT_EQ(clip.GetPPtrCurves().size(), 1u);
    EXPECT_EQ(clip.GetPPtrCurves()[0].curve[0].time, 1.5f);
    ASSERT_EQ(clip.GetBindingConstant().genericBindings.size(), 1u);
    EXPECT_EQ(clip.GetBindingConstant().genericBindings[0].path, 0xAA0D4AE4u);
    ASSERT_EQ(clip.GetEvents().size(), 1u);
    EXPECT_STREQ(clip.GetEvents()[0].functionName.c_str(), "Step");
    // The load hook runs before the range is read, as a loaded clip has not gone through
    // NotifyChanged in this test.
    clip.AfterLoad(0);
    // The position curve sets both ends. The rest lies inside: the event at 0.75, the euler curve
    // up to 1, and the reference key at 1.5, which with its one frame at 30 per second ends near
    // 1.53.
    EXPECT_EQ(clip.GetRange(), std::make_pair(0.0f, 2.0f));
}

// Stores the sample once and reads it back two ways: directly from the stream, where the field
// order must match exactly, and through a type tree that describes the bytes.
TEST(AnimationClipTest, StoredFieldsComeBackThroughStreamAndTypeTree)
{
    ClipHolder stored;
    FillSample(*stored.clip);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*stored.clip, bytes, kNoTransferFlags));

    ClipHolder streamed;
    ASSERT_TRUE(DeserializeObjectFromBytes(*streamed.clip, bytes, kNoTransferFlags));
    ExpectSample(*streamed.clip);

    TypeTree tree;
    {
        TypeTreeWriter writer(tree, kNoTransferFlags);
        stored->TransferTypeTree(writer);
    }
    std::vector<std::string> fields;
    for (uint32_t i = 0; i < tree.GetNodes().size(); i++)
    {
        TypeTreeIterator it(&tree, i);
        // Depth 1 keeps the direct fields of the clip and skips the root and everything nested
        // inside the fields.
        if (it->m_Depth == 1)
        {
            // The descendant-alignment bit follows from the children; the recorded flags are the rest.
            const uint32_t flags = it->m_MetaFlag & ~static_cast<uint32_t>(kMetaFlagAnyChildUsesAlignBytes);
            fields.push_back(std::string(it.Name()) + " " + it.Type() + " " + std::to_string(flags));
        }
    }
    // The list is compared in order, and the order is that of the stored bytes. Adding, moving or
    // retyping a field in the clip's transfer changes it. The compressed list is present even
    // though this clip is not compressed.
    const std::vector<std::string> expected{
        "m_Name string 1",
        "m_Legacy bool 0",
        "m_Compressed bool 16",
        "m_UseHighQualityCurve bool 16400", // 16 and the alignment after it
        "m_RotationCurves vector 1",
        "m_CompressedRotationCurves vector 1",
        "m_EulerCurves vector 1",
        "m_PositionCurves vector 1",
        "m_ScaleCurves vector 1",
        "m_FloatCurves vector 1",
        "m_PPtrCurves vector 1",
        "m_SampleRate float 0",
        "m_WrapMode int 0",
        "m_Bounds AABB 0",
        "m_MuscleClipSize unsigned int 0",
        "m_MuscleClip ClipMuscleConstant 0",
        "m_ClipBindingConstant AnimationClipBindingConstant 0",
        "m_Events vector 1"};
    EXPECT_EQ(fields, expected) << DumpTypeTree(tree.Root());
    EXPECT_EQ(TypeTreeIterator(&tree, 0).Type(), std::string("AnimationClip"));

    ClipHolder safe;
    {
        MemoryCacheReader cache(bytes);
        SafeBinaryReader reader(kNoTransferFlags, kMemDefault, tree.Root(), 0,
                                static_cast<int32_t>(bytes.size()), &cache);
        // The tree was made from the same clip and flags as the bytes, so nothing needs converting
        // and the result must equal the streamed one.
        safe->TransferSafeRead(reader);
        reader.EndReading();
    }
    ExpectSample(*safe.clip);
}
TEST(AnimationClipTest, CompressedClipStoresItsRotationsInTheCompressedList)
{
    ClipHolder stored;
    FillSample(*stored.clip);
    stored->SetCompressed(true);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*stored.clip, bytes, kNoTransferFlags));
    ClipHolder read;
    ASSERT_TRUE(DeserializeObjectFromBytes(*read.clip, bytes, kNoTransferFlags));
    EXPECT_TRUE(read->GetCompressed());
    ASSERT_EQ(read->GetRotationCurves().size(), 1u);
    EXPECT_EQ(read->GetRotationCurves()[0].path, "Arm/Hand");
    // The time 0.25 is a whole number of hundredths, so it passes through the compressed form
    // unchanged. A time such as 0.125 would come back shorter.
    EXPECT_EQ(read->GetRotationCurves()[0].curve.GetKey(0).time, 0.25f);
    EXPECT_EQ(read->GetEvents().size(), 1u);

    // Without optional data a compressed clip has no compressed list in its tree or its bytes.
    const auto hasCompressedNode = [&](TransferInstructionFlags flags)
    {
        TypeTree tree;
        TypeTreeWriter writer(tree, flags);
        stored->TransferTypeTree(writer);
        return DumpTypeTree(tree.Root()).find("m_CompressedRotationCurves") != std::string::npos;
    };
    EXPECT_TRUE(hasCompressedNode(kNoTransferFlags));
    EXPECT_FALSE(hasCompressedNode(TransferOmitOptionalData));
    dynamic_array<uint8_t> omitted(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*stored.clip, omitted, TransferOmitOptionalData));
    ClipHolder bare;
    // Reading has to use the same flags as writing. Otherwise the reader would expect a list that
    // is not in the bytes and every later field would be misplaced.
    ASSERT_TRUE(DeserializeObjectFromBytes(*bare.clip, omitted, TransferOmitOptionalData));
    EXPECT_TRUE(bare->GetRotationCurves().empty());
    // The position curves are stored after the omitted list, so finding them shows that the reader
    // stayed in step with the bytes.
    EXPECT_EQ(bare->GetPositionCurves().size(), 1u);
}
// The fields of an older clip that the conversions look at.
struct OldClipLayout
{
    int32_t version = 5;
    bool hasAnimationType = false;
    int32_t animationType = 1;
    std::vector<FloatCurve> floatCurves;
    static constexpr bool MightContainPPtr() { return true; }
    // The same function produces both the type tree and the bytes, so the two agree on the version
    // and on whether the optional kind field is present.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        std::string name = "Old";
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(floatCurves, "m_FloatCurves");
        if (hasAnimationType)
            transfer.Transfer(animationType, "m_AnimationType");
    }
};

// One old clip and what reading it should give: attributes are the float curve names put in,
// readAttributes the names expected afterwards, in the same order.
struct OldClipCase
{
    const char* name;
    int32_t version;
    bool hasAnimationType;
    int32_t animationType;
    std::vector<const char*> attributes;
    bool legacy;
    std::vector<const char*> readAttributes;
};

TEST(AnimationClipTest, OlderClipsConvertTheirLegacyKindAndRootCurves)
{
    // Without a kind, or with kind 1, the clip becomes legacy; kind 2 does not. Version 4 also
    // renames MotionQ and MotionT curves to RootQ and RootT, but a single humanoid curve in the
    // clip stops that for all of them. In rows without a kind the 0 is never written.
    const OldClipCase cases[] = {
        {"v5 without a kind is legacy", 5, false, 0, {}, true, {}},
        {"v5 kind 2 is not legacy", 5, true, 2, {}, false, {}},
        {"v5 kind 1 is legacy", 5, true, 1, {}, true, {}},
        {"v4 generic motion curve becomes root",
         4,
         false,
         0,
         {"MotionQ.w", "MotionT.x"},
         true,
         {"RootQ.w", "RootT.x"}},
        {"v4 with a humanoid curve keeps motion",
         4,
         false,
         0,
         {"MotionQ.w", "Spine Front-Back"},
         true,
         {"MotionQ.w", "Spine Front-Back"}},
        {"v5 keeps motion names", 5, false, 0, {"MotionQ.w"}, true, {"MotionQ.w"}},
    };
    for (const OldClipCase& test : cases)
    {
        OldClipLayout old;
        old.version = test.version;
        old.hasAnimationType = test.hasAnimationType;
        old.animationType = test.animationType;
        for (const char* attribute : test.attributes)
        {
            FloatCurve curve;
            curve.attribute = attribute;
            // Muscle names count as humanoid only with this class ID, so the mixed version 4 case
            // depends on it.
            curve.classID = 95;
            old.floatCurves.push_back(curve);
        }
        TypeTree tree;
        // The tree is generated after the fields are set, because the version and the presence of
        // the kind field become part of it.
        GenerateTypeTree(old, "AnimationClip", tree);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        // The writer callback gets the object as an untyped pointer. The address passed as the
        // last argument must be an OldClipLayout for the cast inside to be valid.
        ASSERT_TRUE(WriteSerializedBytes(
            bytes, kNoTransferFlags,
            [](StreamedBinaryWriter& w, void* o) { static_cast<OldClipLayout*>(o)->Transfer(w); }, &old));
        ClipHolder clip;
        {
            MemoryCacheReader cache(bytes);
            SafeBinaryReader reader(kNoTransferFlags, kMemDefault, tree.Root(), 0,
                                    static_cast<int32_t>(bytes.size()), &cache);
            clip->TransferSafeRead(reader);
            reader.EndReading();
        }
        EXPECT_EQ(clip->GetLegacy(), test.legacy) << test.name;
        std::vector<std::string> read;
        for (const FloatCurve& curve : clip->GetFloatCurves())
            read.push_back(curve.attribute.c_str());
        EXPECT_EQ(read, std::vector<std::string>(test.readAttributes.begin(), test.readAttributes.end()))
            << test.name;
    }

    // A current clip keeps its stored flag.
    ClipHolder stored;
    stored->SetLegacy(false);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*stored.clip, bytes, kNoTransferFlags));
    TypeTree tree;
    {
        TypeTreeWriter writer(tree, kNoTransferFlags);
        stored->TransferTypeTree(writer);
    }
    ClipHolder read;
    // Starting from true makes the check meaningful, since a new clip is already not legacy. The
    // false must come from the bytes. The current layout has no kind field either, so the rule for
    // version 5 must not be applied to it.
    read->SetLegacy(true);
    MemoryCacheReader cache(bytes);
    SafeBinaryReader reader(kNoTransferFlags, kMemDefault, tree.Root(), 0, static_cast<int32_t>(bytes.size()),
                            &cache);
    read->TransferSafeRead(reader);
    reader.EndReading();
    EXPECT_FALSE(read->GetLegacy());
}
TEST(AnimationClipTest, ScriptEventCopiesItsStoredFieldsOnly)
{
    TorvoEngine::AnimationEvent script{};
    script.m_Time = 1.25f;
    // Null strings from the script have to become empty strings, and a null object reference an
    // instance ID of 0.
    script.m_FunctionName = nullptr;
    script.m_StringParameter = nullptr;
    script.m_ObjectReferenceParameter = nullptr;
    script.m_FloatParameter = 2.5f;
    script.m_IntParameter = -3;
    script.m_MessageOptions = 1;
    // This is set to show that it is left behind: the converted event still has a null
    // stateSender.
    script.m_FiredBy = TorvoEngine::AnimationEvent::kFiredByLegacy;
    const AnimationEvent event = AnimationEventFromScript(script);
    EXPECT_EQ(event.time, 1.25f);
    EXPECT_STREQ(event.functionName.c_str(), "");
    EXPECT_STREQ(event.stringParameter.c_str(), "");
    EXPECT_EQ(event.objectReferenceParameter.GetInstanceID(), 0);
    EXPECT_EQ(event.floatParameter, 2.5f);
    EXPECT_EQ(event.intParameter, -3);
    EXPECT_EQ(event.messageOptions, 1);
    EXPECT_EQ(event.stateSender, nullptr);
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    return animation_test::ClipClassesStartup();
}
