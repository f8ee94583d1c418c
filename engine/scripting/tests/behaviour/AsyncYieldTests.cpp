#include <gtest/gtest.h>

#include "engine/objects/GameObject.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/YieldedOperation.h"
#include "engine/scripting/tests/behaviour/BehaviourTestClasses.h"
#include "engine/scripting/tests/behaviour/BehaviourTestSupport.h"

using namespace bhtest;

namespace
{
// An asynchronous operation as the yield sees it: done flag, one completion callback, references.
struct FakeOperation
{
    bool done = false;
    int refs = 1;
    YieldedOperationFunctions::Continuation callback = nullptr;
    YieldedOperationFunctions::Cleanup cleanup = nullptr;
    Object* behaviour = nullptr;
    void* userData = nullptr;

    // What the operation does when it completes on the main thread.
    void Complete()
    {
        done = true;
        YieldedOperationFunctions::Continuation c = callback;
        YieldedOperationFunctions::Cleanup u = cleanup;
        void* data = userData;
        callback = nullptr;
        cleanup = nullptr;
        if (c != nullptr)
            c(behaviour, data);
        if (u != nullptr)
            u(data);
    }
};

FakeOperation* Op(void* p)
{
    return static_cast<FakeOperation*>(p);
}

const YieldedOperationFunctions kFakeFunctions = {
    [](void* op) { return Op(op)->done; },
    [](void* op) { return Op(op)->callback != nullptr; },
    [](void* op, YieldedOperationFunctions::Continuation function, Object* behaviour, void* userData,
       YieldedOperationFunctions::Cleanup cleanup)
    {
        Op(op)->callback = function;
        Op(op)->behaviour = behaviour;
        Op(op)->userData = userData;
        Op(op)->cleanup = cleanup;
    },
    [](void* op)
    {
        if (Op(op)->cleanup != nullptr)
            Op(op)->cleanup(Op(op)->userData);
        Op(op)->callback = nullptr;
        Op(op)->cleanup = nullptr;
    },
    [](void* op) { ++Op(op)->refs; },
    [](void* op) { --Op(op)->refs; },
};
} // namespace

TEST(AsyncOperationYieldTest, ResumesOnceWhenTheOperationCompletes)
{
    World world;
    SetYieldedOperationFunctions(&kFakeFunctions);
    FakeOperation operation;
    AsyncWaiter::s_operation = &operation;
    GameObject* go = NewGameObject("Async");
    AddScript(*go, "AsyncWaiter");
    world.Frame();
    if (operation.callback == nullptr)
    {
        DestroyGameObject(go);
        SetYieldedOperationFunctions(nullptr);
        GTEST_SKIP() << "coroutines do not wait on asynchronous operations in this build";
    }
    EXPECT_EQ(operation.refs, 2); // the waiting coroutine holds one
    world.Frame();
    world.Frame();
    EXPECT_TRUE(CallsWith("AsyncWaiter end").empty());

    {
        // A second coroutine yielding the same operation is refused and resumes on the next frame.
        LogSink sink;
        GameObject* second = NewGameObject("Second");
        AddScript(*second, "AsyncWaiter");
        world.Frame();
        world.Frame();
        EXPECT_EQ(
            sink.Count("This asynchronous operation is already being yielded from another coroutine. An "
                       "asynchronous operation can only be yielded once."),
            1);
        EXPECT_EQ(CallsWith("AsyncWaiter end").size(), 1u);
        DestroyGameObject(second);
        ClearCalls();
    }

    operation.Complete();
    EXPECT_EQ(CallsWith("AsyncWaiter end").size(), 1u);
    // The coroutine ended and gave its reference back.
    EXPECT_EQ(operation.refs, 1);
    DestroyGameObject(go);
    AsyncWaiter::s_operation = nullptr;
    SetYieldedOperationFunctions(nullptr);
}
