// Registration of the core bodies and the delivery of log entries to the scripts' log callback.
// The engine calls log callbacks on whatever thread logged. Script code runs on the main thread
// only: entries logged there go to the scripts at once, entries of other threads wait in a queue
// that the main thread drains once per frame.
#include "engine/player/bindings/CoreBindings.h"

#include <deque>
#include <mutex>
#include <string>

#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/ScriptingInvocation.h"
#include "engine/scripting/ScriptingManager.h"
#include "engine/scripting/BindingSupport.h"
#include "engine/player/bindings/LogDelivery.h"

namespace
{
struct PendingLog
{
    std::string message;
    std::string stackTrace;
    LogType type;
    bool onMainThread;
};

// A bound on the waiting entries, so that a thread logging without a draining main thread cannot
// exhaust memory; later entries are dropped until the next drain.
constexpr size_t kMaxPendingLogs = 4096;

std::mutex s_PendingMutex;
std::deque<PendingLog> s_Pending;
// Set while the main thread runs CallLogCallback: entries that call makes (its own logging or a
// logged exception) are not handed back to it.
bool s_Delivering = false;
std::atomic<bool> s_Registered{false};

bool CanCallScripts()
{
    return IsScriptingRuntimeStarted() && GetMonoManagerPtr() != nullptr;
}

void Deliver(const std::string& message, const std::string& stackTrace, LogType type, bool onMainThread)
{
    if (s_Delivering || !CanCallScripts())
        return;
    const ScriptingMethodPair method = GetCommonScriptingClasses().applicationCallLogCallback;
    if (!method.IsValid())
        return;
    s_Delivering = true;
    ScriptingInvocation invocation(method);
    invocation.AddString(message.c_str());
    invocation.AddString(stackTrace.c_str());
    invocation.AddInt(static_cast<int32_t>(type));
    invocation.AddBoolean(onMainThread);
    invocation.Invoke(nullptr);
    s_Delivering = false;
}

void ScriptLogCallback(const std::string& message, const std::string& stackTrace, LogType type,
                       bool onMainThread)
{
    if (CurrentThread::IsMainThread())
    {
        Deliver(message, stackTrace, type, onMainThread);
        return;
    }
    std::lock_guard<std::mutex> lock(s_PendingMutex);
    if (s_Pending.size() < kMaxPendingLogs)
        s_Pending.push_back(PendingLog{message, stackTrace, type, onMainThread});
}

void RegisterAllCoreBindings()
{
    RegisterCoreBindings();
}
} // namespace

void SetScriptLogCallbackRegistered(bool registered)
{
    LogCallbackArray& callbacks = GetGlobalCallbacks().logMessage;
    if (registered)
    {
        if (!callbacks.IsRegistered(&ScriptLogCallback))
            callbacks.Register(&ScriptLogCallback);
    }
    else
    {
        callbacks.Unregister(&ScriptLogCallback);
    }
    s_Registered.store(callbacks.IsRegistered(&ScriptLogCallback), std::memory_order_release);
}

bool IsScriptLogCallbackRegistered()
{
    return s_Registered.load(std::memory_order_acquire);
}

int32_t DrainScriptLogQueue()
{
    if (!CurrentThread::IsMainThread())
        return 0;
    // Called every frame: with nothing queued it allocates nothing (a deque allocates when made).
    {
        std::lock_guard<std::mutex> lock(s_PendingMutex);
        if (s_Pending.empty())
            return 0;
    }
    std::deque<PendingLog> batch;
    {
        std::lock_guard<std::mutex> lock(s_PendingMutex);
        batch.swap(s_Pending);
    }
    int32_t delivered = 0;
    for (const PendingLog& entry : batch)
    {
        Deliver(entry.message, entry.stackTrace, entry.type, entry.onMainThread);
        ++delivered;
    }
    return delivered;
}

int32_t GetPendingScriptLogCount()
{
    std::lock_guard<std::mutex> lock(s_PendingMutex);
    return static_cast<int32_t>(s_Pending.size());
}

void RegisterCoreBindings()
{
    RegisterApplicationBindings();
    RegisterObjectBindings();
    RegisterTransformBindings();
    RegisterBehaviourBindings();
    RegisterAnimationCurveBindings();
    RegisterInputTimeBindings();
    RegisterMathBindings();
    RegisterScreenBindings();
    RegisterAssetBindings();
    RegisterResourceBindings();
    RegisterRectTransformBindings();
    RegisterAssetBundleBindings();
    RegisterAnimatorBindings();
    RegisterMeshBindings();
    RegisterCameraBindings();
    RegisterLightBindings();
    RegisterRendererBindings();
    RegisterLineRendererBindings();
    RegisterTextureBindings();
    RegisterDrawingBindings();
    RegisterParticleBindings();
    RegisterNetworkBindings();
    RegisterGUIBindings();
}

void InstallCoreBindings()
{
    static bool s_Installed = false;
    if (s_Installed)
        return;
    s_Installed = true;
    AddInternalCallRegistrationList(&RegisterAllCoreBindings);
}
