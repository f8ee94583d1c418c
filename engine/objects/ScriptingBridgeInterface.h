#pragma once
// What the object model asks of the scripting bridge: GC handles, script wrappers, script classes,
// script calls, script components (MonoBehaviour hooks) and the stack-trace provider. The scripting
// bridge installs its implementation with SetScriptingBridge; until then every call answers the
// "no script runtime" result of the base class (null, 0, false, nothing done).
#include <cstdint>
#include <string>

#include "engine/core/utilities/Logging.h"

class Object;
struct MessageData;
typedef struct ScriptingObject* ScriptingObjectPtr;
typedef struct ScriptingClass* ScriptingClassPtr;
typedef struct ScriptingMethod* ScriptingMethodPtr;
typedef uintptr_t ScriptingGCHandle;
struct ScriptReachabilityWalk;
// Receives the instance ID of each engine object whose script object a reachability walk reached.
typedef void (*ScriptReachableIdFn)(int32_t instanceID, void* userData);

class ScriptingBridge
{
public:
    virtual ~ScriptingBridge() = default;

    // Script objects, classes and handles.
    virtual ScriptingGCHandle GCHandleNew(ScriptingObjectPtr /*object*/) { return 0; }
    virtual void GCHandleFree(ScriptingGCHandle /*handle*/) {}
    virtual ScriptingObjectPtr GCHandleGetTarget(ScriptingGCHandle /*handle*/) { return nullptr; }
    // A script object whose native pointer is null counts as destroyed on the script side.
    virtual void SetWrapperNativePointer(ScriptingObjectPtr /*object*/, Object* /*native*/) {}
    virtual ScriptingObjectPtr GetOrCreateScriptingObject(Object* /*object*/) { return nullptr; }
    virtual int32_t GetInstanceIdFromScriptingObject(ScriptingObjectPtr /*object*/) { return 0; }
    virtual ScriptingClassPtr ObjectGetClass(ScriptingObjectPtr /*object*/) { return nullptr; }
    virtual int32_t ClassGetInstanceSize(ScriptingClassPtr /*klass*/) { return 0; }
    virtual bool ClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base) { return klass == base; }
    virtual const char* GetClassName(ScriptingClassPtr /*klass*/) { return ""; }
    virtual const char* GetClassNamespace(ScriptingClassPtr /*klass*/) { return ""; }

    // Script components (class 114). The default message handler and its can-handle query are
    // registered with the message registry by the scripting bridge itself.
    virtual ScriptingClassPtr GetBehaviourScriptClass(Object* /*behaviour*/) { return nullptr; }
    virtual std::string GetBehaviourScriptClassName(Object* /*behaviour*/) { return std::string(); }
    // The execution order stored in the behaviour's script; 0 when the script is missing.
    virtual int32_t GetScriptExecutionOrder(Object* /*behaviour*/) { return 0; }
    virtual void ShutdownScriptInstance(Object* /*behaviour*/) {}
    virtual bool IsBehaviourDestroyInProgress(Object* /*behaviour*/) { return false; }
    // The instance ID of the behaviour's script asset (0 without one).
    virtual int32_t GetBehaviourScriptInstanceID(Object* /*behaviour*/) { return 0; }
    // Gives a cloned behaviour its source's script: by the script asset when it resolves, else by the
    // script class. False when the bridge cannot (the caller then assigns by class).
    virtual bool CopyBehaviourScript(Object* /*clone*/, Object& /*source*/) { return false; }

    // The script runtime's reachability walk over script objects of the engine's object class. Begin
    // answers null when there is no runtime (nothing is then reported); reached objects are reported
    // by instance ID, in batches of at most `capacity`, until End.
    virtual ScriptReachabilityWalk* BeginReachabilityWalk(int32_t /*capacity*/,
                                                          ScriptReachableIdFn /*report*/, void* /*userData*/)
    {
        return nullptr;
    }
    virtual void WalkReachableFromStatics(ScriptReachabilityWalk* /*walk*/) {}
    // Everything reachable from the behaviour's script instance.
    virtual void WalkReachableFromBehaviour(ScriptReachabilityWalk* /*walk*/, Object* /*behaviour*/) {}
    virtual void EndReachabilityWalk(ScriptReachabilityWalk* /*walk*/) {}

    // Lets script-side layout drivers reapply what they control on a rect transform.
    virtual void SendReapplyDrivenProperties(Object* /*rectTransform*/) {}

    // Logging: whether the script runtime is up, and its two stack-trace steps. Each answers false
    // when the script call failed.
    virtual bool IsScriptRuntimeUp() { return false; }
    virtual bool ExtractStackTrace(std::string& /*stackTrace*/) { return false; }
    virtual bool PostprocessStacktrace(const std::string& /*stackTrace*/, std::string& /*result*/)
    {
        return false;
    }
};

// The installed bridge, or the built-in one that answers "no script runtime". Never null.
ScriptingBridge& GetScriptingBridge();
// Installs a bridge (null restores the built-in one). The caller keeps ownership.
void SetScriptingBridge(ScriptingBridge* bridge);

// The stack-trace provider that the script manager installs with SetStackTraceProvider when it wakes
// up; it runs the bridge's two stack-trace steps.
void ScriptStackTraceProvider(const char* message, std::string& postprocessedStackTrace,
                              std::string& stackTrace, int32_t errorNumber, std::string& file, int32_t* line,
                              uint32_t mode, int32_t instanceID);
