#pragma once
// The prepared call expanded at its call site, for the per-frame paths: a call that throws nothing
// costs the script frame's push, the call of the typed entry and the pop.
#include "engine/scripting/ScriptingInvocationPrepared.h"
#include "platform/runtime/Runtime.h"

inline ScriptingObjectPtr ScriptingPreparedInvocation::InvokeInline(ScriptingObjectPtr target,
                                                                    int32_t contextInstanceID) const
{
    rt::PreparedCall call;
    call.method = reinterpret_cast<rt::Method*>(m_Method);
    call.entry = m_Entry;
    rt::Object* thrown = rt::InvokePreparedCallCatching(call, target);
    if (thrown == nullptr) [[likely]]
        return nullptr;
    return ReportThrown(thrown, contextInstanceID);
}
