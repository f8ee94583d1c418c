#include <gtest/gtest.h>

#include "engine/core/memory/MemoryManager.h"
#include "engine/objects/GameObject.h"
#include "engine/player/AsyncOperation.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/YieldedOperation.h"
#include "engine/scripting/tests/behaviour/BehaviourTestClasses.h"
#include "engine/scripting/tests/behaviour/BehaviourTestSupport.h"

using namespace bhtest;

namespace
{
// An asynchronous operation of the player that completes when the test says so, as a load does on the
// main thread.
class CompletingOperation : public AsyncOperation
{
public:
    bool IsDone() override { return m_Done; }
    float GetProgress() override { return m_Done ? 1.0f : 0.0f; }
    void Complete()
    {
        m_Done = true;
        InvokeCoroutine();
    }

private:
    bool m_Done = false;
};
} // namespace

TEST(AsyncOperationYieldTest, ResumesOnceWhenTheOperationCompletes)
{
    World world;
    // The start-up installs the wait on the player's operations (InstallScriptRuntimeHooks).
    ASSERT_NE(GetYieldedOperationFunctions(), nullptr);
    CompletingOperation* operation =
        new (TORVO_MALLOC(kMemDefault, sizeof(CompletingOperation))) CompletingOperation();
    AsyncWaiter::s_operation = static_cast<AsyncOperation*>(operation);
    GameObject* go = NewGameObject("Async");
    AddScript(*go, "AsyncWaiter");
    world.Frame();
    EXPECT_TRUE(operation->HasCoroutineCallback());
    EXPECT_EQ(operation->GetRefCount(), 2); // the waiting coroutine holds one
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

    operation->Complete();
    EXPECT_EQ(CallsWith("AsyncWaiter end").size(), 1u);
    // The coroutine ended and gave its reference back.
    EXPECT_EQ(operation->GetRefCount(), 1);
    DestroyGameObject(go);
    AsyncWaiter::s_operation = nullptr;
    operation->Release();
}
