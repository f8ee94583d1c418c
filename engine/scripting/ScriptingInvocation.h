#pragma once
// Every call the engine makes into script code goes through an invocation: a script method, the object
// it runs on, an argument list and what to do with a script exception. A thrown exception is caught by
// the runtime call, stored, logged with its stack trace against the context instance ID (unless the
// caller asked to report it itself) and null is answered; no exception ever unwinds through engine
// code. An invocation is a value on the caller's stack and owns nothing that needs releasing.
#include <cstdint>

#include "engine/scripting/ScriptingArguments.h"
#include "engine/scripting/ScriptingTypes.h"

class Object;
struct LogEntry;

class ScriptingInvocationNoArgs
{
public:
    ScriptingInvocationNoArgs();
    explicit ScriptingInvocationNoArgs(ScriptingMethodPair method);
    explicit ScriptingInvocationNoArgs(ScriptingMethodPtr method);
    ScriptingInvocationNoArgs(ScriptingObjectPtr target, ScriptingMethodPair method);
    // The first method of that name (any parameter count) in the target's class or its parents.
    ScriptingInvocationNoArgs(ScriptingObjectPtr target, const char* methodName);
    ScriptingInvocationNoArgs(ScriptingClassPtr klass, const char* methodName);
    // The class by namespace and name (the assembly name is not used); no method when it is absent.
    ScriptingInvocationNoArgs(const char* assemblyName, const char* nameSpace, const char* className,
                              const char* methodName);
    virtual ~ScriptingInvocationNoArgs() = default;

    // Calls the method. The exception thrown by it goes to *exception (which may be null) and to the
    // exception field; the answer is then null. With `convert` the arguments are managed objects
    // converted to the parameter types by the runtime.
    virtual ScriptingObjectPtr Invoke(ScriptingObjectPtr* exception, bool convert = false);
    virtual bool CheckArguments();

    // Invoke with a local exception slot (the exception is still logged when logException is set).
    ScriptingObjectPtr InvokeIgnoringException();
    // Null without calling when CheckArguments is false.
    ScriptingObjectPtr InvokeIfArgumentsMatch();
    // False when the method threw, else the boolean inside the boxed result.
    bool InvokeReturningBool();
    // 0 when the method threw, else the 32-bit integer inside the boxed result.
    int32_t InvokeReturningInt();

    bool HasMethod() const { return method.method != nullptr; }

    ScriptingMethodPair method;
    // The object the method runs on; null for a static method; for a method of a value type the
    // address of the value.
    void* target = nullptr;
    // The engine object in whose name the call runs; attributes a logged exception (0: none).
    int32_t contextInstanceID = 0;
    bool logException = true;
    ScriptingObjectPtr exception = nullptr;

protected:
    ScriptingObjectPtr InvokeWith(void** arguments, int32_t count, ScriptingObjectPtr* exception,
                                  bool convert);
};

class ScriptingInvocation : public ScriptingInvocationNoArgs
{
public:
    ScriptingInvocation();
    explicit ScriptingInvocation(ScriptingMethodPair method);
    explicit ScriptingInvocation(ScriptingMethodPtr method);
    ScriptingInvocation(ScriptingObjectPtr target, const char* methodName);
    ScriptingInvocation(ScriptingClassPtr klass, const char* methodName);
    ScriptingInvocation(const char* assemblyName, const char* nameSpace, const char* className,
                        const char* methodName);

    ScriptingObjectPtr Invoke(ScriptingObjectPtr* exception, bool convert = false) override;
    // The base check and an argument count equal to the method's parameter count.
    bool CheckArguments() override;

    // Forwarders to the argument list.
    void AddBoolean(bool value) { arguments.AddBoolean(value); }
    void AddInt(int32_t value) { arguments.AddInt(value); }
    void AddFloat(float value) { arguments.AddFloat(value); }
    void AddString(const char* utf8) { arguments.AddString(utf8); }
    void AddObject(ScriptingObjectPtr object) { arguments.AddObject(object); }
    void AddPointer(const void* address) { arguments.AddPointer(address); }
    void AddArray(ScriptingArrayPtr array) { arguments.AddArray(array); }
    void AddEnum(int32_t value) { arguments.AddEnum(value); }
    void AddInt64(int64_t value) { arguments.AddInt64(value); }
    void AddIntPtr(void* address) { arguments.AddIntPtr(address); }
    void AdjustArgumentsToMethod() { arguments.AdjustToMethod(method.method); }

    ScriptingArguments arguments;
};

// Builds an invocation of the method with the engine object's script wrapper as its one argument.
ScriptingObjectPtr CallMethodWithEngineObject(ScriptingMethodPair method, Object* object,
                                              ScriptingObjectPtr target = nullptr);

namespace Scripting
{
// Logs a script exception with its message and both stack traces as one exception entry
// (mode 0x20104, line -1) attributed to the instance ID (0: no object). The prefix, when given, goes
// directly before the message.
void LogInvocationException(ScriptingObjectPtr exception, int32_t contextInstanceID,
                            const char* prefix = nullptr);

// The mode word of a logged script exception.
inline constexpr uint32_t kScriptExceptionLogMode = 0x20104;
// Sees every entry LogInvocationException sends, before it goes out (null removes it); lets tests
// check the attribution that the log callbacks do not carry.
typedef void (*ScriptExceptionLogObserver)(const ::LogEntry& entry);
void SetScriptExceptionLogObserver(ScriptExceptionLogObserver observer);

// Method lookups by name; each answers an empty reference when nothing matches.
// The class, then each base class: the first method of that name with any parameter count.
ScriptingMethodPair FindMethod(ScriptingClassPtr klass, const char* name);
ScriptingMethodPair FindMethod(const char* assemblyName, const char* nameSpace, const char* className,
                               const char* name);
// The class's own methods with the search flags (parameterCount -1: any); then the base class,
// recursively, unless flag 8 (declared only) is set.
ScriptingMethodPair FindMethodWithFlags(ScriptingClassPtr klass, const char* name, int flags,
                                        int parameterCount = -1);
// The class's own methods, then each base class, stopping (without a result) at the ancestor, which is
// not searched.
ScriptingMethodPair FindMethodBelow(const char* name, ScriptingClassPtr klass, ScriptingClassPtr ancestor);
// The class test of SkipMarkedClasses: generic instances (the compiler-made closed forms) are marked.
bool IsMarkedClass(ScriptingClassPtr klass);
// From the class towards the ancestor while IsMarkedClass holds: the first class for which it does not,
// or the ancestor.
ScriptingClassPtr SkipMarkedClasses(ScriptingClassPtr klass, ScriptingClassPtr ancestor);

// Runs the handlers of the domain's unhandled-exception event: only for an exception that no
// invocation caught (a script thread's top level, a finalizer).
void RaiseUnhandledExceptionEvent(ScriptingObjectPtr exception);
} // namespace Scripting
