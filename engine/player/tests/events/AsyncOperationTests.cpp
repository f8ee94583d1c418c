/*
 * Checks the reference count and the coroutine continuation of AsyncOperation through a minimal
 * subclass that counts its destructions. The callbacks append tagged strings to a shared list, so
 * a test can compare what ran and in which order. The fixture resets that shared state and creates
 * an operation with one reference, which TearDown releases unless the test has already given it
 * up.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/memory/MemoryManager.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/player/AsyncOperation.h"

namespace
{
std::vector<std::string> g_Calls;
int g_Destroyed = 0;

// The smallest derived operation: done when told, no other state.
class TestOperation : public AsyncOperation
{
public:
    explicit TestOperation(MemoryLabel label) : AsyncOperation(label) {}
    bool IsDone() override { return m_Done; }
    float GetProgress() override { return m_Done ? 1.0f : 0.0f; }
    bool m_Done = false;

protected:
    // Being protected, it keeps tests from deleting an operation or placing it on the stack; the
    // last Release has to end it.
    ~TestOperation() override { g_Destroyed++; }
};

TestOperation* NewTestOperation()
{
    // The block is allocated under the same label that the constructor receives.
    void* memory = TORVO_MALLOC(kMemDefault, sizeof(TestOperation));
    return new (memory) TestOperation(kMemDefault);
}

Object* g_ResumedWith = nullptr;
void Resume(Object* behaviour, void* userData)
{
    g_ResumedWith = behaviour;
    g_Calls.push_back(std::string("resume:") + static_cast<const char*>(userData));
}
void Cleanup(void* userData)
{
    g_Calls.push_back(std::string("cleanup:") + static_cast<const char*>(userData));
}

struct AsyncOperationTest : testing::Test
{
    void SetUp() override
    {
        g_Calls.clear();
        g_Destroyed = 0;
        g_ResumedWith = nullptr;
        m_Operation = NewTestOperation();
    }
    void TearDown() override
    {
        if (m_Operation != nullptr)
            m_Operation->Release();
    }
    TestOperation* m_Operation = nullptr;
};
// A writable array, because the user data is passed as a plain void*, to which a string literal
// does not convert.
char g_Tag[] = "co";
} // namespace

TEST_F(AsyncOperationTest, LastReleaseDestroysTheOperation)
{
    EXPECT_EQ(m_Operation->GetRefCount(), 1);
    // The count goes 1, 2, 1, 0, and only the step to 0 may run the destructor.
    m_Operation->AddRef();
    m_Operation->Release();
    EXPECT_EQ(g_Destroyed, 0);
    EXPECT_EQ(m_Operation->GetRefCount(), 1);
    m_Operation->Release();
    EXPECT_EQ(g_Destroyed, 1);
    // Keeps TearDown from releasing the destroyed operation a second time.
    m_Operation = nullptr;
}

TEST_F(AsyncOperationTest, BaseClassIgnoresPriorityAndSceneActivation)
{
    AsyncOperation* op = m_Operation;
    op->SetPriority(5);
    EXPECT_EQ(op->GetPriority(), 0);
    op->SetAllowSceneActivation(false);
    EXPECT_TRUE(op->GetAllowSceneActivation());
    EXPECT_FALSE(op->IsDone());
    EXPECT_EQ(op->GetProgress(), 0.0f);
}

TEST_F(AsyncOperationTest, ContinuationRunsOnceWithItsBehaviourThenCleansUp)
{
    GameObject* behaviour = CreateObjectOfClass<GameObject>();
    ASSERT_NE(behaviour, nullptr);
    m_Operation->SetCoroutineCallback(&Resume, behaviour, g_Tag, &Cleanup);
    EXPECT_EQ(m_Operation->GetCoroutineBehaviourInstanceID(), behaviour->GetInstanceID());
    EXPECT_TRUE(m_Operation->HasCoroutineCallback());

    m_Operation->InvokeCoroutine();
    // The first invocation uses up the continuation, so this call and the explicit cleanup must
    // add nothing to the list.
    m_Operation->InvokeCoroutine();
    m_Operation->CleanupCoroutine();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"resume:co", "cleanup:co"}));
    EXPECT_EQ(g_ResumedWith, behaviour);
    EXPECT_FALSE(m_Operation->HasCoroutineCallback());
    DestroyObject(behaviour);
}

TEST_F(AsyncOperationTest, DestroyedBehaviourGetsOnlyTheCleanup)
{
    GameObject* behaviour = CreateObjectOfClass<GameObject>();
    ASSERT_NE(behaviour, nullptr);
    m_Operation->SetCoroutineCallback(&Resume, behaviour, g_Tag, &Cleanup);
    // The behaviour goes away while the continuation still refers to it. Resume must then be
    // skipped, yet the user data still gets its cleanup.
    DestroyObject(behaviour);
    m_Operation->InvokeCoroutine();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"cleanup:co"}));
}

TEST_F(AsyncOperationTest, NoBehaviourMeansNoResumeAndCleanupIsOptional)
{
    // Both optional parts are null here: no behaviour reads back as instance ID 0, and the missing
    // cleanup function must not be called. The invocation still uses up the continuation.
    m_Operation->SetCoroutineCallback(&Resume, nullptr, g_Tag, nullptr);
    EXPECT_EQ(m_Operation->GetCoroutineBehaviourInstanceID(), 0);
    m_Operation->InvokeCoroutine();
    EXPECT_TRUE(g_Calls.empty());
    EXPECT_FALSE(m_Operation->HasCoroutineCallback());
}

TEST_F(AsyncOperationTest, DroppedOperationOnlyCleansUpOnce)
{
    GameObject* behaviour = CreateObjectOfClass<GameObject>();
    m_Operation->SetCoroutineCallback(&Resume, behaviour, g_Tag, &Cleanup);
    // Cleaning up before any invocation drops the continuation, so the later InvokeCoroutine must
    // not resume the behaviour even though it is still alive.
    m_Operation->CleanupCoroutine();
    m_Operation->CleanupCoroutine();
    m_Operation->InvokeCoroutine();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"cleanup:co"}));
    DestroyObject(behaviour);
}

TEST_F(AsyncOperationTest, NeverSetContinuationIgnoresInvokeAndCleanup)
{
    // No callback was ever set, so both calls must cope with absent function pointers.
    m_Operation->InvokeCoroutine();
    m_Operation->CleanupCoroutine();
    EXPECT_TRUE(g_Calls.empty());
}
