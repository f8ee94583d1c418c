// Behaviours, coroutine stepping through SetupCoroutine by name, and the component attributes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/tests/ApiTestClasses.h"
#include "engine/scripting/api/tests/ApiTestSupport.h"
#include "engine/scripting/api/tests/FakeNative.h"

namespace
{
using namespace TorvoEngine;
using apitest::Raised;
using apitest::State;

// Drives behaviours the way the engine does, finding methods by name and invoking them through the
// runtime. SetupCoroutine is the hub: InvokeMember calls a named method and hands back its
// iterator, and InvokeMoveNext then advances that iterator and reports through a byte whether it
// yielded. The helpers here wrap that second step, and the Mover test class records what ran in
// its fields and its transform. Later tests cover argument checks, the release of native coroutine
// records on collection, and the walk over component attributes.
rt::Method* SetupMethod(const char* name, int count)
{
    rt::Class* setup = rt::ClassFromName("TorvoEngine", "SetupCoroutine");
    return setup != nullptr ? rt::ClassGetMethodFromName(setup, name, count) : nullptr;
}

// Steps an iterator as the native coroutine code does: InvokeMoveNext by name with a result byte.
bool StepByName(rt::Object* iterator)
{
    // Neither valid result is 0xff, so a call that never writes the byte is caught by the check
    // below.
    uint8_t result = 0xff;
    void* address = &result;
    // Reference arguments go in as the pointer itself, value arguments as a pointer to the value.
    // The address is a value argument, hence &address rather than address.
    void* args[] = {iterator, &address};
    rt::RuntimeInvoke(SetupMethod("InvokeMoveNext", 2), nullptr, args, nullptr);
    EXPECT_TRUE(result == 0 || result == 1);
    return result == 1;
}

TEST(BehaviourApi, ComponentRunsAwakeUpdateAndACoroutineThatMovesItsTransform)
{
    GameObject* go = rt::NewObject<GameObject>(RT_STR("mover"));
    auto* mover = go->AddComponent<apitest::Mover>();
    ASSERT_NE(mover, nullptr);
    // The engine calls messages by name.
    rt::Class* klass = rt::ObjectGetClass(mover);
    rt::RuntimeInvoke(rt::ClassGetMethodFromName(klass, "Awake", 0), mover, nullptr, nullptr);
    rt::RuntimeInvoke(rt::ClassGetMethodFromName(klass, "Update", 0), mover, nullptr, nullptr);
    Vector3 p = go->get_transform()->get_position();
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.y, 1.0f);

    // Started by name through InvokeMember, then stepped frame by frame.
    rt::Object* exc = nullptr;
    // The null third entry means the coroutine method is called without an argument.
    void* startArgs[] = {mover, rt::StringNew("Run"), nullptr};
    rt::Object* iterator = rt::RuntimeInvoke(SetupMethod("InvokeMember", 3), nullptr, startArgs, &exc);
    ASSERT_EQ(exc, nullptr);
    ASSERT_NE(iterator, nullptr);
    int frames = 0;
    // A step that returns false ends the loop before Current is read, so only real yields are
    // counted.
    while (StepByName(iterator))
    {
        rt::Object* current = rt::Dispatch<rt::Object*()>(iterator, rt::CoreMethodIEnumeratorGetCurrent());
        // The count rises after this check, so 3 means the fourth yield, the one that waits half a
        // second.
        if (frames == 3)
        {
            ASSERT_NE(rt::As<WaitForSeconds>(current), nullptr);
            EXPECT_EQ(static_cast<WaitForSeconds*>(current)->seconds, 0.5f);
        }
        ++frames;
    }
    // Four yields, then a fifth step that returned false.
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(mover->steps, 13);
    EXPECT_EQ(go->get_transform()->get_position().z, 3.0f);
}

// A null value selects a call with no arguments; a boxed 7 is unboxed into the method's parameter.
// An unknown name and a null behaviour each raise their own exception.
TEST(BehaviourApi, InvokeMemberPassesTheArgumentOrNone)
{
    auto* mover = rt::NewObject<GameObject>(RT_STR("m"))->AddComponent<apitest::Mover>();
    SetupCoroutine::InvokeMember(mover, RT_STR("Go"), nullptr);
    EXPECT_EQ(mover->steps, 100);
    SetupCoroutine::InvokeMember(mover, RT_STR("GoWith"), rt::BoxValue<int32_t>(7));
    EXPECT_EQ(mover->lastArgument, 7);
    EXPECT_THAT(Raised([&] { SetupCoroutine::InvokeMember(mover, RT_STR("Nope"), nullptr); }),
                testing::StartsWith("MissingMethodException"));
    EXPECT_THAT(Raised([] { SetupCoroutine::InvokeMember(nullptr, RT_STR("Go"), nullptr); }),
                testing::StartsWith("NullReferenceException"));
}

// The address is checked before the iterator: with both null the ArgumentException wins, and only
// a valid address lets the null iterator be noticed.
TEST(BehaviourApi, InvokeMoveNextChecksItsAddress)
{
    EXPECT_THAT(Raised([] { SetupCoroutine::InvokeMoveNext(nullptr, nullptr); }),
                testing::StartsWith("ArgumentException"));
    uint8_t byte = 7;
    EXPECT_THAT(Raised([&] { SetupCoroutine::InvokeMoveNext(nullptr, &byte); }),
                testing::StartsWith("NullReferenceException"));
}

// The null matters because InvokeMember reads it as a call without arguments.
TEST(BehaviourApi, StartCoroutineByNameWithoutArgumentPassesNull)
{
    auto* mover = rt::NewObject<GameObject>(RT_STR("m"))->AddComponent<apitest::Mover>();
    mover->StartCoroutine(RT_STR("Run"));
    EXPECT_EQ(State().lastStartCoroutineArgument, nullptr);
}

// Kept out of line so that leftover pointers to the handles do not sit in the test's own stack
// frame, where they could keep them alive.
__attribute__((noinline)) void MakeCoroutineHandles()
{
    for (int i = 0; i < 2000; ++i)
        rt::New<Coroutine>();
}

TEST(BehaviourApi, CollectedCoroutineHandleReleasesItsNativeRecord)
{
    const int before = State().releasedCoroutines;
    MakeCoroutineHandles();
    rt::GCWaitForPendingFinalizers();
    // Compared with the earlier count because the counter is shared. One release is enough:
    // collection need not reach all 2000 handles.
    EXPECT_GT(State().releasedCoroutines, before);
}

TEST(AttributeHelper, WalksTheClassesUpToMonoBehaviour)
{
    // The null pointers only carry a type for deduction and are not dereferenced.
    auto type = [](auto* tag)
    { return static_cast<rt::ReflectionType*>(TypeOf<std::remove_pointer_t<decltype(tag)>>()); };
    rt::ReflectionType* leaf = type(static_cast<apitest::AttrLeaf*>(nullptr));
    rt::ReflectionType* base = type(static_cast<apitest::AttrBase*>(nullptr));
    EXPECT_EQ(AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(leaf), base);
    EXPECT_EQ(AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(
                  type(static_cast<apitest::AttrDirect*>(nullptr))),
              nullptr);
    // The marker is found on or above the leaf but not from the base, so the answer depends on
    // where the upward walk starts.
    EXPECT_TRUE(AttributeHelperEngine::CheckIsEditorScript(leaf));
    EXPECT_FALSE(AttributeHelperEngine::CheckIsEditorScript(base));

    // Leaf then Mid: non-null types in field order.
    rt::Array<rt::ReflectionType*>* required = AttributeHelperEngine::GetRequiredComponents(leaf);
    ASSERT_NE(required, nullptr);
    ASSERT_EQ(required->Length(), 3);
    EXPECT_EQ((*required)[0], TypeOf<Transform>());
    EXPECT_EQ((*required)[1], TypeOf<apitest::Rigid>());
    // Repeated types are kept: the same component required twice appears twice.
    EXPECT_EQ((*required)[2], TypeOf<apitest::Rigid>());
    // One attribute directly below MonoBehaviour: its three fields, nulls included.
    rt::Array<rt::ReflectionType*>* direct =
        AttributeHelperEngine::GetRequiredComponents(type(static_cast<apitest::AttrDirect*>(nullptr)));
    ASSERT_EQ(direct->Length(), 3);
    EXPECT_EQ((*direct)[1], nullptr);
    // No requirement gives a null array, not an empty one, so callers must test for null before
    // reading the length.
    EXPECT_EQ(AttributeHelperEngine::GetRequiredComponents(base), nullptr);
}
} // namespace
