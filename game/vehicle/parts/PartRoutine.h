// The coroutine classes of the part kinds (a delayed fire, a respawn, the explosion): each keeps its
// step in m_state (0 not started, -1 done) and what it yields in m_current, and registers as an
// enumerator that cannot be reset.
#pragma once

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace part_routine
{
// A routine cannot start again.
[[noreturn]] inline void RefuseReset()
{
    rt::RaiseNotSupportedException("Specified method is not supported.");
}

// The routine as the enumerator a coroutine start takes.
template <class R> rt::IEnumerator* AsEnumerator(R* routine)
{
    return static_cast<rt::IEnumerator*>(static_cast<rt::Object*>(routine));
}

// Registers the routine class R with its own fields (added by `fields` on the builder), then its step,
// its yield and the enumerator members.
template <class R, class Fields> void RegisterClass(rt::Image* image, const char* name, Fields fields)
{
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual | rt::MethodAttr::Final;
    rt::ClassBuilder<R> builder(image, game::kGameNamespace, name, rt::TypeAttr::Public);
    builder.template implements<rt::IEnumerator>().template implements<rt::IDisposable>();
    fields(builder);
    builder.TORVO_RT_FIELD(R, m_state, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(R, m_current, rt::FieldAttr::Private)
        .template TORVO_RT_METHOD(R, MoveNext, V)
        .template TORVO_RT_METHOD(R, get_Current, V)
        .template TORVO_RT_METHOD(R, Reset, V)
        .template TORVO_RT_METHOD(R, Dispose, V);
}
} // namespace part_routine

// The members every routine class has: its step, what it yields, no reset, and disposing ends it.
#define PART_ROUTINE_MEMBERS                                                                                 \
    int32_t m_state;                                                                                         \
    rt::Object* m_current;                                                                                   \
    bool MoveNext();                                                                                         \
    rt::Object* get_Current()                                                                                \
    {                                                                                                        \
        return m_current;                                                                                    \
    }                                                                                                        \
    void Reset()                                                                                             \
    {                                                                                                        \
        part_routine::RefuseReset();                                                                         \
    }                                                                                                        \
    void Dispose()                                                                                           \
    {                                                                                                        \
        m_state = -1;                                                                                        \
    }
