/*
 * Schedules script methods to be called by name after a delay, and cancels or queries the calls
 * still pending. Scheduling passes a heap copy of the name to the delayed-call manager along with
 * the behaviour's instance ID; InvokeCallback later looks the method up by that name and runs it.
 * Cancelling and querying select entries by the same instance ID and callback, plus a name
 * comparison when a name is given, so these functions must all keep passing the same callback.
 */
#include "engine/scripting/RepeatingInvoke.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameObject.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingInvocation.h"

namespace
{
// Delayed-call mode of invokes: the fixed-step and the frame passes.
constexpr int32_t kInvokeMode = kRunFixedFrameRate | kRunDynamicFrameRate; // 3
// The single-precision constant the rate is compared with.
constexpr float kMinimumRepeatRate = 0.00001F;

// Must stay paired with the malloc in InvokeRepeating, which makes the copies released here.
void FreeNameCopy(void* name)
{
    std::free(name);
}

// Neither pointer may be null for strcmp; the scheduling, cancel and query functions keep to this
// by turning a null name into an empty one.
int32_t NameMatches(void* userData, void* name)
{
    return std::strcmp(static_cast<const char*>(userData), static_cast<const char*>(name)) == 0 ? 1 : 0;
}
} // namespace

void InvokeRepeating(MonoBehaviour& behaviour, const char* methodName, float delay, float repeatRate)
{
    // The rate is checked before the name is copied, so a raise leaves nothing behind.
    if (!(repeatRate > kMinimumRepeatRate || repeatRate == 0.0f))
        Scripting::RaiseTorvoException("Invoke repeat rate has to be larger than 0.00001F)");
    const char* name = methodName != nullptr ? methodName : "";
    const size_t length = std::strlen(name);
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy == nullptr)
        return;
    std::memcpy(copy, name, length + 1);
    // From here the manager holds the copy and releases it through FreeNameCopy. The entry carries
    // the instance ID, not a pointer to the behaviour.
    DelayedCallManager::CallDelayed(&InvokeCallback, behaviour.GetInstanceID(), copy, &FreeNameCopy,
                                    kInvokeMode, delay, repeatRate);
    // Without a delayed-call manager nothing holds the copy.
    if (GetDelayedCallManagerPtr() == nullptr)
        std::free(copy);
}

void InvokeRepeating(MonoBehaviour& behaviour, ScriptingStringPtr methodName, float delay, float repeatRate)
{
    // Checked here too, before the std::string exists, so the raise happens with no local string
    // alive. The negated form also catches NaN, which fails both comparisons; -1 and 0.00001F are
    // refused as well, while 0 passes.
    if (!(repeatRate > kMinimumRepeatRate || repeatRate == 0.0f))
        Scripting::RaiseTorvoException("Invoke repeat rate has to be larger than 0.00001F)");
    const std::string name = Scripting::StringToEngineString(methodName);
    InvokeRepeating(behaviour, name.c_str(), delay, repeatRate);
}

void CancelInvokeByName(MonoBehaviour& behaviour, const char* methodName)
{
    // The const_cast only satisfies the void* parameter; NameMatches just reads the text.
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CancelCallDelayed(behaviour.GetInstanceID(), &InvokeCallback, &NameMatches,
                                   const_cast<char*>(methodName != nullptr ? methodName : ""));
}

void CancelInvokeByName(MonoBehaviour& behaviour, ScriptingStringPtr methodName)
{
    const std::string name = Scripting::StringToEngineString(methodName);
    CancelInvokeByName(behaviour, name.c_str());
}

void CancelAllInvokes(MonoBehaviour& behaviour)
{
    // With no matcher and no name, the instance ID and the callback alone select the entries.
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CancelCallDelayed(behaviour.GetInstanceID(), &InvokeCallback, nullptr, nullptr);
}

bool IsInvokingByName(MonoBehaviour& behaviour, const char* methodName)
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    return manager != nullptr &&
           manager->HasDelayedCall(behaviour.GetInstanceID(), &InvokeCallback, &NameMatches,
                                   const_cast<char*>(methodName != nullptr ? methodName : ""));
}

bool IsInvokingByName(MonoBehaviour& behaviour, ScriptingStringPtr methodName)
{
    // The converted string has to outlive the query, which compares through its c_str() pointer.
    const std::string name = Scripting::StringToEngineString(methodName);
    return IsInvokingByName(behaviour, name.c_str());
}

bool IsInvokingAny(MonoBehaviour& behaviour)
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    return manager != nullptr &&
           manager->HasDelayedCall(behaviour.GetInstanceID(), &InvokeCallback, nullptr, nullptr);
}

int InvokeCallback(Object* object, void* methodName)
{
    // Answering 1 lets the manager free the name copy of a call that does not repeat.
    if (object == nullptr || !object->IsDerivedFromClass(MonoBehaviour::kClassID))
        return 1;
    MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(object);
    if (behaviour.GetInstance() == nullptr)
        return 1;
    // The name is resolved on each call, not when the invoke is scheduled, so scheduling an
    // unknown name goes unnoticed until this lookup finds nothing.
    ScriptingMethodPair method =
        Scripting::FindMethodWithFlags(behaviour.GetScriptClass(), static_cast<const char*>(methodName),
                                       Scripting::kMethodLookupNoParameters);
    if (!method)
        return 1;
    // The behaviour's method call: the (empty) argument list fitted to the method, called only when the
    // counts match; an exception is logged against the behaviour.
    ScriptingInvocation invocation(method);
    // A static method takes no target object, so it gets null.
    invocation.target = Scripting::MethodIsInstance(method.method) ? behaviour.GetInstance() : nullptr;
    invocation.contextInstanceID = behaviour.GetInstanceID();
    invocation.AdjustArgumentsToMethod();
    invocation.InvokeIfArgumentsMatch();
    return 1;
}
