#include "Vortel/modules/lang/EventQueue.h"

namespace lang::event
{

EventQueue::EventQueue(const char* name) : m_name(name && *name ? Identifier(name) : Identifier()) {}

EventQueue::~EventQueue() = default;

void EventQueue::add(Callable&& callable, float delay)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (delay == 0.0f)
        m_next.push_back(std::move(callable));
    else if (delay > 0.0f)
        m_timed.emplace_back(delay, std::move(callable));
    else
        m_immediate.emplace_back(std::move(callable));
}

void EventQueue::update(float seconds)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_run.empty() && m_immediate.empty() && m_timed.empty())
    {
        // Only posts without a delay: the run list takes them whole. The run list's own storage goes
        // back to m_next, so neither list allocates again in steady pumping.
        m_run.swap(m_next);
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
    for (Callable& c : m_next)
        m_run.push_back(std::move(c));
    m_next.clear();
}

size_t EventQueue::run(long count)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        for (Callable& c : m_immediate)
            m_run.push_back(std::move(c));
        m_immediate.clear();
    }
    long done = 0;
    while (m_runPosition < m_run.size() && (count < 0 || done < count))
    {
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
        m_runPosition = 0;
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return (m_run.size() - m_runPosition) + m_immediate.size();
}

size_t EventQueue::pendingCount()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_timed.size() + m_next.size() + m_immediate.size();
}

} // namespace lang::event
