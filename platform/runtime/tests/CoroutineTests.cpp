// Coroutines as iterator objects: stepping, current values, the end, Reset, Dispose,
// exceptions, and stepping through the interface methods as the engine does.
#include "TestClasses.h"

#include <gtest/gtest.h>

using namespace rttest;

namespace
{
int g_destroyed = 0;
struct Sentinel
{
    ~Sentinel() { ++g_destroyed; }
};

rt::Iterator WithSentinel()
{
    Sentinel s;
    co_yield nullptr;
    co_yield nullptr;
}

rt::Iterator Values()
{
    co_yield 1;
    co_yield rt::StringNew("two");
    co_yield Vec3{3, 0, 0};
    co_yield nullptr;
    co_yield Mode::On;
}

rt::Iterator Empty()
{
    co_return;
}

rt::Iterator Marked()
{
    rt::Frame frame;
    co_yield nullptr;
    co_yield nullptr;
}
} // namespace

TEST(RuntimeCoroutines, StepThroughValues)
{
    RegisterTestClasses();
    rt::IEnumerator* it = Values();
    EXPECT_EQ(rt::ClassGetFullName(rt::ObjectGetClass(it)),
              "System.Runtime.CompilerServices.CoroutineIterator");
    EXPECT_TRUE(rt::ObjectIsInstance(it, rt::ClassOf<rt::IEnumerator>()));
    EXPECT_TRUE(rt::ObjectIsInstance(it, rt::ClassOf<rt::IDisposable>()));
    EXPECT_EQ(it->get_Current(), nullptr); // nothing runs before the first step
    ASSERT_TRUE(it->MoveNext());
    EXPECT_EQ(rt::UnboxValue<int32_t>(it->get_Current()), 1);
    ASSERT_TRUE(it->MoveNext());
    EXPECT_EQ(rt::StringToUtf8(static_cast<rt::String*>(it->get_Current())), "two");
    ASSERT_TRUE(it->MoveNext());
    EXPECT_EQ(rt::UnboxValue<Vec3>(it->get_Current()).x, 3.0f);
    ASSERT_TRUE(it->MoveNext());
    EXPECT_EQ(it->get_Current(), nullptr);
    ASSERT_TRUE(it->MoveNext());
    EXPECT_EQ(rt::ObjectGetClass(it->get_Current()), rt::ClassOf<Mode>());
    EXPECT_FALSE(it->MoveNext());
    EXPECT_FALSE(it->MoveNext()); // stays ended
    EXPECT_FALSE(Empty().Get()->MoveNext());
}

TEST(RuntimeCoroutines, ResetIsNotSupportedAndDisposeEnds)
{
    RegisterTestClasses();
    rt::IEnumerator* it = WithSentinel();
    ASSERT_TRUE(it->MoveNext());
    try
    {
        it->Reset();
        ADD_FAILURE();
    }
    catch (const rt::ManagedException& e)
    {
        EXPECT_TRUE(e.Is(rt::ClassOf<rt::NotSupportedException>()));
    }
    g_destroyed = 0;
    static_cast<rt::IDisposable*>(static_cast<rt::Object*>(it))->Dispose();
    EXPECT_EQ(g_destroyed, 1); // the frame's locals are destroyed
    EXPECT_FALSE(it->MoveNext());
}

TEST(RuntimeCoroutines, AnExceptionInsideEndsTheCoroutine)
{
    RegisterTestClasses();
    Spawner* s = rt::New<Spawner>();
    s->steps = 3;
    rt::IEnumerator* it = s->Fail();
    ASSERT_TRUE(it->MoveNext());
    try
    {
        it->MoveNext();
        ADD_FAILURE();
    }
    catch (const rt::ManagedException& e)
    {
        EXPECT_EQ(e.Message(), "coroutine failed at step 3\nParameter name: what");
    }
    EXPECT_FALSE(it->MoveNext());
}

TEST(RuntimeCoroutines, SteppedThroughTheInterfaceMethodsAsTheEngineDoes)
{
    RegisterTestClasses();
    Spawner* s = rt::New<Spawner>();
    rt::Method* run = rt::ClassGetMethodFromName(rt::ClassOf<Spawner>(), "Run", 1);
    EXPECT_EQ(rt::ClassFromType(rt::MethodGetReturnType(run)), rt::ClassOf<rt::IEnumerator>());
    int32_t count = 2;
    void* args[] = {&count};
    rt::Object* it = rt::RuntimeInvoke(run, s, args, nullptr);
    ASSERT_NE(it, nullptr);
    rt::Method* moveNext = rt::ObjectGetVirtualMethod(it, rt::CoreMethodIEnumeratorMoveNext());
    rt::Method* current = rt::ObjectGetVirtualMethod(it, rt::CoreMethodIEnumeratorGetCurrent());
    ASSERT_NE(moveNext, nullptr);
    ASSERT_NE(current, nullptr);
    std::vector<std::string> seen;
    for (;;)
    {
        rt::Object* exc = nullptr;
        rt::Object* moved = rt::RuntimeInvoke(moveNext, it, nullptr, &exc);
        ASSERT_EQ(exc, nullptr);
        if (!rt::UnboxValue<bool>(moved))
            break;
        rt::Object* value = rt::RuntimeInvoke(current, it, nullptr, nullptr);
        seen.push_back(value ? rt::StringToUtf8(rt::ObjectToString(value)) : "null");
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"0", "1", "null"}));
    EXPECT_EQ(s->steps, 2);
    rt::Object* exc = nullptr;
    rt::RuntimeInvoke(rt::ObjectGetVirtualMethod(it, rt::CoreMethodIEnumeratorReset()), it, nullptr, &exc);
    EXPECT_EQ(rt::ClassGetFullName(rt::ObjectGetClass(exc)), "System.NotSupportedException");
}

TEST(RuntimeCoroutines, FrameMarkersInsideDoNotOutliveASuspension)
{
    RegisterTestClasses();
    const int depth = rt::ScriptFrameDepth();
    rt::IEnumerator* it = Marked();
    ASSERT_TRUE(it->MoveNext());
    EXPECT_EQ(rt::ScriptFrameDepth(), depth);
    {
        rt::Frame a;
        rt::Frame b;
        ASSERT_TRUE(it->MoveNext()); // resumed two frames deeper than it was started
        EXPECT_EQ(rt::ScriptFrameDepth(), depth + 2);
    }
    EXPECT_FALSE(it->MoveNext()); // the marker's destructor runs as the body ends
    EXPECT_EQ(rt::ScriptFrameDepth(), depth);
}
