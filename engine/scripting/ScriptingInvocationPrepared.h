#pragma once
// A script method without parameters and without a result, resolved once (the script cache keeps one
// per update message of a class) and then called through its typed entry: no invocation object, no
// argument array and no result boxing per call. A thrown exception is caught and logged exactly as an
// invocation logs it.
#include <cstdint>

#include "engine/scripting/ScriptingTypes.h"

struct BehaviourPassEntry;
struct BehaviourPassWalk;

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

    // The update passes' run (BehaviourPassRun) of the entries whose context is a prepared call: each
    // called on its target as InvokeInline calls it, its exception logged against its context ID.
    // One frame record serves the whole run: it is pushed once, renamed for each call, and popped
    // only around the report of an exception and at the end, as no script code runs between calls.
    static const BehaviourPassEntry* RunPassEntries(const BehaviourPassEntry* first,
                                                    const BehaviourPassEntry* last, BehaviourPassWalk& walk);

private:
    // From the handler of the call: takes the exception being handled as the runtime's invocation
    // does (a C++ exception becomes a managed one), logs it and answers it. Kept out of the inline call.
    [[gnu::cold, gnu::noinline]] static ScriptingObjectPtr ReportCaught(int32_t contextInstanceID);

    ScriptingMethodPtr m_Method = nullptr;
    void (*m_Entry)(void* self) = nullptr;
};
