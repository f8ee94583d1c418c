#pragma once
// Game code of the scene binding tests ("Game" classes in "Assembly-CSharp.dll").
#include "engine/scripting/api/core/SceneManagement.h"
#include "platform/runtime/Coroutine.h"

namespace scenetest
{
// Starts a coroutine in Awake that yields `s_operation` and, once resumed, records what the
// operation says then.
struct OperationWaiter : TorvoEngine::MonoBehaviour
{
    static inline TorvoEngine::AsyncOperation* s_operation = nullptr;
    static inline int32_t s_waits = 0;
    static inline int32_t s_resumes = 0;
    static inline bool s_doneAtResume = false;
    static inline float s_progressAtResume = -1.0f;

    void Awake();
    rt::Iterator Wait();
    static void Reset();
};

void RegisterSceneBindingTestClasses();
} // namespace scenetest
