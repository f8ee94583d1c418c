// Asynchronous operations and scene management on the real engine: the operation properties through
// the script wrapper, the handle checks, the wrapper's one reference, a coroutine that yields an
// operation and resumes only when it completes, and the scene calls.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/memory/MemoryManager.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/player/AsyncOperation.h"
#include "engine/interfaces/RuntimeSceneManager.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/SceneManagement.h"
#include "engine/scripting/api/events/EngineEvents.h"
#include "engine/player/bindings/SceneBindings.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/player/bindings/tests/SceneBindingTestClasses.h"

// A named namespace: the test sources of this folder are compiled together.
namespace scene_binding_tests
{
namespace TE = TorvoEngine;
using bindtest::Raised;
using bindtest::RunFrame;
using TE::SceneManagement::LoadSceneMode;
using TE::SceneManagement::Scene;
using TE::SceneManagement::SceneManager;

// An engine operation that keeps what it is told and completes when the test says so, as a load does
// on the main thread.
class StoringOperation : public ::AsyncOperation
{
public:
    bool IsDone() override { return m_Done; }
    float GetProgress() override { return m_Progress; }
    int32_t GetPriority() override { return m_Priority; }
    void SetPriority(int32_t priority) override { m_Priority = priority; }
    bool GetAllowSceneActivation() override { return m_Allow; }
    void SetAllowSceneActivation(bool allow) override { m_Allow = allow; }

    void SetProgress(float progress) { m_Progress = progress; }
    void Complete()
    {
        m_Progress = 1.0f;
        m_Done = true;
        InvokeCoroutine();
    }

private:
    bool m_Done = false;
    float m_Progress = 0.0f;
    int32_t m_Priority = 0;
    bool m_Allow = true;
};

// An operation with only what every operation must have: the base answers priority 0 and scene
// activation allowed, and ignores both setters.
class PlainOperation : public ::AsyncOperation
{
public:
    bool IsDone() override { return false; }
    float GetProgress() override { return 0.25f; }
};

template <class T> T* NewOperation()
{
    return new (TORVO_MALLOC(kMemDefault, sizeof(T))) T();
}

// A script wrapper holding its own reference to the operation (the wrapper's finaliser gives it back).
TE::AsyncOperation* Wrap(::AsyncOperation* operation)
{
    operation->AddRef();
    return NewScriptAsyncOperation(operation);
}

::Object* Native(const void* wrapper)
{
    return Scripting::GetCachedPtrFromScriptingWrapper(
        reinterpret_cast<ScriptingObjectPtr>(const_cast<void*>(wrapper)));
}

TEST(AsyncOperationBindings, PropertiesRoundTripThroughTheEngineOperation)
{
    rt::Frame frame;
    StoringOperation* operation = NewOperation<StoringOperation>();
    TE::AsyncOperation* script = Wrap(operation);
    EXPECT_FALSE(script->get_isDone());
    operation->SetProgress(0.5f);
    EXPECT_EQ(script->get_progress(), 0.5f);
    script->set_priority(7);
    EXPECT_EQ(operation->GetPriority(), 7);
    EXPECT_EQ(script->get_priority(), 7);
    script->set_allowSceneActivation(false);
    EXPECT_FALSE(operation->GetAllowSceneActivation());
    EXPECT_FALSE(script->get_allowSceneActivation());
    script->set_allowSceneActivation(true);
    EXPECT_TRUE(script->get_allowSceneActivation());
    operation->Complete();
    EXPECT_TRUE(script->get_isDone());
    EXPECT_EQ(script->get_progress(), 1.0f);

    // A negative priority is logged once and stored as 0.
    {
        objects_test::LogCapture log;
        script->set_priority(-5);
        EXPECT_EQ(log.CountExact("Priority can't be set to negative value"), 1u);
        EXPECT_EQ(log.Entries().size(), 1u);
    }
    EXPECT_EQ(operation->GetPriority(), 0);

    // The base operation: priority 0 and activation allowed, whatever is set.
    PlainOperation* plain = NewOperation<PlainOperation>();
    TE::AsyncOperation* plainScript = Wrap(plain);
    plainScript->set_priority(3);
    plainScript->set_allowSceneActivation(false);
    EXPECT_EQ(plainScript->get_priority(), 0);
    EXPECT_TRUE(plainScript->get_allowSceneActivation());
    EXPECT_EQ(plainScript->get_progress(), 0.25f);

    plainScript->InternalDestroy();
    script->InternalDestroy();
    plain->Release();
    operation->Release();
}

TEST(AsyncOperationBindings, AWrapperWithoutAnOperationRaisesGetRefOnEveryCall)
{
    rt::Frame frame;
    // Made by a script constructor: no engine operation behind it.
    TE::AsyncOperation* script = rt::NewObject<TE::AsyncOperation>();
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"isDone", [&] { script->get_isDone(); }},
        {"progress", [&] { script->get_progress(); }},
        {"priority", [&] { script->get_priority(); }},
        {"set_priority", [&] { script->set_priority(1); }},
        {"allowSceneActivation", [&] { script->get_allowSceneActivation(); }},
        {"set_allowSceneActivation", [&] { script->set_allowSceneActivation(true); }},
        {"InternalDestroy", [&] { script->InternalDestroy(); }},
    };
    for (const auto& [name, call] : calls)
        EXPECT_EQ(Raised(call), "NullReferenceException: GetRef") << name;
    // The negative value is logged before the handle check, as the setter clamps first.
    objects_test::LogCapture log;
    EXPECT_EQ(Raised([&] { script->set_priority(-1); }), "NullReferenceException: GetRef");
    EXPECT_EQ(log.CountExact("Priority can't be set to negative value"), 1u);
    // Its finaliser has nothing to give back and raises nothing.
    script->Finalize();
}

TEST(AsyncOperationBindings, TheWrapperGivesItsReferenceBackOnce)
{
    rt::Frame frame;
    StoringOperation* operation = NewOperation<StoringOperation>();
    TE::AsyncOperation* script = Wrap(operation);
    EXPECT_EQ(operation->GetRefCount(), 2);
    script->Finalize();
    EXPECT_EQ(operation->GetRefCount(), 1);
    // A second release finds no handle: the reference it gave back is not given back again.
    EXPECT_EQ(Raised([&] { script->InternalDestroy(); }), "NullReferenceException: GetRef");
    script->Finalize();
    EXPECT_EQ(operation->GetRefCount(), 1);
    operation->Release();
}

TEST(AsyncOperationBindings, TheStopGivesBackWhatUnfinalisedWrappersHoldOnce)
{
    // No finaliser runs before exit: the stop gives back the references of the wrappers still holding one,
    // and a wrapper finalised afterwards neither gives it back again nor raises.
    rt::Frame frame;
    StoringOperation* held = NewOperation<StoringOperation>();
    StoringOperation* finalised = NewOperation<StoringOperation>();
    TE::AsyncOperation* heldScript = Wrap(held);
    TE::AsyncOperation* finalisedScript = Wrap(finalised);
    finalisedScript->Finalize();
    EXPECT_EQ(ReleaseScriptHeldAsyncOperations(), 1);
    EXPECT_EQ(held->GetRefCount(), 1);
    EXPECT_EQ(finalised->GetRefCount(), 1);
    EXPECT_EQ(Raised([&] { heldScript->get_isDone(); }), "NullReferenceException: GetRef");
    heldScript->Finalize();
    EXPECT_EQ(held->GetRefCount(), 1);
    EXPECT_EQ(Raised([&] { heldScript->InternalDestroy(); }), "NullReferenceException: GetRef");
    EXPECT_EQ(ReleaseScriptHeldAsyncOperations(), 0);
    held->Release();
    finalised->Release();
}

TEST(AsyncOperationBindings, FinalisersOnTheCollectorsThreadGiveTheirReferencesBackSafely)
{
    // The wrappers' releases run on another thread while the main thread takes and gives back
    // references of its own: the operation's count is atomic, so none is lost and the last holder frees.
    rt::Frame frame;
    StoringOperation* operation = NewOperation<StoringOperation>();
    constexpr int kWrappers = 64;
    std::vector<uint32_t> handles;
    for (int i = 0; i < kWrappers; ++i)
        handles.push_back(rt::GCHandleNew(Wrap(operation)));
    std::thread collector(
        [&]
        {
            rt::Thread* attached = rt::ThreadAttach(rt::DomainGet());
            for (uint32_t h : handles)
                static_cast<TE::AsyncOperation*>(rt::GCHandleGetTarget(h))->Finalize();
            rt::ThreadDetach(attached);
        });
    for (int i = 0; i < 1000; ++i)
    {
        operation->AddRef();
        operation->Release();
    }
    collector.join();
    for (uint32_t h : handles)
        rt::GCHandleFree(h);
    EXPECT_EQ(operation->GetRefCount(), 1);
    operation->Release();
}

// Game objects made by a test, destroyed at its end.
class SceneBindingTest : public testing::Test
{
protected:
    TE::GameObject* Make(const char* name)
    {
        TE::GameObject* go = rt::NewObject<TE::GameObject>(rt::StringNew(name));
        m_Made.push_back(Native(go)->GetInstanceID());
        return go;
    }
    void TearDown() override
    {
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (::Object* object = ::Object::IDToPointer(*it))
                DestroyObject(object);
        m_Made.clear();
        scenetest::OperationWaiter::Reset();
    }
    std::vector<int32_t> m_Made;
};

TEST_F(SceneBindingTest, ACoroutineYieldingAnOperationResumesOnlyWhenItCompletes)
{
    using scenetest::OperationWaiter;
    rt::Frame frame;
    StoringOperation* operation = NewOperation<StoringOperation>();
    OperationWaiter::s_operation = Wrap(operation);
    TE::GameObject* go = Make("Waiter");
    ASSERT_NE(go->AddComponent<OperationWaiter>(), nullptr);
    EXPECT_EQ(OperationWaiter::s_waits, 1);
    EXPECT_TRUE(operation->HasCoroutineCallback());
    for (int i = 0; i < 5; ++i)
    {
        operation->SetProgress(0.1f * static_cast<float>(i));
        RunFrame();
    }
    EXPECT_EQ(OperationWaiter::s_resumes, 0);

    // The completion runs the waiting coroutine at once, with the operation done.
    operation->Complete();
    EXPECT_EQ(OperationWaiter::s_resumes, 1);
    EXPECT_TRUE(OperationWaiter::s_doneAtResume);
    EXPECT_EQ(OperationWaiter::s_progressAtResume, 1.0f);
    EXPECT_FALSE(operation->HasCoroutineCallback());
    RunFrame();
    RunFrame();
    EXPECT_EQ(OperationWaiter::s_resumes, 1);

    // The ended coroutine gave its reference back; the wrapper's goes with the wrapper.
    EXPECT_EQ(operation->GetRefCount(), 2);
    OperationWaiter::s_operation->InternalDestroy();
    EXPECT_EQ(operation->GetRefCount(), 1);
    operation->Release();
}

TEST_F(SceneBindingTest, ACoroutineStoppedWhileWaitingIsNotResumedByTheCompletion)
{
    using scenetest::OperationWaiter;
    rt::Frame frame;
    StoringOperation* operation = NewOperation<StoringOperation>();
    OperationWaiter::s_operation = Wrap(operation);
    TE::GameObject* go = Make("Stopped");
    OperationWaiter* waiter = go->AddComponent<OperationWaiter>();
    ASSERT_NE(waiter, nullptr);
    waiter->StopAllCoroutines();
    EXPECT_FALSE(operation->HasCoroutineCallback());
    operation->Complete();
    RunFrame();
    EXPECT_EQ(OperationWaiter::s_resumes, 0);
    OperationWaiter::s_operation->InternalDestroy();
    EXPECT_EQ(operation->GetRefCount(), 1);
    operation->Release();
}

TEST(SceneManagerBindings, ALoadOfASceneTheBuildLacksAnswersNullAfterItsMessage)
{
    rt::Frame frame;
    ASSERT_NE(GetSceneManagerPtr(), nullptr);
    const size_t scenesBefore = GetSceneManager().GetSceneCount();
    const std::string expected =
        "Scene 'Nowhere' (-1) couldn't be loaded because it has not been added to the build settings or the "
        "AssetBundle has not been loaded.\nTo add a scene to the build settings use the menu File->Build "
        "Settings...";
    for (LoadSceneMode mode : {LoadSceneMode::Single, LoadSceneMode::Additive})
    {
        objects_test::LogCapture log;
        EXPECT_EQ(SceneManager::LoadSceneAsync(rt::StringNew("Nowhere"), mode), nullptr);
        EXPECT_EQ(log.CountExact(expected), 1u);
        EXPECT_EQ(log.Entries().size(), 1u);
    }
    {
        // LoadScene ignores the answer; the message is the same.
        objects_test::LogCapture log;
        SceneManager::LoadScene(rt::StringNew("Nowhere"));
        EXPECT_EQ(log.CountExact(expected), 1u);
    }
    EXPECT_EQ(GetSceneManager().GetSceneCount(), scenesBefore);
}

TEST(SceneManagerBindings, TheActiveSceneAndItsNameComeFromTheSceneManager)
{
    rt::Frame frame;
    RuntimeSceneManager& manager = GetSceneManager();
    ASSERT_EQ(manager.GetSceneCount(), 0u); // the test program loads no scene elsewhere
    ::Scene* scene = manager.CreateEmptyActiveScene();
    scene->SetName("Harbour");
    const Scene active = SceneManager::GetActiveScene();
    EXPECT_EQ(active.m_Handle, scene->GetHandle());
    EXPECT_NE(active.m_Handle, 0);
    EXPECT_EQ(rt::StringToUtf8(active.get_name()), "Harbour");
    EXPECT_EQ(active.GetHashCode(), scene->GetHandle());
    // Equal only to a boxed scene with the same handle, not to a boxed number of that value.
    EXPECT_TRUE(active.Equals(rt::BoxValue<Scene>(active)));
    EXPECT_FALSE(active.Equals(rt::BoxValue<Scene>(Scene{active.m_Handle + 1})));
    EXPECT_FALSE(active.Equals(rt::BoxValue<int32_t>(active.m_Handle)));
    EXPECT_FALSE(active.Equals(nullptr));
    // A handle that names no loaded scene has no name.
    EXPECT_EQ(Scene{-12345}.get_name(), nullptr);
    manager.UnloadAllScenes();
}
// --- scene events --------------------------------------------------------------------------------------

std::vector<std::string> s_SceneEvents;
struct SceneEventLog
{
    static void Changed(Scene previous, Scene next)
    {
        s_SceneEvents.push_back("changed " + std::to_string(previous.m_Handle) + " " + std::to_string(next.m_Handle));
    }
    static void Unloaded(Scene scene) { s_SceneEvents.push_back("unloaded " + std::to_string(scene.m_Handle)); }
};

TEST(SceneManagerBindings, ActiveSceneChangesAndUnloadsReachTheScriptEvents)
{
    rt::Frame frame;
    s_SceneEvents.clear();
    using Changed = TE::EngineActionOf<Scene, Scene>;
    using Unloaded = TE::EngineActionOf<Scene>;
    Changed* onChanged = rt::NewDelegate<Changed, &SceneEventLog::Changed>();
    Unloaded* onUnloaded = rt::NewDelegate<Unloaded, &SceneEventLog::Unloaded>();
    SceneManager::add_activeSceneChanged(onChanged);
    SceneManager::add_sceneUnloaded(onUnloaded);

    RuntimeSceneManager& manager = GetSceneManager();
    ::Scene* first = manager.CreateEmptyActiveScene();
    const int32_t handle = first->GetHandle();
    manager.UnloadAllScenes();
    SceneManager::remove_activeSceneChanged(onChanged);
    SceneManager::remove_sceneUnloaded(onUnloaded);
    EXPECT_EQ(SceneManager::activeSceneChanged, nullptr);
    const size_t logged = s_SceneEvents.size();
    manager.CreateEmptyActiveScene(); // no handlers left
    manager.UnloadAllScenes();
    EXPECT_EQ(s_SceneEvents.size(), logged);

    ASSERT_GE(s_SceneEvents.size(), 2u);
    EXPECT_EQ(s_SceneEvents[0], "changed 0 " + std::to_string(handle));
    EXPECT_NE(std::find(s_SceneEvents.begin(), s_SceneEvents.end(), "unloaded " + std::to_string(handle)),
              s_SceneEvents.end());
}
} // namespace scene_binding_tests
