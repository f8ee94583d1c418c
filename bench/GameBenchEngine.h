// The engine as the player starts it, for the game's benchmarks: the object model with the behaviour
// and script classes (plus the classes a benchmark names), the script runtime with the engine's bodies
// and the game's scripts, the managers, the tags the game's scenes use and, when asked, the physics
// module with its manager and scene. One start per process.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "engine/core/utilities/CallbackArray.h"
#include "engine/objects/BatchDelete.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/TagManager.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics/PhysicsClasses.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/scripting/LazyScriptCache.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingManager.h"
#include "game/GameScripts.h"
#include "platform/runtime/Runtime.h"

// The renderer, mesh and material classes a drawn game scene needs (engine/meshes, engine/shaders).
void RegisterMeshesClassCallbacks();
void RegisterMeshClassCallbacks();
void RegisterShadersClassCallbacks();

namespace gamebench
{
// For `EngineStart::registerClasses`: the classes a scene of rendered game objects needs.
inline void RegisterRenderClasses()
{
    RegisterMeshesClassCallbacks();
    RegisterMeshClassCallbacks();
    RegisterShadersClassCallbacks();
}

struct EngineStart
{
    // Class callbacks beyond the object model, transforms, behaviours, managers and script classes.
    void (*registerClasses)() = nullptr;
    // Runs once the script runtime is up (before the managers), e.g. to register native bodies.
    void (*afterRuntime)() = nullptr;
    // The physics module, its manager and scene (the physics classes are registered then too).
    bool physics = false;
    // The time manager to install; one is made when null.
    TimeManager* time = nullptr;
    std::vector<std::pair<int32_t, const char*>> tags;
};

namespace detail
{
inline void (*s_registerClasses)() = nullptr;
inline bool s_physics = false;

inline void RegisterClasses()
{
    RegisterObjectModelClassCallbacks();
    RegisterTransformClassCallbacks();
    RegisterBehaviourClassCallbacks();
    RegisterGameManagerClassCallbacks();
    RegisterDelayedCallManagerClassCallbacks();
    RegisterTagManagerClassCallbacks();
    RegisterMonoBehaviourClassCallbacks();
    RegisterMonoScriptClassCallbacks();
    RegisterMonoManagerClassCallbacks();
    RegisterTimeManagerClassCallbacks();
    if (s_physics)
        RegisterPhysicsClassCallbacks();
    if (s_registerClasses != nullptr)
        s_registerClasses();
}

inline bool Start(const EngineStart& start)
{
    s_registerClasses = start.registerClasses;
    s_physics = start.physics;
    RegisterLazyScriptCache();
    RegisterScriptRuntimeModule("Assembly-CSharp", &game::InstallGameScripts);
    PreInitializeEngine();
    EngineCoreStart core;
    core.registerClasses = &RegisterClasses;
    core.startBatchDelete = &InitializeBatchDelete;
    StartEngineCore(core);
    BuildEngineClassTables();
    SetScriptingRuntimeUsesFinalizerThread(false);
    if (!StartEngineScriptRuntime("Data/Managed"))
        return false;
    if (start.afterRuntime != nullptr)
        start.afterRuntime();
    MonoManager* mono = CreateObjectOfClass<MonoManager>();
    SetManagerPtrInContext(kMonoManager, mono);
    mono->FillCoreScriptingClasses();
    mono->RebuildClassIDMap();
    GetCommonScriptingClasses();
    SetManagerPtrInContext(kDelayedCallManager, CreateObjectOfClass<DelayedCallManager>());
    TagManager* tags = CreateObjectOfClass<TagManager>();
    SetManagerPtrInContext(kTagManager, tags);
    for (const auto& [id, name] : start.tags)
        tags->RegisterTag(id, name);
    PhysicsManager* physics = nullptr;
    if (start.physics)
    {
        RegisterPhysicsModule();
        if (GetPhysicsModule() == nullptr)
            GetEngineInitCallbacks().initialize.Invoke();
        physics = CreateObjectOfClass<PhysicsManager>();
    }
    SetManagerPtrInContext(kTimeManager, start.time != nullptr ? start.time : CreateObjectOfClass<TimeManager>());
    if (physics != nullptr)
    {
        SetManagerPtrInContext(kPhysicsManager, physics);
        GetGlobalCallbacks().sceneUnloaded.Invoke(nullptr);
        GetPxScene()->setSimulationEventCallback(physics);
    }
    return true;
}
} // namespace detail

// The object a benchmark's scene keeps alive through a strong handle.
template <class T> T* Held(uint32_t handle)
{
    return static_cast<T*>(rt::GCHandleGetTarget(handle));
}

// Starts the engine on the first call; later calls do nothing. A failed start ends the process.
inline void StartEngine(const EngineStart& start)
{
    static const bool s_started = detail::Start(start);
    if (!s_started)
        std::abort();
}
} // namespace gamebench
