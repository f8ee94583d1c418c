#pragma once
// The prepared call expanded at its call site, for the per-frame paths: a call that throws nothing
// costs the script frame's push, the call of the typed entry and the pop. It is the runtime's
// InvokePreparedCallCatching with the report made in the handler: the caller then keeps nothing but
// the frame across the call (the context ID waits in memory for the rare handler), which spares the
// registers a separate answer would keep live around every call.
#include "engine/scripting/ScriptingInvocationPrepared.h"
#include "platform/runtime/Runtime.h"

inline ScriptingObjectPtr ScriptingPreparedInvocation::InvokeInline(ScriptingObjectPtr target,
                                                                    int32_t contextInstanceID) const
{
    // Only the handler reads the ID: kept in its stack slot rather than in a register saved around
    // the call.
    asm("" : "+m"(contextInstanceID));
    try
    {
        rt::Frame frame(reinterpret_cast<const rt::Method*>(m_Method), 1);
        m_Entry(target);
    }
    catch (...)
    {
        return ReportCaught(contextInstanceID);
    }
    return nullptr;
}
