/*
 * Carries three scene events from the runtime scene manager to script code through one static
 * listener. Installing only queues the registration for the runtime's start; the registration then
 * hands over the listener's address. From there each event fetches its script method from the
 * common class table, adds its integers as arguments and invokes it.
 */
#include "engine/player/bindings/SceneEventBindings.h"

#include <mutex>

#include "engine/interfaces/RuntimeSceneManager.h"
#include "engine/scripting/ScriptingInvocation.h"
#include "engine/scripting/ScriptingManager.h"
#include "platform/runtime/Runtime.h"

namespace
{
class ScriptSceneNotifications final : public SceneScriptNotifications
{
public:
    void SceneLoaded(int32_t handle, int32_t loadMode) override
    {
        ScriptingMethodPair method = GetCommonScriptingClasses().sceneManagerInternal_SceneLoaded;
        // Looked up at each event, not kept: the listener may be installed before the class table
        // is filled, and an event without a method is dropped.
        if (!method)
            return;
        ScriptingInvocation invocation(method);
        invocation.AddInt(handle); // a Scene is its one 32-bit handle
        invocation.AddEnum(loadMode);
        invocation.InvokeIgnoringException();
    }
    void SceneUnloaded(int32_t handle) override
    {
        ScriptingMethodPair method = GetCommonScriptingClasses().sceneManagerInternal_SceneUnloaded;
        if (!method)
            return;
        ScriptingInvocation invocation(method);
        invocation.AddInt(handle);
        invocation.InvokeIgnoringException();
    }
    void ActiveSceneChanged(int32_t previousHandle, int32_t newHandle) override
    {
        ScriptingMethodPair method = GetCommonScriptingClasses().sceneManagerInternal_ActiveSceneChanged;
        if (!method)
            return;
        ScriptingInvocation invocation(method);
        // Arguments go by position: the previous scene first, then the new one.
        invocation.AddInt(previousHandle);
        invocation.AddInt(newHandle);
        invocation.InvokeIgnoringException();
    }
};

// Handed out by address, so it needs static storage.
ScriptSceneNotifications s_Notifications;
} // namespace

void RegisterSceneEventBindings()
{
    SetSceneScriptNotifications(&s_Notifications);
}

void InstallSceneEventBindings()
{
    // Repeated or concurrent calls still add the registration once.
    static std::once_flag once;
    std::call_once(once, [] { rt::RuntimeAddStartupRegistration(&RegisterSceneEventBindings); });
}
