#include "Vortel/modules/lang/EventQueue.h"

#include <climits>

namespace lang::event
{

EventQueue::EventQueue(const char* name) : m_name(name && *name ? Identifier(name) : Identifier()) {}

EventQueue::~EventQueue() = default;

void EventQueue::add(Callable&& callable, float delay)
{
    std::lock_guard<SpinLock> lock(m_lock);
    if (delay == 0.0f)
        m_next.push_back(std::move(callable));
    else if (delay > 0.0f)
        m_timed.emplace_back(delay, std::move(callable));
    else
        m_immediate.push_back(std::move(callable));
}

void EventQueue::addToRunGrowing(RunGuard& guard, Callable&& callable)
{
    const size_t at = m_next.size();
    m_next.push_back(std::move(callable));
    if (!m_nextRuns.empty() && m_nextRuns.back().end == at && m_nextRuns.back().guard.get() == &guard)
        m_nextRuns.back().end = at + 1;
    else
        startRun(guard, at);
}

void EventQueue::startRun(RunGuard& guard, size_t at)
{
    m_nextRuns.push_back(Run{at, at + 1, guard.shared_from_this()});
}

void EventQueue::update(float seconds)
{
    std::lock_guard<SpinLock> lock(m_lock);
    if (m_run.empty() && m_immediate.empty() && m_timed.empty())
    {
        // Only posts without a delay: the run list takes them whole. The run list's own storage goes
        // back to m_next, so neither list allocates again in steady pumping.
        m_run.swap(m_next);
        m_runRuns.swap(m_nextRuns);
        return;
    }
    for (Callable& c : m_immediate)
        m_run.push_back(std::move(c));
    m_immediate.clear();
    size_t kept = 0;
    for (size_t i = 0; i < m_timed.size(); ++i)
    {
        Timed& entry = m_timed[i];
        if (entry.remaining > 0.0f)
        {
            entry.remaining -= seconds;
            if (kept != i)
                m_timed[kept] = std::move(entry);
            ++kept;
        }
        else
            m_run.push_back(std::move(entry.callable));
    }
    m_timed.erase(m_timed.begin() + static_cast<std::ptrdiff_t>(kept), m_timed.end());
    const size_t offset = m_run.size();
    for (Callable& c : m_next)
        m_run.push_back(std::move(c));
    m_next.clear();
    for (Run& r : m_nextRuns)
        m_runRuns.push_back(Run{r.begin + offset, r.end + offset, std::move(r.guard)});
    m_nextRuns.clear();
}

size_t EventQueue::run(long count)
{
    {
        std::lock_guard<SpinLock> lock(m_lock);
        for (Callable& c : m_immediate)
            m_run.push_back(std::move(c));
        m_immediate.clear();
    }
    long done = 0;
    while (m_runPosition < m_run.size() && (count < 0 || done < count))
    {
        if (m_runRunPosition < m_runRuns.size() && m_runRuns[m_runRunPosition].begin <= m_runPosition)
        {
            done += runGuarded(count < 0 ? -1 : count - done);
            continue;
        }
        // Moved out first: the callable may enqueue or pump, which can grow the run list.
        Callable callable = std::move(m_run[m_runPosition]);
        ++m_runPosition;
        ++done;
        if (callable) // an empty callable given to add() is skipped
            callable();
    }
    if (m_runPosition >= m_run.size())
    {
        m_run.clear();
        m_runRuns.clear();
        m_runPosition = 0;
        m_runRunPosition = 0;
        ++m_runGeneration;
    }
    std::lock_guard<SpinLock> lock(m_lock);
    if (m_run.empty() && m_next.empty())
    {
        // The storage just run through is warm in the cache: the next posts go there, so steady pumping
        // keeps using one list's storage instead of two by turns.
        m_next.swap(m_run);
        m_nextRuns.swap(m_runRuns);
    }
    return (m_run.size() - m_runPosition) + m_immediate.size();
}

long EventQueue::runGuarded(long count)
{
    // Copied: a callable that pumps can empty the run list, and with it the run.
    const std::shared_ptr<RunGuard> guard = m_runRuns[m_runRunPosition].guard;
    const size_t end = m_runRuns[m_runRunPosition].end;
    const size_t generation = m_runGeneration;
    std::lock_guard<std::recursive_mutex> hold(guard->lock);
    const long budget = count < 0 ? LONG_MAX : count;
    long done = 0;
    while (generation == m_runGeneration && m_runPosition < end && done < budget)
    {
        Callable callable = std::move(m_run[m_runPosition]);
        if (++m_runPosition == end)
            ++m_runRunPosition;
        ++done;
        if (guard->live && callable)
            callable();
    }
    return done;
}

size_t EventQueue::pendingCount()
{
    std::lock_guard<SpinLock> lock(m_lock);
    return m_timed.size() + m_next.size() + m_immediate.size();
}

} // namespace lang::event
