#pragma once
// The prepared call expanded at its call site, for the per-frame paths: a call that throws nothing
// costs the script frame's push, the call of the typed entry and the pop. It does what the runtime's
// InvokePreparedCallCatching does, with two differences in how, not in what:
// - the frame is popped by storing back the outer top the push read, kept in a register, rather than
//   by reading it back from the record: consecutive calls then wait on one store-to-load step through
//   the thread's frame top instead of two (the record's own included), which is what bounds a pass
//   that makes one call per behaviour;
// - the exception is reported from the handler, with the context ID waiting in memory, so no register
//   is kept around the call for it.
#include "engine/scripting/ScriptingInvocationPrepared.h"
#include "platform/runtime/Runtime.h"

inline ScriptingObjectPtr ScriptingPreparedInvocation::InvokeInline(ScriptingObjectPtr target,
                                                                    int32_t contextInstanceID) const
{
    // Only the handler reads the ID: kept in its stack slot rather than in a register saved around
    // the call.
    asm("" : "+m"(contextInstanceID));
    rt::ScriptFrameRecord* const outer = rt::detail::t_frameTop;
    // The record rt::Frame(method, 1) pushes: an invoke boundary named by its method.
    rt::ScriptFrameRecord record{outer, reinterpret_cast<const rt::Method*>(m_Method), nullptr, nullptr, 0, 1};
    rt::detail::t_frameTop = &record;
    try
    {
        m_Entry(target);
    }
    catch (...)
    {
        // Frames the method pushed have been popped by the unwinding; this one goes before the report,
        // as the runtime's handler runs after its frame is gone.
        rt::detail::t_frameTop = outer;
        return ReportCaught(contextInstanceID);
    }
    rt::detail::t_frameTop = outer;
    return nullptr;
}
