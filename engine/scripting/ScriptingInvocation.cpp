/*
 * Runs script methods from engine code and turns their exceptions into log entries. An invocation
 * looks up its method on construction, collects arguments and calls through InvokeWith, which
 * keeps a thrown exception in the invocation and returns null. Prepared calls skip that route:
 * they jump straight to a stored entry point, and RunPassEntries runs a whole stretch of them
 * under one frame record. Both ways end in LogInvocationException. The method lookups at the end
 * return an empty pair when nothing is found.
 */
#include "engine/scripting/ScriptingInvocation.h"

#include "engine/objects/BehaviourManager.h"
#include "engine/scripting/ScriptingInvocationPreparedInline.h"

#include <string>

#include "engine/core/utilities/Logging.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingBridgeImpl.h"
#include "platform/runtime/Runtime.h"

// -- construction ---------------------------------------------------------------------------------------

ScriptingInvocationNoArgs::ScriptingInvocationNoArgs() = default;

ScriptingInvocationNoArgs::ScriptingInvocationNoArgs(ScriptingMethodPair m) : method(m) {}

ScriptingInvocationNoArgs::ScriptingInvocationNoArgs(ScriptingMethodPtr m)
    : method(Scripting::MakeScriptingMethod(m))
{
}

ScriptingInvocationNoArgs::ScriptingInvocationNoArgs(ScriptingObjectPtr t, ScriptingMethodPair m)
    : method(m), target(t)
{
}

// A null target leaves the method empty, and a later Invoke then returns null without calling into
// the runtime.
ScriptingInvocationNoArgs::ScriptingInvocationNoArgs(ScriptingObjectPtr t, const char* methodName) : target(t)
{
    if (t != nullptr)
        method = Scripting::FindMethod(Scripting::ObjectGetClass(t), methodName);
}

ScriptingInvocationNoArgs::ScriptingInvocationNoArgs(ScriptingClassPtr klass, const char* methodName)
    : method(Scripting::FindMethod(klass, methodName))
{
}

ScriptingInvocationNoArgs::ScriptingInvocationNoArgs(const char* assemblyName, const char* nameSpace,
                                                     const char* className, const char* methodName)
    : method(Scripting::FindMethod(assemblyName, nameSpace, className, methodName))
{
}

ScriptingInvocation::ScriptingInvocation() = default;
ScriptingInvocation::ScriptingInvocation(ScriptingMethodPair m) : ScriptingInvocationNoArgs(m) {}
ScriptingInvocation::ScriptingInvocation(ScriptingMethodPtr m) : ScriptingInvocationNoArgs(m) {}
ScriptingInvocation::ScriptingInvocation(ScriptingObjectPtr t, const char* methodName)
    : ScriptingInvocationNoArgs(t, methodName)
{
}
ScriptingInvocation::ScriptingInvocation(ScriptingClassPtr klass, const char* methodName)
    : ScriptingInvocationNoArgs(klass, methodName)
{
}
ScriptingInvocation::ScriptingInvocation(const char* assemblyName, const char* nameSpace,
                                         const char* className, const char* methodName)
    : ScriptingInvocationNoArgs(assemblyName, nameSpace, className, methodName)
{
}

// -- invoking ---------------------------------------------------------------------------------------------

ScriptingObjectPtr ScriptingInvocationNoArgs::InvokeWith(void** args, int32_t count, ScriptingObjectPtr* exc,
                                                         bool convert)
{
    ScriptingObjectPtr local = nullptr;
    // The caller's slot is optional. It is cleared before the method check, so after a call with
    // no method the caller reads null there and not a stale exception.
    ScriptingObjectPtr* slot = exc != nullptr ? exc : &local;
    *slot = nullptr;
    if (method.method == nullptr)
        return nullptr;
    // Only the converting path passes the count on; the plain path hands over just the pointer
    // array.
    ScriptingObjectPtr result =
        convert ? Scripting::RuntimeInvokeWithArguments(method.method, target, args, count, slot, true)
                : Scripting::RuntimeInvoke(method.method, target, args, slot);
    // The result counts only if nothing was thrown; after an exception the caller gets null
    // whatever the runtime returned.
    if (*slot == nullptr)
        return result;
    // The exception stays with the invocation and is logged here; the frame goes on. The domain's
    // unhandled-exception event is left to exceptions that no invocation caught.
    exception = *slot;
    if (logException)
        Scripting::LogInvocationException(exception, contextInstanceID);
    return nullptr;
}

ScriptingObjectPtr ScriptingInvocationNoArgs::Invoke(ScriptingObjectPtr* exc, bool convert)
{
    return InvokeWith(nullptr, 0, exc, convert);
}

bool ScriptingInvocationNoArgs::CheckArguments()
{
    return true;
}

ScriptingObjectPtr ScriptingInvocation::Invoke(ScriptingObjectPtr* exc, bool convert)
{
    return InvokeWith(arguments.arguments, arguments.count, exc, convert);
}

bool ScriptingInvocation::CheckArguments()
{
    // Compares only the number of arguments, not their kinds. With no method MatchesMethod is
    // false, so the call is refused.
    return ScriptingInvocationNoArgs::CheckArguments() && arguments.MatchesMethod(method.method);
}

ScriptingObjectPtr ScriptingInvocationNoArgs::InvokeIgnoringException()
{
    // The exception is ignored only in that the caller does not receive it; it is still stored,
    // and logged if logException is set.
    ScriptingObjectPtr local = nullptr;
    return Invoke(&local);
}

ScriptingObjectPtr ScriptingInvocationNoArgs::InvokeIfArgumentsMatch()
{
    if (!CheckArguments())
        return nullptr;
    ScriptingObjectPtr local = nullptr;
    return Invoke(&local);
}

bool ScriptingInvocationNoArgs::InvokeReturningBool()
{
    ScriptingObjectPtr exc = nullptr;
    ScriptingObjectPtr result = Invoke(&exc);
    if (exc != nullptr || result == nullptr)
        return false;
    // Reads one byte of the boxed value, so the method has to return a bool. An exception or a
    // null result, as from a void method, counts as false.
    return *static_cast<const uint8_t*>(Scripting::Unbox(result)) != 0;
}

int32_t ScriptingInvocationNoArgs::InvokeReturningInt()
{
    ScriptingObjectPtr exc = nullptr;
    ScriptingObjectPtr result = Invoke(&exc);
    if (exc != nullptr || result == nullptr)
        return 0;
    // Reads four bytes, so the method has to return a boxed 32-bit value. The 0 given on failure
    // looks the same as a returned 0.
    return *static_cast<const int32_t*>(Scripting::Unbox(result));
}

// -- prepared calls -----------------------------------------------------------------------------------

void ScriptingPreparedInvocation::Prepare(ScriptingMethodPtr m)
{
    rt::PreparedCall call;
    rt::PrepareCall(reinterpret_cast<rt::Method*>(m), &call);
    // The method is kept only if the runtime could prepare the call, so a null m_Method marks an
    // invocation that is not ready.
    m_Method = call ? m : nullptr;
    m_Entry = call.entry;
}

ScriptingObjectPtr ScriptingPreparedInvocation::Invoke(ScriptingObjectPtr t, int32_t contextInstanceID) const
{
    return InvokeInline(t, contextInstanceID);
}

// Runs neighbouring entries that share this run function and returns the first one not run. The
// caller must pass at least one entry, as the first is called before the end is tested. With three
// entries, if the second has another run function, one call is made and the second entry is
// returned; if they all match, the result is last.
const BehaviourPassEntry* ScriptingPreparedInvocation::RunPassEntries(const BehaviourPassEntry* current,
                                                                      const BehaviourPassEntry* last,
                                                                      BehaviourPassWalk& walk)
{
    rt::ScriptFrameRecord* const outer = rt::detail::t_frameTop;
    // The record rt::Frame(method, 1) pushes: an invoke boundary named by its method.
    rt::ScriptFrameRecord record{outer, nullptr, nullptr, nullptr, 0, 1};
    // One record serves the whole stretch; only its method changes per entry, which saves a push
    // and pop around each call.
    rt::detail::t_frameTop = &record;
    do
    {
        const auto* prepared = static_cast<const ScriptingPreparedInvocation*>(current->context);
        ScriptingObjectPtr target = static_cast<ScriptingObjectPtr>(current->target);
        // Read before the call: the call may refresh its own entry.
        int32_t contextInstanceID = current->contextID;
        // The empty asm makes the compiler treat the local as changed in memory, so it cannot drop
        // the copy and read the entry again after the call.
        asm("" : "+m"(contextInstanceID));
        record.method = reinterpret_cast<const rt::Method*>(prepared->m_Method);
        // Moves on before the call, so code running inside it already finds the next entry in
        // walk.cursor.
        walk.cursor = ++current;
        try
        {
            prepared->m_Entry(target);
        }
        catch (...)
        {
            // Reporting runs with the outer record on top; the shared record is put back for the
            // entries that follow. One script's exception does not stop the rest.
            rt::detail::t_frameTop = outer;
            ReportCaught(contextInstanceID);
            rt::detail::t_frameTop = &record;
        }
        // Tested before the loop condition reads the next entry, so after an interruption no
        // further entry is touched.
        if (walk.interrupted)
            break;
    } while (current != last && current->run == &RunPassEntries);
    // The record lives on this function's stack, so the frame top must not point to it after the
    // return.
    rt::detail::t_frameTop = outer;
    return current;
}

// Has to be called from within a catch block, while the exception is still being handled. Unlike
// InvokeWith it logs without asking a logException flag.
ScriptingObjectPtr ScriptingPreparedInvocation::ReportCaught(int32_t contextInstanceID)
{
    rt::Object* thrown = nullptr;
    rt::detail::StoreCaughtException(&thrown);
    ScriptingObjectPtr exc = static_cast<ScriptingObjectPtr>(static_cast<void*>(thrown));
    Scripting::LogInvocationException(exc, contextInstanceID);
    return exc;
}

ScriptingObjectPtr CallMethodWithEngineObject(ScriptingMethodPair method, Object* object,
                                              ScriptingObjectPtr target)
{
    ScriptingInvocation invocation(method);
    invocation.target = target;
    // A null object is still added as a null argument, so the count stays 1 and fits a method with
    // one parameter.
    invocation.AddObject(object != nullptr ? GetScriptingBridgeImpl().GetOrCreateScriptingObject(object)
                                           : nullptr);
    ScriptingObjectPtr exc = nullptr;
    return invocation.Invoke(&exc);
}

namespace Scripting
{
namespace
{
ScriptExceptionLogObserver s_ExceptionLogObserver = nullptr;
}

// There is one observer at a time: a new one replaces the old, and null turns observing off.
void SetScriptExceptionLogObserver(ScriptExceptionLogObserver observer)
{
    s_ExceptionLogObserver = observer;
}

void LogInvocationException(ScriptingObjectPtr exc, int32_t contextInstanceID, const char* prefix)
{
    if (exc == nullptr)
        return;
    ScriptingExceptionInfo info;
    ExtractExceptionInfo(exc, info);
    const std::string message = prefix != nullptr ? std::string(prefix) + info.message : info.message;
    LogEntry entry;
    // The entry borrows its texts from message and info, which live until this function returns.
    // An observer that wants to keep them must copy them.
    entry.message = message.c_str();
    entry.postprocessedStackTrace = info.processedStackTrace.c_str();
    entry.stackTrace = info.stackTrace.c_str();
    entry.errorNumber = 0;
    entry.file = info.file.c_str();
    entry.line = -1;
    entry.mode = kScriptExceptionLogMode;
    entry.instanceID = contextInstanceID;
    // The observer sees the entry before it is reported to the log.
    if (s_ExceptionLogObserver != nullptr)
        s_ExceptionLogObserver(entry);
    ReportLogEntryWithStackTrace(entry);
}

// -- lookups ----------------------------------------------------------------------------------------------

ScriptingMethodPair FindMethod(ScriptingClassPtr klass, const char* name)
{
    if (klass == nullptr || name == nullptr)
        return ScriptingMethodPair{};
    return ClassGetMethodFromName(klass, name, -1, 0);
}

// The assembly name is not used: the class is found by namespace and name alone. A null namespace
// is looked up as an empty one.
ScriptingMethodPair FindMethod(const char* /*assemblyName*/, const char* nameSpace, const char* className,
                               const char* name)
{
    return FindMethod(ClassFromName(nameSpace != nullptr ? nameSpace : "", className), name);
}

ScriptingMethodPair FindMethodWithFlags(ScriptingClassPtr klass, const char* name, int flags,
                                        int parameterCount)
{
    for (ScriptingClassPtr c = klass; c != nullptr; c = ClassGetParent(c))
    {
        // Parents are excluded from each single lookup because the loop climbs by itself, so the
        // class nearest to klass wins. If the caller excluded parents too, the first class
        // decides.
        ScriptingMethodPair found =
            ClassGetMethodFromName(c, name, parameterCount, flags | kMethodLookupNoParents);
        if (found || (flags & kMethodLookupNoParents) != 0)
            return found;
    }
    return ScriptingMethodPair{};
}

// Searches from klass up to but not including ancestor. If the chain is C, B, A and ancestor is A,
// only C and B are asked, and a method declared just in A gives an empty pair. A null ancestor
// searches the whole chain.
ScriptingMethodPair FindMethodBelow(const char* name, ScriptingClassPtr klass, ScriptingClassPtr ancestor)
{
    for (ScriptingClassPtr c = klass; c != nullptr && c != ancestor; c = ClassGetParent(c))
    {
        ScriptingMethodPair found = ClassGetMethodFromName(c, name, -1, kMethodLookupNoParents);
        if (found)
            return found;
    }
    return ScriptingMethodPair{};
}

// Marked here means an instance of a generic class.
bool IsMarkedClass(ScriptingClassPtr klass)
{
    return klass != nullptr && ClassIsGenericInstance(klass);
}

// Climbs past generic instances to the first ordinary class. If klass is a generic instance whose
// parent is an ordinary class B, the result is B. It stops at ancestor even if that is generic,
// and returns ancestor too when the chain runs out or klass is null.
ScriptingClassPtr SkipMarkedClasses(ScriptingClassPtr klass, ScriptingClassPtr ancestor)
{
    ScriptingClassPtr c = klass;
    while (c != nullptr && c != ancestor && IsMarkedClass(c))
        c = ClassGetParent(c);
    return c != nullptr ? c : ancestor;
}

// Passes the exception to the runtime's unhandled-exception handling and writes no log entry
// itself; null is ignored.
void RaiseUnhandledExceptionEvent(ScriptingObjectPtr exc)
{
    if (exc != nullptr)
        rt::RaiseUnhandledException(reinterpret_cast<rt::Object*>(exc));
}
} // namespace Scripting
