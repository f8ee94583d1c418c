// Coroutine frames on the managed heap and the iterator objects that run them.
#include "Internal.h"

#include "platform/runtime/Coroutine.h"

#include "Gc.h"

namespace rt
{

namespace detail
{
void* AllocCoroutineFrame(size_t size)
{
    // The frame lives on the collector's heap because GC_MALLOC memory is scanned for pointers, so
    // objects held in coroutine locals stay reachable while the coroutine is suspended.
    if (!IsAttached())
        Fatal("a coroutine is started on a thread that is not attached to the runtime");
    void* p = GC_MALLOC(size);
    if (!p)
        RaiseOutOfMemoryException();
    return p;
}

void FreeCoroutineFrame(void* frame) noexcept
{
    GC_FREE(frame);
}

CoroutineIterator* NewCoroutineIterator(void* frame)
{
    auto* it = static_cast<CoroutineIterator*>(ObjectNew(g_core.coroutineIterator));
    it->m_frame = frame;
    it->m_state = 0;
    return it;
}
} // namespace detail

namespace
{
using Handle = std::coroutine_handle<Iterator::promise_type>;

// The iterator lets go of the frame before destroy() runs. A local's destructor that calls back
// into MoveNext then sees state -1 and gets false instead of a dying frame.
void Finish(CoroutineIterator* it, Handle h)
{
    it->m_frame = nullptr;
    it->m_current = nullptr;
    it->m_state = -1;
    h.destroy();
}
} // namespace

bool CoroutineIterator::MoveNext()
{
    // States: 0 is new, 1 suspended at a yield, 2 running, -1 finished or disposed.
    if (m_state < 0 || !m_frame)
        return false;
    if (m_state == 2)
        RaiseInvalidOperationException("The coroutine is already running.");
    Handle h = Handle::from_address(m_frame);
    m_state = 2;
    // A frame marker inside the coroutine body does not outlive a suspension on the shadow stack.
    ScriptFrameRecord* saved = detail::t_frameTop;
    h.resume();
    detail::t_frameTop = saved;
    if (h.done())
    {
        // The promise lives inside the frame, so the exception pointer is copied out before Finish
        // destroys it.
        std::exception_ptr error = h.promise().exception;
        Finish(this, h);
        if (error)
            std::rethrow_exception(error);
        return false;
    }
    m_state = 1;
    return true;
}

void CoroutineIterator::Reset()
{
    RaiseNotSupportedException("Specified method is not supported.");
}

void CoroutineIterator::Dispose()
{
    if (m_state == 2)
        RaiseInvalidOperationException("The coroutine is running.");
    if (m_frame)
    {
        // Destroying the frame runs destructors of locals in the body, which may move the shadow
        // stack top, so it is put back afterwards.
        ScriptFrameRecord* saved = detail::t_frameTop;
        Finish(this, Handle::from_address(m_frame));
        detail::t_frameTop = saved;
    }
    m_state = -1;
}

} // namespace rt
