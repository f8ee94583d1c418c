#pragma once
// Native bodies of the core script-side engine classes: Application, DebugLogHandler and Debug,
// Object, Component, GameObject, Transform, Behaviour and MonoBehaviour. Every body is registered
// against the one internal-call list (engine/scripting/api/core/InternalCalls.def).
//
// Start-up: InstallCoreBindings() before StartScriptingRuntime (it adds RegisterCoreBindings to the
// runtime's internal-call registration lists). Every frame, on the main thread, the player loop
// calls DrainScriptLogQueue(), which hands log entries made on other threads to the scripts.
#include <cstdint>
#include <optional>

// Registers every body of the core classes now.
void RegisterCoreBindings();
// Adds RegisterCoreBindings to the registration lists of the runtime start (once).
void InstallCoreBindings();

// Log entries made off the main thread while a script log callback is defined wait here; the drain
// delivers them, oldest first, to the scripts' CallLogCallback. Main thread only; answers how many
// entries it delivered.
int32_t DrainScriptLogQueue();
// Entries waiting now (any thread).
int32_t GetPendingScriptLogCount();
// Whether the script log callback is in the engine's log callback array.
bool IsScriptLogCallbackRegistered();

// The target frame rate the scripts set (Application.targetFrameRate); -1 until set.
int32_t GetScriptTargetFrameRate();

// Application.internetReachability from the reachability flags of the zero IPv4 address (nothing when they
// could not be read): 0 not reachable, 1 reachable through the carrier data network, 2 through the local
// network. A connection that must first be set up counts as not reachable unless it is the carrier's.
int32_t InternetReachabilityFromFlags(std::optional<uint32_t> flags);
