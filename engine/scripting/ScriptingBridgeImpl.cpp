/*
 * Lets engine objects reach the script runtime through one static bridge object. Many calls
 * forward to the Scripting layer, some with a fallback for null; the behaviour queries first cast
 * to MonoBehaviour and give a neutral answer for other objects. Wrappers are created on demand
 * from a table of class IDs that must be filled beforehand. The reachability walk is a sequence:
 * begin it, add statics and behaviours as roots, then end it, with found instance IDs reported
 * through the caller's callback.
 */
#include "engine/scripting/ScriptingBridgeImpl.h"

#include <unordered_map>

#include "engine/objects/ClassRegistry.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/Object.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingConversions.h"
#include "engine/scripting/ScriptingInvocation.h"
#include "engine/scripting/ScriptingManager.h"

namespace
{
constexpr int32_t kMonoBehaviourClassID = 114;

ScriptingBridgeImpl s_Bridge;
// Holds no null classes, because registering null erases the entry; a missing key therefore means
// that this exact class ID has no wrapper of its own.
std::unordered_map<int32_t, ScriptingClassPtr> s_WrapperClasses;
} // namespace

ScriptingGCHandle ScriptingBridgeImpl::GCHandleNew(ScriptingObjectPtr object)
{
    // A null object gets handle 0 without a call into the runtime.
    return object != nullptr ? Scripting::GCHandleNew(object) : 0;
}

void ScriptingBridgeImpl::GCHandleFree(ScriptingGCHandle handle)
{
    Scripting::GCHandleFree(static_cast<uint32_t>(handle));
}

ScriptingObjectPtr ScriptingBridgeImpl::GCHandleGetTarget(ScriptingGCHandle handle)
{
    return Scripting::GCHandleGetTarget(static_cast<uint32_t>(handle));
}

void ScriptingBridgeImpl::SetWrapperNativePointer(ScriptingObjectPtr object, Object* native)
{
    Scripting::SetCachedPtrOnScriptingWrapper(object, native);
}

ScriptingObjectPtr ScriptingBridgeImpl::GetOrCreateScriptingObject(Object* object)
{
    if (object == nullptr)
        return nullptr;
    // An object that already has a script object keeps it, so repeated calls give the same wrapper
    // instead of a second one for the same native object.
    if (ScriptingObjectPtr cached = object->GetCachedScriptObject())
        return cached;
    const int32_t classID = object->GetClassID();
    // Must come before the walk below, which could otherwise climb to a base class and give a
    // script component that base's wrapper. Without a cached object, a script component yields
    // null.
    if (classID == kMonoBehaviourClassID)
        return nullptr;
    // The nearest registered wrapper class along the engine class chain.
    for (const ClassInfo* info = Object::FindClassInfo(classID); info != nullptr; info = info->base)
    {
        // If a class has no entry but its direct base has one, the second round finds the base's
        // class and the object is wrapped as that. Registering a class of its own later affects
        // only objects not yet wrapped.
        if (ScriptingClassPtr klass = GetWrapperClassForClassID(info->classID))
        {
            ScriptingObjectPtr wrapper = Scripting::ObjectNew(klass);
            if (wrapper == nullptr)
                return nullptr;
            return Scripting::ConnectScriptingWrapper(wrapper, object);
        }
    }
    return nullptr;
}

int32_t ScriptingBridgeImpl::GetInstanceIdFromScriptingObject(ScriptingObjectPtr object)
{
    return Scripting::GetInstanceIdFromScriptingObject(object);
}

ScriptingClassPtr ScriptingBridgeImpl::ObjectGetClass(ScriptingObjectPtr object)
{
    return Scripting::ObjectGetClass(object);
}

int32_t ScriptingBridgeImpl::ClassGetInstanceSize(ScriptingClassPtr klass)
{
    return klass != nullptr ? Scripting::ClassGetInstanceSize(klass) : 0;
}

bool ScriptingBridgeImpl::ClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return Scripting::ClassIsSubclassOf(klass, base);
}

const char* ScriptingBridgeImpl::GetClassName(ScriptingClassPtr klass)
{
    return klass != nullptr ? Scripting::ClassGetName(klass) : "";
}

const char* ScriptingBridgeImpl::GetClassNamespace(ScriptingClassPtr klass)
{
    return klass != nullptr ? Scripting::ClassGetNamespace(klass) : "";
}

ScriptingClassPtr ScriptingBridgeImpl::GetBehaviourScriptClass(Object* behaviour)
{
    // The cast gives null for an object that is not a script component. The behaviour methods
    // below rely on the same test and answer null, an empty string, 0 or false in that case.
    MonoBehaviour* script = dynamic_instanceID_cast<MonoBehaviour>(behaviour);
    return script != nullptr ? script->GetScriptClass() : nullptr;
}

std::string ScriptingBridgeImpl::GetBehaviourScriptClassName(Object* behaviour)
{
    MonoBehaviour* script = dynamic_instanceID_cast<MonoBehaviour>(behaviour);
    return script != nullptr ? script->GetScriptClassName() : std::string();
}

int32_t ScriptingBridgeImpl::GetScriptExecutionOrder(Object* behaviour)
{
    MonoBehaviour* script = dynamic_instanceID_cast<MonoBehaviour>(behaviour);
    // Objects without a script report order 0, which a caller cannot tell from a script whose
    // order is 0.
    return script != nullptr ? script->GetExecutionOrder() : 0;
}

void ScriptingBridgeImpl::ShutdownScriptInstance(Object* behaviour)
{
    if (MonoBehaviour* script = dynamic_instanceID_cast<MonoBehaviour>(behaviour))
        script->PrepareUnload();
}

bool ScriptingBridgeImpl::IsBehaviourDestroyInProgress(Object* behaviour)
{
    MonoBehaviour* script = dynamic_instanceID_cast<MonoBehaviour>(behaviour);
    return script != nullptr && script->IsDestroyNotified();
}

int32_t ScriptingBridgeImpl::GetBehaviourScriptInstanceID(Object* behaviour)
{
    MonoBehaviour* script = dynamic_instanceID_cast<MonoBehaviour>(behaviour);
    return script != nullptr ? script->GetScript().GetInstanceID() : 0;
}

bool ScriptingBridgeImpl::CopyBehaviourScript(Object* clone, Object& source)
{
    MonoBehaviour* target = dynamic_instanceID_cast<MonoBehaviour>(clone);
    MonoBehaviour* from = dynamic_instanceID_cast<MonoBehaviour>(&source);
    // Both sides must be script components; otherwise the clone is left untouched and the caller
    // learns it from false.
    if (target == nullptr || from == nullptr)
        return false;
    target->CopyScriptFrom(*from);
    return true;
}

// Ties one runtime walk to the caller's callback. The runtime is given this object's address as
// user data, so it has to stay alive until the walk has ended.
struct ScriptReachabilityWalk
{
    rt::LivenessState* state = nullptr;
    ScriptReachableIdFn report = nullptr;
    void* userData = nullptr;
};

namespace
{
// Called by the runtime with batches of reached objects. It turns them into instance IDs and
// passes on the nonzero ones; null entries and objects with ID 0 are skipped. An ID is not checked
// for having been reported before.
void ReportReachedScriptObjects(rt::Object** objects, int count, void* userData)
{
    ScriptReachabilityWalk* walk = static_cast<ScriptReachabilityWalk*>(userData);
    for (int i = 0; i < count; ++i)
    {
        if (objects[i] == nullptr)
            continue;
        const int32_t id = Scripting::GetInstanceIdFromScriptingObject(scripting_detail::O(objects[i]));
        if (id != 0)
            walk->report(id, walk->userData);
    }
}
} // namespace

ScriptReachabilityWalk* ScriptingBridgeImpl::BeginReachabilityWalk(int32_t capacity,
                                                                   ScriptReachableIdFn report, void* userData)
{
    if (report == nullptr || !rt::RuntimeIsInitialized())
        return nullptr;
    ScriptingClassPtr objectClass =
        Scripting::ClassFromNameNested("TorvoEngine.dll", "TorvoEngine", "Object");
    // Without the engine's base object class there is nothing to filter by, so no walk starts and
    // the caller gets null.
    if (objectClass == nullptr)
        return nullptr;
    ScriptReachabilityWalk* walk = new ScriptReachabilityWalk;
    walk->report = report;
    walk->userData = userData;
    // The callback and user data are set before this call because the runtime receives the walk's
    // address here. A capacity of 0 or less is raised to 1.
    walk->state = rt::LivenessBegin(scripting_detail::C(objectClass), capacity > 0 ? capacity : 1,
                                    &ReportReachedScriptObjects, walk, nullptr, nullptr);
    if (walk->state == nullptr)
    {
        delete walk;
        return nullptr;
    }
    return walk;
}

void ScriptingBridgeImpl::WalkReachableFromStatics(ScriptReachabilityWalk* walk)
{
    if (walk != nullptr)
        rt::LivenessFromStatics(walk->state);
}

void ScriptingBridgeImpl::WalkReachableFromBehaviour(ScriptReachabilityWalk* walk, Object* behaviour)
{
    if (walk == nullptr)
        return;
    MonoBehaviour* script = dynamic_instanceID_cast<MonoBehaviour>(behaviour);
    if (script == nullptr)
        return;
    // A behaviour whose script instance does not exist adds no root, and the walk goes on with the
    // others.
    if (ScriptingObjectPtr instance = script->GetInstance())
        rt::LivenessFromRoot(scripting_detail::O(instance), walk->state);
}

void ScriptingBridgeImpl::EndReachabilityWalk(ScriptReachabilityWalk* walk)
{
    if (walk == nullptr)
        return;
    // The runtime's state goes first, since it was started with a pointer to the walk that is
    // deleted next.
    rt::LivenessEnd(walk->state);
    delete walk;
}

void ScriptingBridgeImpl::SendReapplyDrivenProperties(Object* rectTransform)
{
    // The manager is tested before the common classes are read, so without a script manager the
    // call quietly does nothing.
    if (rectTransform == nullptr || GetScriptingManagerPtr() == nullptr)
        return;
    const ScriptingMethodPair method = GetCommonScriptingClasses().rectTransformSendReapplyDrivenProperties;
    if (!method.IsValid())
        return;
    ScriptingObjectPtr wrapper = GetOrCreateScriptingObject(rectTransform);
    if (wrapper == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.AddObject(wrapper);
    // If the method throws, the logged entry carries this ID and so points at the rect transform.
    invocation.contextInstanceID = rectTransform->GetInstanceID();
    invocation.Invoke(nullptr);
}

bool ScriptingBridgeImpl::IsScriptRuntimeUp()
{
    // The order matters: the current thread is asked for only once the runtime is initialized. A
    // thread with no current runtime thread gets false even while the runtime runs.
    return rt::RuntimeIsInitialized() && rt::ThreadCurrent() != nullptr;
}

bool ScriptingBridgeImpl::ExtractStackTrace(std::string& stackTrace)
{
    rt::Class* utility = rt::ClassFromName("TorvoEngine", "StackTraceUtility");
    rt::Method* extract =
        utility != nullptr ? rt::ClassGetMethodFromName(utility, "ExtractStackTrace", 0, 0) : nullptr;
    if (extract == nullptr)
    {
        // Without the script-side utility the runtime's shadow stack gives the trace.
        stackTrace = rt::StackTraceText(0, false);
        return true;
    }
    rt::Object* exc = nullptr;
    rt::Object* result = rt::RuntimeInvoke(extract, nullptr, nullptr, &exc);
    // The only path that returns false; stackTrace then keeps what the caller had in it.
    if (exc != nullptr)
        return false;
    stackTrace = rt::StringToUtf8(static_cast<rt::String*>(result));
    return true;
}

bool ScriptingBridgeImpl::PostprocessStacktrace(const std::string& stackTrace, std::string& result)
{
    // Starts with the raw trace, so the caller still has a text if postprocessing writes nothing.
    result = stackTrace;
    Scripting::PostprocessStackTrace(stackTrace.c_str(), result);
    return true;
}

// Registers or replaces the class for one ID; null removes the entry, after which lookups fall
// back to the nearest registered base class.
void SetWrapperClassForClassID(int32_t classID, ScriptingClassPtr klass)
{
    if (klass == nullptr)
        s_WrapperClasses.erase(classID);
    else
        s_WrapperClasses[classID] = klass;
}

ScriptingClassPtr GetWrapperClassForClassID(int32_t classID)
{
    auto it = s_WrapperClasses.find(classID);
    return it != s_WrapperClasses.end() ? it->second : nullptr;
}

// Afterwards GetOrCreateScriptingObject returns null for objects without a cached wrapper, until
// classes are registered again.
void ClearWrapperClasses()
{
    s_WrapperClasses.clear();
}

void InstallScriptingBridge()
{
    SetScriptingBridge(&s_Bridge);
}

void UninstallScriptingBridge()
{
    // Removes the bridge only if it is still this one, so a different bridge installed in the
    // meantime stays in place.
    if (&GetScriptingBridge() == &s_Bridge)
        SetScriptingBridge(nullptr);
}

ScriptingBridgeImpl& GetScriptingBridgeImpl()
{
    return s_Bridge;
}
