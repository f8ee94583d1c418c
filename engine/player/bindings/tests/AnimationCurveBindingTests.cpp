// Script curves on the engine's keyframe curves: shape constructors, key editing, wrap-mode codes,
// index and lifetime errors, and evaluation against the engine curve with the same keys.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <limits>

#include "engine/core/math/AnimationCurve.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/scripting/api/animation/AnimationCurve.h"

namespace
{
using TorvoEngine::WrapMode;
using ScriptCurve = TorvoEngine::AnimationCurve;
using ScriptKey = TorvoEngine::Keyframe;
using bindtest::Raised;
using testing::StartsWith;

// Compares bit patterns, not values, so 0 and -0 differ and a NaN would match an identical NaN.
// The curve must give exactly these floats, with no tolerance.
void ExpectKey(const ScriptKey& k, float time, float value, float in, float out)
{
    EXPECT_EQ(std::bit_cast<uint32_t>(k.time), std::bit_cast<uint32_t>(time));
    EXPECT_EQ(std::bit_cast<uint32_t>(k.value), std::bit_cast<uint32_t>(value));
    EXPECT_EQ(std::bit_cast<uint32_t>(k.inSlope), std::bit_cast<uint32_t>(in));
    EXPECT_EQ(std::bit_cast<uint32_t>(k.outSlope), std::bit_cast<uint32_t>(out));
}

// Builds a script array in the order given, without sorting, so tests can pass unsorted keys on
// purpose.
rt::Array<ScriptKey>* Keys(std::initializer_list<ScriptKey> keys)
{
    auto* a = rt::NewArray<ScriptKey>(static_cast<int32_t>(keys.size()));
    int32_t i = 0;
    for (const ScriptKey& k : keys)
        (*a)[i++] = k;
    return a;
}

TEST(AnimationCurveBindings, ShapeConstructorsGiveTheirTwoKeys)
{
    ScriptCurve* linear = ScriptCurve::CreateLinear(0, 0, 2, 4);
    ASSERT_EQ(linear->get_length(), 2);
    // The line rises 4 over a time of 2, so the slope between the keys is 2. The outer sides,
    // before the first key and after the last, stay 0.
    ExpectKey(linear->get_Item(0), 0, 0, 0, 2);
    ExpectKey(linear->get_Item(1), 2, 4, 2, 0);
    EXPECT_EQ(linear->Evaluate(1.0f), 2.0f);
    ScriptCurve* ease = ScriptCurve::CreateEaseInOut(0, 1, 1, 3);
    rt::Array<ScriptKey>* keys = ease->get_keys();
    ASSERT_EQ(keys->Length(), 2);
    ExpectKey((*keys)[0], 0, 1, 0, 0);
    ExpectKey((*keys)[1], 1, 3, 0, 0);
    // A curve made without keys answers an empty array, not null.
    EXPECT_EQ(rt::NewObject<ScriptCurve>()->get_keys()->Length(), 0);
    // A script curve keeps its keys under the DynamicArray label and starts with rotation order 4.
    const ::AnimationCurve* native = static_cast<const ::AnimationCurve*>(linear->m_Ptr);
    // An assertion, not an expectation, because the next lines dereference the pointer.
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->GetKeys().get_label(), kMemDynamicArray);
    EXPECT_EQ(native->GetRotationOrder(), 4);
}

TEST(AnimationCurveBindings, WrapModesAreStoredAsTheirInternalCodes)
{
    ScriptCurve* curve = rt::NewObject<ScriptCurve>();
    EXPECT_EQ(curve->get_preWrapMode(), WrapMode::ClampForever);
    EXPECT_EQ(curve->get_postWrapMode(), WrapMode::ClampForever);
    // Each pair is the code written and the code read back. 0, 2, 4 and 8 come back as they are;
    // 1, 3 and the unknown 77 and -1 all become 8.
    const int32_t cases[][2] = {{0, 0}, {1, 8}, {2, 2}, {3, 8}, {4, 4}, {8, 8}, {77, 8}, {-1, 8}};
    for (const auto& c : cases)
    {
        // Both sides go through the same table, so neither setter may map a code differently from
        // the other.
        curve->set_preWrapMode(static_cast<WrapMode>(c[0]));
        EXPECT_EQ(static_cast<int32_t>(curve->get_preWrapMode()), c[1]) << c[0];
        curve->set_postWrapMode(static_cast<WrapMode>(c[0]));
        EXPECT_EQ(static_cast<int32_t>(curve->get_postWrapMode()), c[1]) << c[0];
    }
}

TEST(AnimationCurveBindings, KeyEditingFollowsTheEngineCurve)
{
    ScriptCurve* curve = rt::NewObject<ScriptCurve>(Keys({{1, 10, 0, 0}, {3, 30, 0, 0}}));
    // A key between the two gets smooth slopes, and so do its neighbours.
    EXPECT_EQ(curve->AddKey(2.0f, 0.0f), 1);
    ::AnimationCurve engine;
    // The reference curve gets its two keys pushed directly and only the middle one through
    // AddKey, the call under test.
    engine.GetKeys().push_back(::Keyframe(1, 10, 0, 0));
    engine.GetKeys().push_back(::Keyframe(3, 30, 0, 0));
    engine.AddKey(2.0f, 0.0f);
    for (int i = 0; i < 3; ++i)
    {
        const ::Keyframe& e = engine.GetKey(i);
        ExpectKey(curve->get_Item(i), e.time, e.value, e.inSlope, e.outSlope);
    }
    // The times cover a point before the first key, both end keys, two points between keys and one
    // past the end, so the default wrap modes have to agree as well.
    for (float t : {-1.0f, 1.0f, 1.5f, 2.25f, 3.0f, 9.0f})
        EXPECT_EQ(std::bit_cast<uint32_t>(curve->Evaluate(t)), std::bit_cast<uint32_t>(engine.Evaluate(t)))
            << t;

    // An existing time: -1 and nothing changes.
    EXPECT_EQ(curve->AddKey(2.0f, 5.0f), -1);
    // Key 3 already exists, so the keyframe overload refuses it just like the overload taking time
    // and value.
    EXPECT_EQ(curve->AddKey(ScriptKey{3, 1, 1, 1}), -1);
    EXPECT_EQ(curve->get_length(), 3);
    // A keyframe goes in unchanged.
    EXPECT_EQ(curve->AddKey(ScriptKey{0, 7, 8, 9}), 0);
    // Slopes 8 and 9 survive, whereas the overload with time and value computes its own. The keys
    // now lie at 0, 1, 2 and 3.
    ExpectKey(curve->get_Item(0), 0, 7, 8, 9);
    // Moving onto another key's time keeps the old time.
    EXPECT_EQ(curve->MoveKey(0, ScriptKey{1.000001f, 6, 0, 0}), 0);
    // 1.000001 is not the same float as 1 but is near enough to count as taken. The value and
    // slopes still change; only the time stays at 0.
    ExpectKey(curve->get_Item(0), 0, 6, 0, 0);
    // Time 5 is free and lies past 3, so the key moves from index 0 to the last index, 3.
    EXPECT_EQ(curve->MoveKey(0, ScriptKey{5, 6, 0, 0}), 3);
    curve->RemoveKey(3);
    EXPECT_EQ(curve->get_length(), 3);
    curve->SmoothTangents(0, 0.0f);
    // The keys left are at 1, 2 and 3. The first has only a right neighbour, so both slopes become
    // (0 - 10) / (2 - 1) = -10.
    ExpectKey(curve->get_Item(0), 1, 10, -10, -10);

    // Replacing the keys drops non-finite ones and sorts the rest.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One key has a NaN time and one an infinite value, so a bad number in either field drops the
    // key. Times 5 and 1 remain and come back as 1 and 5.
    curve->set_keys(Keys(
        {{5, 1, 0, 0}, {nan, 1, 0, 0}, {2, std::numeric_limits<float>::infinity(), 0, 0}, {1, 2, 0, 0}}));
    ASSERT_EQ(curve->get_length(), 2);
    EXPECT_EQ(curve->get_Item(0).time, 1.0f);
    EXPECT_EQ(curve->get_Item(1).time, 5.0f);
}

TEST(AnimationCurveBindings, IndexAndLifetimeErrorsCarryTheirNames)
{
    ScriptCurve* curve = ScriptCurve::CreateLinear(0, 0, 1, 1);
    EXPECT_EQ(Raised([&] { curve->get_Item(-1); }), "IndexOutOfRangeException: GetKey");
    // The curve has two keys, so 2 is the first index past the end.
    EXPECT_EQ(Raised([&] { curve->get_Item(2); }), "IndexOutOfRangeException: GetKey");
    EXPECT_EQ(Raised([&] { curve->MoveKey(2, ScriptKey{}); }), "IndexOutOfRangeException: MoveKey");
    EXPECT_EQ(Raised([&] { curve->RemoveKey(-1); }), "IndexOutOfRangeException: RemoveKey");
    EXPECT_EQ(Raised([&] { curve->SmoothTangents(5, 0.0f); }), "IndexOutOfRangeException: SmoothTangents");
    // The refused calls above must leave the keys as they were.
    EXPECT_EQ(curve->get_length(), 2);
    curve->Cleanup();
    EXPECT_EQ(curve->m_Ptr, nullptr);
    // After Cleanup the error names GetRef, the handle lookup, and not the method called.
    EXPECT_EQ(Raised([&] { curve->Evaluate(0.5f); }), "NullReferenceException: GetRef");
    EXPECT_EQ(Raised([&] { curve->get_length(); }), "NullReferenceException: GetRef");
    // A negative index is refused before the handle, a too large one after it.
    EXPECT_EQ(Raised([&] { curve->get_Item(-1); }), "IndexOutOfRangeException: GetKey");
    EXPECT_EQ(Raised([&] { curve->MoveKey(-3, ScriptKey{}); }), "IndexOutOfRangeException: MoveKey");
    EXPECT_EQ(Raised([&] { curve->RemoveKey(-1); }), "IndexOutOfRangeException: RemoveKey");
    EXPECT_EQ(Raised([&] { curve->SmoothTangents(-1, 0.0f); }), "IndexOutOfRangeException: SmoothTangents");
    // Index 0 passes the check for negatives, so the missing handle is what gets reported.
    EXPECT_EQ(Raised([&] { curve->get_Item(0); }), "NullReferenceException: GetRef");
    curve->Cleanup(); // a second clean-up (the finalizer after an explicit one) does nothing
}

TEST(AnimationCurveBindings, KeyframeSlopeModeReadsZero)
{
    ScriptKey k = ScriptKey::Make(1, 2);
    // Writing the slope mode has no effect: 3 goes in, 0 is read back, and the key's other fields
    // stay as Make set them.
    k.set_slopeMode(3);
    EXPECT_EQ(k.get_slopeMode(), 0);
    ExpectKey(k, 1, 2, 0, 0);
}
} // namespace
