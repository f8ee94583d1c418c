// The playable handle's rules on the script side: its hash and equality, and the input bounds check
// that reads the inputs through the internal calls (test bodies stand in for the director here).
#include <gtest/gtest.h>

#include <string>

#include "engine/scripting/api/animation/AnimationEvent.h"
#include "engine/scripting/api/animation/Animator.h"
#include "engine/scripting/api/tests/ApiTestSupport.h"

// A named namespace: the test sources of this folder are compiled together.
namespace animator_api_tests
{
namespace TE = TorvoEngine;
using TE::Experimental::Director::Playable;

TEST(PlayableHandle, HashIsVersionXorAddressAndEqualityFollowsTheHash)
{
    const Playable none{};
    EXPECT_EQ(none.GetHashCode(), 0);
    const Playable emptySlot{nullptr, 10};
    EXPECT_EQ(emptySlot.GetHashCode(), 10);
    const Playable node{reinterpret_cast<void*>(uintptr_t{0x1234'0000'00F0}), 3};
    EXPECT_EQ(node.GetHashCode(), 0xF0 ^ 3);
    EXPECT_TRUE(node.Equals(rt::BoxValue<Playable>(node)));
    EXPECT_FALSE(node.Equals(rt::BoxValue<Playable>(Playable{node.m_Handle, 4})));
    EXPECT_FALSE(node.Equals(nullptr));
    // Any object whose hash code matches counts as equal.
    EXPECT_TRUE(emptySlot.Equals(rt::BoxValue<int32_t>(10)));
    EXPECT_TRUE(none.Equals(rt::BoxValue<int32_t>(0)));
}

int32_t s_Inputs = 0;
int s_CountCalls = 0;
int32_t InputCount(Playable*)
{
    ++s_CountCalls;
    return s_Inputs;
}
void Input(Playable* self, int32_t index, Playable* out)
{
    *out = Playable{self->m_Handle, index};
}

TEST(PlayableHandle, InputBoundsAcceptMinusOneOnlyWhenAskedAndReadTheInputs)
{
    TE::icall::Register<TE::icall::Id::Playable_INTERNAL_CALL_GetInputCountInternal>(&InputCount);
    TE::icall::Register<TE::icall::Id::Playable_INTERNAL_CALL_GetInputInternal>(&Input);
    s_Inputs = 2;
    Playable p{reinterpret_cast<void*>(uintptr_t{64}), 1};
    EXPECT_TRUE(p.CheckInputBounds(-1, true));
    EXPECT_TRUE(p.CheckInputBounds(1));
    s_CountCalls = 0;
    EXPECT_TRUE(p.CheckInputBounds(0));
    EXPECT_EQ(s_CountCalls, 1);
    EXPECT_EQ(apitest::Raised([&] { p.CheckInputBounds(-1); }).rfind("IndexOutOfRangeException", 0), 0u);
    const std::string past = apitest::Raised([&] { p.CheckInputBounds(2); });
    EXPECT_EQ(past.rfind("IndexOutOfRangeException", 0), 0u);
    EXPECT_NE(past.find("2"), std::string::npos);
    rt::Array<Playable>* inputs = p.GetInputs();
    ASSERT_EQ(inputs->Length(), 2);
    EXPECT_EQ(inputs->Data()[1].m_Version, 1);
    EXPECT_EQ(inputs->Data()[1].m_Handle, p.m_Handle);
}
} // namespace animator_api_tests

namespace animation_event_tests
{
namespace TE = TorvoEngine;

TEST(AnimationEventRecord, DefaultsAndTheFieldBlockTheEngineWrites)
{
    auto* e = rt::NewObject<TE::AnimationEvent>();
    EXPECT_EQ(rt::StringToUtf8(e->get_functionName()), "");
    EXPECT_EQ(rt::StringToUtf8(e->get_stringParameter()), "");
    EXPECT_EQ(e->get_objectReferenceParameter(), nullptr);
    EXPECT_FALSE(e->get_isFiredByLegacy());
    EXPECT_FALSE(e->get_isFiredByAnimator());
    // The engine writes the record after the header in this order and these widths.
    rt::Class* k = rt::ClassOf<TE::AnimationEvent>();
    const char* order[] = {
        "m_Time",           "m_FunctionName",      "m_StringParameter", "m_ObjectReferenceParameter",
        "m_FloatParameter", "m_IntParameter",      "m_MessageOptions",  "m_FiredBy",
        "m_LegacyState",    "m_AnimatorStateInfo", "m_AnimatorClipInfo"};
    int32_t last = 0;
    for (const char* name : order)
    {
        rt::Field* f = rt::ClassGetFieldFromName(k, name);
        ASSERT_NE(f, nullptr) << name;
        EXPECT_GT(rt::FieldGetOffset(f), last) << name;
        last = rt::FieldGetOffset(f);
    }
    EXPECT_EQ(rt::FieldGetOffset(rt::ClassGetFieldFromName(k, "m_Time")), 16);
    e->m_FiredBy = 2;
    EXPECT_TRUE(e->get_isFiredByAnimator());
    e->m_FiredBy = 1;
    EXPECT_TRUE(e->get_isFiredByLegacy());
    // A state whose native address is 0 counts as null.
    auto* state = rt::New<TE::AnimationState>();
    EXPECT_TRUE(rt::Ref<TE::AnimationState>(state) == nullptr);
}
} // namespace animation_event_tests
