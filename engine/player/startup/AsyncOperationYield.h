#pragma once
// Installs the player's AsyncOperation and download (WWW) as what coroutines wait on when they yield one.
// They need both engine/player and engine/scripting, so they live with the start-up;
// InstallScriptRuntimeHooks calls them and UninstallScriptRuntimeHooks removes both.
#include "engine/interfaces/WWW.h"
#include "engine/player/AsyncOperation.h"
#include "engine/scripting/YieldedOperation.h"

inline void InstallAsyncOperationYield()
{
    static const YieldedOperationFunctions s_functions = {
        [](void* op) { return static_cast<AsyncOperation*>(op)->IsDone(); },
        [](void* op) { return static_cast<AsyncOperation*>(op)->HasCoroutineCallback(); },
        [](void* op, YieldedOperationFunctions::Continuation function, Object* behaviour, void* userData,
           YieldedOperationFunctions::Cleanup cleanup)
        { static_cast<AsyncOperation*>(op)->SetCoroutineCallback(function, behaviour, userData, cleanup); },
        [](void* op) { static_cast<AsyncOperation*>(op)->CleanupCoroutine(); },
        [](void* op) { static_cast<AsyncOperation*>(op)->AddRef(); },
        [](void* op) { static_cast<AsyncOperation*>(op)->Release(); },
    };
    SetYieldedOperationFunctions(&s_functions);
}

inline void InstallDownloadYield()
{
    SetYieldedDownloadFunctions(&GetDownloadYieldFunctions());
}
