// Native bodies of the asynchronous operations and of scene management. An operation's script object
// is a handle class: its first field is the engine operation, and every call on a wrapper without one
// raises NullReferenceException "GetRef". Scene loads go through the runtime scene manager, which
// resolves the name or build index against the build settings and queues the load on the preload
// thread; the returned operation completes when the scene has been integrated on the main thread.
#include "engine/player/bindings/SceneBindings.h"

#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/utilities/Logging.h"
#include "engine/player/preload/LoadOperation.h"
#include "engine/player/AsyncOperation.h"
#include "engine/interfaces/RuntimeSceneManager.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/api/core/SceneManagement.h"
#include "engine/scripting/BindingSupport.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
namespace TE = TorvoEngine;
namespace icall = TorvoEngine::icall;
using icall::Id;

// Wrappers that still hold their operation's reference: the finaliser gives it back, or
// ReleaseScriptHeldAsyncOperations at the stop, since no finaliser runs before exit. The finaliser runs on
// the collector's thread while the main thread makes wrappers: the set is read and written under the lock.
struct ScriptHeldWrappers
{
    std::mutex lock;
    std::unordered_set<TE::AsyncOperation*> holding;
};

ScriptHeldWrappers& GetScriptHeldWrappers()
{
    static ScriptHeldWrappers s_wrappers;
    return s_wrappers;
}

// Handle receiver: the engine operation, or NullReferenceException "GetRef".
::AsyncOperation* Operation(TE::AsyncOperation* self)
{
    if (self == nullptr || self->m_NativePtr == nullptr) [[unlikely]]
        Scripting::RaiseNullException("GetRef");
    return static_cast<::AsyncOperation*>(self->m_NativePtr);
}

void InternalDestroy(TE::AsyncOperation* self)
{
    ::AsyncOperation* operation = nullptr;
    {
        ScriptHeldWrappers& wrappers = GetScriptHeldWrappers();
        std::lock_guard<std::mutex> lock(wrappers.lock);
        if (self != nullptr)
        {
            operation = static_cast<::AsyncOperation*>(self->m_NativePtr);
            // The wrapper's one reference goes back once: a second call finds no handle and raises instead
            // of releasing a reference it no longer holds.
            self->m_NativePtr = nullptr;
            wrappers.holding.erase(self);
        }
    }
    if (operation == nullptr) [[unlikely]]
        Scripting::RaiseNullException("GetRef");
    operation->Release();
}

bool GetIsDone(TE::AsyncOperation* self)
{
    return Operation(self)->IsDone();
}

float GetProgress(TE::AsyncOperation* self)
{
    return Operation(self)->GetProgress();
}

int32_t GetPriority(TE::AsyncOperation* self)
{
    return Operation(self)->GetPriority();
}

void SetPriority(TE::AsyncOperation* self, int32_t priority)
{
    if (priority < 0)
    {
        TORVO_ERROR("Priority can't be set to negative value");
        priority = 0;
    }
    Operation(self)->SetPriority(priority);
}

bool GetAllowSceneActivation(TE::AsyncOperation* self)
{
    return Operation(self)->GetAllowSceneActivation();
}

void SetAllowSceneActivation(TE::AsyncOperation* self, bool allow)
{
    Operation(self)->SetAllowSceneActivation(allow);
}

rt::String* GetSceneName(int32_t handle)
{
    RuntimeSceneManager* scenes = GetSceneManagerPtr();
    ::Scene* scene = scenes != nullptr ? scenes->GetSceneByHandle(handle) : nullptr;
    if (scene == nullptr)
        return nullptr;
    return bindings::ToScript(scene->GetName());
}

void GetActiveScene(TE::SceneManagement::Scene* out)
{
    RuntimeSceneManager* scenes = GetSceneManagerPtr();
    ::Scene* active = scenes != nullptr ? scenes->GetActiveScene() : nullptr;
    out->m_Handle = active != nullptr ? active->GetHandle() : 0;
}

TE::AsyncOperation* LoadSceneAsyncNameIndexInternal(rt::String* sceneName, int32_t buildIndex, bool additive,
                                                    bool mustCompleteNextFrame)
{
    RuntimeSceneManager* scenes = GetSceneManagerPtr();
    if (scenes == nullptr)
    {
        TORVO_ERROR("Scenes cannot be loaded: the scene manager does not exist");
        return nullptr;
    }
    const std::string name = sceneName != nullptr ? bindings::ToEngine(sceneName) : std::string();
    SceneLoadTarget target;
    if (!scenes->ResolveSceneLoadTarget(name, buildIndex, target))
        return nullptr;
    ::Scene* scene = nullptr;
    LoadSceneOperation* operation = scenes->CreateSceneLoad(
        target.scenePath, target.levelFileName, target.sharedAssetsPath, nullptr, target.buildIndex,
        additive ? kSceneLoadModeAdditive : kSceneLoadModeSingle, mustCompleteNextFrame, &scene);
    if (operation == nullptr)
        return nullptr;
    if (buildIndex == -1 && scene != nullptr)
        scene->SetName(name);
    return NewScriptAsyncOperation(operation);
}

void RegisterAll()
{
    RegisterSceneBindings();
}
} // namespace

TE::AsyncOperation* NewScriptAsyncOperation(::AsyncOperation* operation)
{
    if (operation == nullptr)
        return nullptr;
    TE::AsyncOperation* wrapper = rt::NewObject<TE::AsyncOperation>();
    ScriptHeldWrappers& wrappers = GetScriptHeldWrappers();
    std::lock_guard<std::mutex> lock(wrappers.lock);
    wrapper->m_NativePtr = operation;
    wrappers.holding.insert(wrapper);
    return wrapper;
}

int32_t ReleaseScriptHeldAsyncOperations()
{
    std::vector<::AsyncOperation*> operations;
    {
        ScriptHeldWrappers& wrappers = GetScriptHeldWrappers();
        std::lock_guard<std::mutex> lock(wrappers.lock);
        operations.reserve(wrappers.holding.size());
        for (TE::AsyncOperation* wrapper : wrappers.holding)
        {
            operations.push_back(static_cast<::AsyncOperation*>(wrapper->m_NativePtr));
            // Its finaliser, later, finds no handle and gives nothing back.
            wrapper->m_NativePtr = nullptr;
        }
        wrappers.holding.clear();
    }
    // Outside the lock: a last release destroys the operation, which may reach the scene manager.
    for (::AsyncOperation* operation : operations)
        operation->Release();
    return static_cast<int32_t>(operations.size());
}

void RegisterSceneBindings()
{
    icall::Register<Id::AsyncOperation_InternalDestroy>(&InternalDestroy);
    icall::Register<Id::AsyncOperation_get_isDone>(&GetIsDone);
    icall::Register<Id::AsyncOperation_get_progress>(&GetProgress);
    icall::Register<Id::AsyncOperation_get_priority>(&GetPriority);
    icall::Register<Id::AsyncOperation_set_priority>(&SetPriority);
    icall::Register<Id::AsyncOperation_get_allowSceneActivation>(&GetAllowSceneActivation);
    icall::Register<Id::AsyncOperation_set_allowSceneActivation>(&SetAllowSceneActivation);
    icall::Register<Id::Scene_GetNameInternal>(&GetSceneName);
    icall::Register<Id::SceneManager_INTERNAL_CALL_GetActiveScene>(&GetActiveScene);
    icall::Register<Id::SceneManager_LoadSceneAsyncNameIndexInternal>(&LoadSceneAsyncNameIndexInternal);
}

void InstallSceneBindings()
{
    static bool s_Installed = false;
    if (s_Installed)
        return;
    s_Installed = true;
    AddInternalCallRegistrationList(&RegisterAll);
}
