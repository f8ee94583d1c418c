#pragma once
// A queue of callables run by an event processor: an immediate list, a timed list counted down by the
// seconds given to update(), and the run list that run() executes without holding the lock. Callables
// with no delay, the usual post, wait in a list of their own that update() hands over to the run list
// whole (a swap under the lock when the run list is empty) instead of entry by entry.
#include "Vortel/modules/lang/Identifier.h"
#include "Vortel/modules/lang/InlineCallable.h"
#include "Vortel/modules/lang/Object.h"

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace lang::event
{

class EventQueue : public Object
{
public:
    // Small callables are held inside the entry, without a heap allocation of their own.
    using Callable = InlineCallable;

    explicit EventQueue(const char* name = nullptr);
    ~EventQueue() override;

    // From any thread. A delay of zero or more goes to the timed list, a negative one (or not a number)
    // to the immediate list.
    void add(Callable&& callable, float delay);
    // Moves the immediate list and the timed entries that are due to the run list; counts the others
    // down. An entry is due at the first update that starts with its remaining time at or below zero.
    void update(float seconds);
    // Runs up to count callables of the run list (all of them for a negative count); returns the number
    // of callables left in the run and immediate lists.
    size_t run(long count);

    Identifier getName() const noexcept { return m_name; }
    // Entries waiting in the timed and immediate lists.
    size_t pendingCount();

private:
    struct Timed
    {
        Timed(float r, Callable&& c) : remaining(r), callable(std::move(c)) {}
        float remaining;
        Callable callable;
    };

    Identifier m_name;
    size_t m_runPosition = 0;
    std::vector<Timed> m_timed; // delays above zero
    // Delays of zero: due at the next update. Every timed entry that falls due was added before them
    // (a delay above zero waits at least one update), so they run after the due timed entries.
    std::vector<Callable> m_next;
    std::vector<Callable> m_immediate;
    std::vector<Callable> m_run;
    std::recursive_mutex m_mutex;
};

} // namespace lang::event
