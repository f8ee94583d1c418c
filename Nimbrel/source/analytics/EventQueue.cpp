#include "Nimbrel/source/analytics/EventQueue.h"

#include "Nimbrel/source/core/Exception.h"

namespace hxn::analytics
{

EventQueueListener::~EventQueueListener() = default;

EventQueue::EventQueue(unsigned notifyEvery) : m_notifyEvery(notifyEvery) {}

EventQueue::~EventQueue() = default;

void EventQueue::push(const Record& record)
{
    pushRecord(record);
}

void EventQueue::push(Record&& record)
{
    pushRecord(std::move(record));
}

template <class R> void EventQueue::pushRecord(R&& record)
{
    bool notifyNow = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_queueLock);
        if (m_records.size() >= kCapacity)
            m_records.pop_front();
        m_records.push_back(std::forward<R>(record));
        if (++m_pushCount == m_notifyEvery)
        {
            m_pushCount = 0;
            notifyNow = true;
        }
    }
    if (notifyNow)
        notify(Pushed);
}

Record EventQueue::pop()
{
    if (size() == 0)
        throw hxn::Exception("Tried to pop empty queue");
    bool notifyNow = false;
    Record record;
    {
        std::lock_guard<std::recursive_mutex> lock(m_queueLock);
        record = std::move(m_records.front());
        m_records.pop_front();
        if (++m_popCount == m_notifyEvery)
        {
            m_popCount = 0;
            notifyNow = true;
        }
    }
    if (notifyNow)
        notify(Popped);
    return record;
}

bool EventQueue::isEmpty() const
{
    std::lock_guard<std::recursive_mutex> lock(m_queueLock);
    return m_records.empty();
}

size_t EventQueue::size() const
{
    std::lock_guard<std::recursive_mutex> lock(m_queueLock);
    return m_records.size();
}

void EventQueue::addListener(EventQueueListener* listener)
{
    std::lock_guard<std::recursive_mutex> lock(m_listenerLock);
    m_listeners.insert(listener);
}

void EventQueue::removeListener(EventQueueListener* listener)
{
    std::lock_guard<std::recursive_mutex> lock(m_listenerLock);
    m_listeners.erase(listener);
}

void EventQueue::notify(int reason)
{
    std::lock_guard<std::recursive_mutex> lock(m_listenerLock);
    for (EventQueueListener* listener : m_listeners)
        listener->onQueueEvent(reason);
}

AnalyticsLogListener::AnalyticsLogListener(SessionManager* owner, EventQueue* queue)
    : m_owner(owner), m_queue(queue)
{
}

AnalyticsLogListener::~AnalyticsLogListener() = default;

void AnalyticsLogListener::onEvent(const Record& record)
{
    if (m_defaults.parameters.empty())
    {
        m_queue->push(record);
        return;
    }
    Record copy = record;
    for (const auto& [key, value] : m_defaults.parameters)
        copy.parameters.emplace(key, value);
    m_queue->push(copy);
}

void AnalyticsLogListener::takeEvent(Record&& record)
{
    for (const auto& [key, value] : m_defaults.parameters)
        record.parameters.emplace(key, value);
    m_queue->push(std::move(record));
}

void AnalyticsLogListener::setDefaults(const Record& defaults)
{
    m_defaults = defaults;
}

} // namespace hxn::analytics
