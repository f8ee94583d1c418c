#pragma once
// A queue of callables run by an event processor: an immediate list, a timed list counted down by the
// seconds given to update(), and the run list that run() executes without holding the lock. Callables
// with no delay, the usual post, wait in a list of their own that update() hands over to the run list
// whole (a swap under the lock when the run list is empty) instead of entry by entry.
//
// Posts of one owner that follow one another in the queue form a run under the owner's guard: the run
// takes the guard's lock once for all of them (not once per callable) and asks before each whether the
// owner is still live. A run keeps the order of posts; a nested run() (a callable that pumps) goes on with
// the rest of the run in progress, and when a callable throws the rest of its run waits for the next run().
#include "Vortel/modules/lang/CallableList.h"
#include "Vortel/modules/lang/Identifier.h"
#include "Vortel/modules/lang/InlineCallable.h"
#include "Vortel/modules/lang/Object.h"
#include "Vortel/modules/lang/SpinLock.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace lang::event
{

class EventQueue : public Object
{
public:
    // Small callables are held inside the entry, without a heap allocation of their own.
    using Callable = InlineCallable;

    // What a run of one owner's callables shares: the lock held while they run and whether they still
    // may (written under the lock; a callable of the run may clear it, and the rest is skipped). Owned
    // by a shared_ptr, which the queue holds while it holds a run of the guard.
    struct RunGuard : std::enable_shared_from_this<RunGuard>
    {
        std::recursive_mutex lock;
        bool live = true;
    };

    explicit EventQueue(const char* name = nullptr);
    ~EventQueue() override;

    // From any thread. A delay of zero or more goes to the timed list, a negative one (or not a number)
    // to the immediate list.
    void add(Callable&& callable, float delay);
    // From any thread, without a delay (due at the next update, like add() with zero): the callable
    // joins the newest post when that post belongs to a run of the same guard, and starts a run otherwise.
    // Inline, into the poster's own code: it is the usual post, once per callable.
    [[gnu::always_inline]] void addToRun(RunGuard& guard, Callable&& callable)
    {
        std::lock_guard<SpinLock> lock(m_lock);
        const size_t at = m_next.size();
        if (at == m_next.capacity())
        {
            addToRunGrowing(guard, std::move(callable));
            return;
        }
        m_next.pushWithinCapacity(std::move(callable));
        joinRun(guard, at);
    }
    // The same for a callable that fits inside an entry, made in place in the list.
    template <class F> [[gnu::always_inline]] void emplaceToRun(RunGuard& guard, F&& f)
    {
        {
            std::lock_guard<SpinLock> lock(m_lock);
            const size_t at = m_next.size();
            if (at < m_next.capacity())
            {
                m_next.emplaceWithinCapacity(std::forward<F>(f));
                joinRun(guard, at);
                return;
            }
        }
        addToRun(guard, Callable(std::forward<F>(f)));
    }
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

    // The callables [begin, end) of a list that run under one guard.
    struct Run
    {
        size_t begin;
        size_t end;
        std::shared_ptr<RunGuard> guard;
    };

    // Runs the callables of the run at the run position under its guard, up to count of them (all for a
    // negative count), and returns how many it took. It stops early when a nested run() has taken the run
    // further or emptied the run list.
    long runGuarded(long count);
    // The parts of addToRun that are not the usual case, under the lock: the list grows, or the callable
    // starts a run.
    void addToRunGrowing(RunGuard& guard, Callable&& callable);
    void startRun(RunGuard& guard, size_t at);
    // The entry just added at `at` continues the newest run when that run is the guard's and ends there.
    void joinRun(RunGuard& guard, size_t at)
    {
        if (!m_nextRuns.empty() && m_nextRuns.back().end == at && m_nextRuns.back().guard.get() == &guard)
            m_nextRuns.back().end = at + 1;
        else
            startRun(guard, at);
    }

    Identifier m_name;
    size_t m_runPosition = 0;
    size_t m_runRunPosition = 0; // the first run of m_runRuns not finished
    size_t m_runGeneration = 0;  // counts the times the run list was emptied
    std::vector<Timed> m_timed;  // delays above zero
    // Delays of zero: due at the next update. Every timed entry that falls due was added before them
    // (a delay above zero waits at least one update), so they run after the due timed entries.
    CallableList m_next;
    CallableList m_immediate;
    CallableList m_run;
    std::vector<Run> m_nextRuns; // ranges of m_next, in order
    std::vector<Run> m_runRuns;  // ranges of m_run, in order (only the pumping thread uses them)
    SpinLock m_lock; // guards the lists that posts reach: m_timed, m_next, m_nextRuns, m_immediate
};

} // namespace lang::event
