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
