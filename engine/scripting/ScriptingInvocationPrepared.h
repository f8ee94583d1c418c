#pragma once
// A script method without parameters and without a result, resolved once (the script cache keeps one
// per update message of a class) and then called through its typed entry: no invocation object, no
// argument array and no result boxing per call. A thrown exception is caught and logged exactly as an
// invocation logs it.
#include <cstdint>

#include "engine/scripting/ScriptingTypes.h"

class ScriptingPreparedInvocation
{
public:
    // Resolves the method; stays empty for static methods, methods with parameters or a result, and
    // methods of value types (those go through ScriptingInvocation).
    void Prepare(ScriptingMethodPtr method);
    bool IsPrepared() const { return m_Entry != nullptr; }
    ScriptingMethodPtr GetMethod() const { return m_Method; }

    // Calls the method on the target (not null). A thrown exception is logged with its stack traces
    // (mode 0x20104) attributed to the context instance ID and answered; null when nothing was thrown.
    ScriptingObjectPtr Invoke(ScriptingObjectPtr target, int32_t contextInstanceID) const;
    // The same call expanded where it is made: defined in ScriptingInvocationPreparedInline.h, which
    // the callers on a per-frame path include.
    inline ScriptingObjectPtr InvokeInline(ScriptingObjectPtr target, int32_t contextInstanceID) const;

private:
    // Logs the exception the method threw (kept out of the inline call) and answers it.
    [[gnu::cold]] static ScriptingObjectPtr ReportThrown(void* thrown, int32_t contextInstanceID);

    ScriptingMethodPtr m_Method = nullptr;
    void (*m_Entry)(void* self) = nullptr;
};
