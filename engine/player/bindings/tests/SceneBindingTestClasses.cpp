/*
 * Awake starts a coroutine that waits on a shared static operation, and static counters record
 * each side of the yield until Reset clears them.
 */
#include "engine/player/bindings/tests/SceneBindingTestClasses.h"

#include "platform/runtime/ClassBuilder.h"

namespace scenetest
{
void OperationWaiter::Awake()
{
    rt::Frame frame;
    StartCoroutine_Auto(Wait().Get());
}

rt::Iterator OperationWaiter::Wait()
{
    ++s_waits;
    co_yield s_operation;
    // Reached only after the operation completes; a coroutine stopped while waiting leaves this at
    // 0.
    ++s_resumes;
    s_doneAtResume = s_operation->get_isDone();
    s_progressAtResume = s_operation->get_progress();
}

void OperationWaiter::Reset()
{
    // Drops only the pointer; InternalDestroy or the finaliser gives back the engine reference.
    s_operation = nullptr;
    s_waits = 0;
    s_resumes = 0;
    s_doneAtResume = false;
    // -1 means nothing recorded, since 0 is a real progress.
    s_progressAtResume = -1.0f;
}

void RegisterSceneBindingTestClasses()
{
    using namespace rt;
    Image* game = ImageGetOrCreate("Assembly-CSharp.dll");
    // The operation is a static field, so the collector keeps it while a test waits on it.
    ClassBuilder<OperationWaiter, TorvoEngine::MonoBehaviour>(game, "Game", "OperationWaiter")
        .TORVO_RT_STATIC_FIELD(OperationWaiter, s_operation)
        .TORVO_RT_METHOD(OperationWaiter, Awake)
        .TORVO_RT_METHOD(OperationWaiter, Wait);
}
} // namespace scenetest
