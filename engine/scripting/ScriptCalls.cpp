/*
 * Calls script methods picked at run time on a script component. InvokeMethodWithArgument settles
 * calls with a wrong argument count first, then lets MatchArgument convert a single argument
 * natively and falls back to InvokeMember when that fails. InvokeMethodOrCoroutine builds on it,
 * logging a thrown exception and passing any result on to the coroutine code. CallMethodByName
 * takes a shorter path of its own for methods without parameters. Each path needs a live script
 * instance, even for a static method.
 */
#include "engine/scripting/ScriptCalls.h"

#include <cmath>

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/scripting/Coroutine.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingConversions.h"

using namespace scripting_detail;

namespace
{
// The single argument as the method's parameter wants it; false when the native matching cannot
// settle it. `storage` holds converted numbers.
bool MatchArgument(ScriptingMethodPtr method, ScriptingObjectPtr argument, void*& out, double& doubleStorage,
                   float& floatStorage, int32_t& intStorage)
{
    // Parameter 0 is read without a count check, so the method must have a parameter; the caller
    // has already dealt with counts other than 1.
    ScriptingTypePtr parameterType = Scripting::MethodGetParameterType(method, 0);
    const int p = Scripting::TypeGetKind(parameterType);
    ScriptingClassPtr argumentClass = Scripting::ObjectGetClass(argument);
    const int a =
        argumentClass != nullptr ? Scripting::TypeGetKind(Scripting::ClassGetType(argumentClass)) : 0;

    // The range test relies on the kind constants from kTypeBoolean to kTypeR8 being numbered
    // without a foreign kind in between.
    if (p >= Scripting::kTypeBoolean && p <= Scripting::kTypeR8)
    {
        if (argument == nullptr)
            return false;
        // With equal kinds the pointer from Unbox is passed on directly and none of the storage
        // variables is used.
        if (a == p)
        {
            out = Scripting::Unbox(argument);
            return true;
        }
        const void* value = Scripting::Unbox(argument);
        // Both sources widen without loss: an int of 3 arrives as 3.0.
        if (p == Scripting::kTypeR8 && (a == Scripting::kTypeR4 || a == Scripting::kTypeI4))
        {
            doubleStorage = a == Scripting::kTypeR4
                                ? static_cast<double>(*static_cast<const float*>(value))
                                : static_cast<double>(*static_cast<const int32_t*>(value));
            out = &doubleStorage;
            return true;
        }
        // This conversion can lose precision: the int 16777217 becomes 16777216.0f, the nearest
        // even float.
        if (p == Scripting::kTypeR4 && (a == Scripting::kTypeR8 || a == Scripting::kTypeI4))
        {
            floatStorage = a == Scripting::kTypeR8 ? static_cast<float>(*static_cast<const double*>(value))
                                                   : static_cast<float>(*static_cast<const int32_t*>(value));
            out = &floatStorage;
            return true;
        }
        if (p == Scripting::kTypeI4 && (a == Scripting::kTypeR4 || a == Scripting::kTypeR8))
        {
            // Going through double keeps a float's value exact for the range test. 3.9 gives 3 and
            // -3.9 gives -3; -2147483648.5 still passes, because it truncates to the smallest int,
            // while 2147483648.0 is refused. NaN fails both comparisons and is refused too, which
            // keeps the cast below defined.
            const double d = a == Scripting::kTypeR4 ? static_cast<double>(*static_cast<const float*>(value))
                                                     : *static_cast<const double*>(value);
            // Truncation toward zero; values outside the 32-bit range do not convert natively.
            if (!(d > -2147483649.0 && d < 2147483648.0))
                return false;
            intStorage = static_cast<int32_t>(d);
            out = &intStorage;
            return true;
        }
        // Other mixed pairs, such as a boolean for an int parameter, are left to the managed
        // fallback.
        return false;
    }
    switch (p)
    {
    // References are passed as the object pointer itself, whereas value types below are passed as
    // a pointer to their unboxed data.
    case Scripting::kTypeString:
        if (argument != nullptr && a == Scripting::kTypeString)
        {
            out = argument;
            return true;
        }
        return false;
    case Scripting::kTypeValueType:
        // Only the exact same class will do, since the callee reads the raw bytes in the layout of
        // its parameter type.
        if (argument != nullptr && argumentClass == Scripting::ClassFromType(parameterType))
        {
            out = Scripting::Unbox(argument);
            return true;
        }
        return false;
    case Scripting::kTypeClass:
        if (argument != nullptr &&
            Scripting::ClassIsSubclassOf(argumentClass, Scripting::ClassFromType(parameterType)))
        {
            out = argument;
            return true;
        }
        return false;
    // An object parameter takes anything, and a boxed number stays boxed.
    case Scripting::kTypeObject:
        out = argument;
        return true;
    default:
        return false;
    }
}

// The managed fallback: the script-side helper resolves and converts by reflection; without it the
// runtime's converting invoke does the same.
ScriptingObjectPtr InvokeMember(ScriptBehaviourHost& behaviour, ScriptingMethodPair method,
                                ScriptingObjectPtr argument, ScriptingObjectPtr* exception)
{
    ScriptingObjectPtr instance = behaviour.GetHostInstance();
    ScriptingClassPtr setup = Scripting::ClassFromName("TorvoEngine", "SetupCoroutine");
    ScriptingMethodPair invokeMember = setup != nullptr
                                           ? Scripting::ClassGetMethodFromName(setup, "InvokeMember", 3)
                                           : ScriptingMethodPair{};
    // The three arguments match the count of 3 used in the lookup. The helper is static, hence the
    // null target, and it receives the method by name, not by handle.
    if (invokeMember)
    {
        void* args[] = {instance, Scripting::StringNew(Scripting::MethodGetName(method.method)), argument};
        return Scripting::RuntimeInvoke(invokeMember.method, nullptr, args, exception);
    }
    void* args[] = {argument};
    return Scripting::RuntimeInvokeWithArguments(method.method, instance, args, 1, exception, true);
}
} // namespace

ScriptingObjectPtr InvokeMethodWithArgument(ScriptBehaviourHost& behaviour, ScriptingMethodPair method,
                                            ScriptingObjectPtr argument, ScriptingObjectPtr* exception)
{
    // Cleared before any early return, so the caller never sees an exception left over from an
    // earlier call.
    if (exception != nullptr)
        *exception = nullptr;
    ScriptingObjectPtr instance = behaviour.GetHostInstance();
    if (instance == nullptr || !method)
        return nullptr;
    ScriptingObjectPtr localException = nullptr;
    // When the caller passes no exception pointer, a thrown exception ends up in the local and is
    // not reported further.
    ScriptingObjectPtr* exc = exception != nullptr ? exception : &localException;

    const int count = Scripting::MethodGetParameterCount(method.method);
    const char* name = Scripting::MethodGetName(method.method);
    // A method without parameters is called even when an argument was given; the argument is
    // dropped.
    if (count == 0)
        return Scripting::RuntimeInvoke(method.method, instance, nullptr, exc);
    // Null counts as "no argument" here, so a method with one parameter cannot be called with null
    // this way, and MatchArgument never receives a null argument.
    if (argument == nullptr)
    {
        ReportLogEntry(
            Format("Failed to call function %s of class %s\n", name,
                   behaviour.GetHostScriptClassName().c_str()) +
                Format("Calling function %s with no parameters but the function requires %d.", name, count),
            __LINE__, kLogModeError, behaviour.GetHostInstanceID());
        return nullptr;
    }
    if (count >= 2)
    {
        ReportLogEntry(
            Format("Failed to call function %s of class %s\n", name,
                   behaviour.GetHostScriptClassName().c_str()) +
                Format("Calling function %s with 1 parameter but the function requires %d.", name, count),
            __LINE__, kLogModeError, behaviour.GetHostInstanceID());
        return nullptr;
    }

    // The matched pointer may point into one of these three variables, so they have to live in
    // this frame until the invoke has returned.
    void* matched = nullptr;
    double doubleStorage = 0.0;
    float floatStorage = 0.0f;
    int32_t intStorage = 0;
    if (!MatchArgument(method.method, argument, matched, doubleStorage, floatStorage, intStorage))
        return InvokeMember(behaviour, method, argument, exc);
    void* args[] = {matched};
    return Scripting::RuntimeInvoke(method.method, instance, args, exc);
}

Coroutine* InvokeMethodOrCoroutine(ScriptBehaviourHost& behaviour, ScriptingMethodPair method,
                                   ScriptingObjectPtr argument)
{
    ScriptingObjectPtr exception = nullptr;
    ScriptingObjectPtr result = InvokeMethodWithArgument(behaviour, method, argument, &exception);
    // The exception is tested before the result, so a call that threw never starts a coroutine.
    if (exception != nullptr)
    {
        Scripting::LogException(exception, behaviour.GetHostInstanceID());
        return nullptr;
    }
    // Null covers a method that returned nothing as well as a call refused for its argument count.
    if (result == nullptr)
        return nullptr;
    return StartCoroutineIfIterator(behaviour, method, result);
}

ScriptingMethodPair FindInstanceMethod(ScriptBehaviourHost& behaviour, const char* name)
{
    if (behaviour.GetHostInstance() == nullptr)
        return ScriptingMethodPair{};
    return Scripting::FindMethodByName(behaviour.GetHostScriptClass(), name,
                                       Scripting::kMethodLookupInstance);
}

bool CallMethodByName(ScriptBehaviourHost& behaviour, const char* name)
{
    ScriptingObjectPtr instance = behaviour.GetHostInstance();
    if (instance == nullptr)
        return false;
    ScriptingMethodPair method = Scripting::FindMethodByName(behaviour.GetHostScriptClass(), name,
                                                             Scripting::kMethodLookupNoParameters);
    if (!method)
        return false;
    ScriptingObjectPtr exception = nullptr;
    // Unlike FindInstanceMethod, the lookup above also accepts static methods, which are invoked
    // without a target.
    Scripting::RuntimeInvoke(method.method, Scripting::MethodIsInstance(method.method) ? instance : nullptr,
                             nullptr, &exception);
    if (exception != nullptr)
        Scripting::LogException(exception, behaviour.GetHostInstanceID());
    // A method that threw still counts as having run; false means there was no instance or no such
    // method.
    return true;
}
