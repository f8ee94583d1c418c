#pragma once
// Native bodies of TorvoEngine.AsyncOperation and of the scene management classes
// (TorvoEngine.SceneManagement.Scene and SceneManager), registered against the one internal-call list.
//
// Start-up: InstallSceneBindings() before the runtime starts (the engine's start-up does it); it adds
// RegisterSceneBindings to the runtime's internal-call registration lists.
#include <cstdint>

class AsyncOperation;
namespace TorvoEngine
{
struct AsyncOperation;
}

// Registers every body now.
void RegisterSceneBindings();
// Adds RegisterSceneBindings to the registration lists of the runtime start (once).
void InstallSceneBindings();

// A new script-side operation that takes over the caller's reference to `operation` (the finaliser
// gives it back); null for null.
TorvoEngine::AsyncOperation* NewScriptAsyncOperation(AsyncOperation* operation);
// Gives back the references of every script-side operation whose finaliser has not run yet (none runs
// before exit) and leaves those wrappers without an operation; answers how many it gave back. The player's
// stop calls it once the preload thread has stopped.
int32_t ReleaseScriptHeldAsyncOperations();
