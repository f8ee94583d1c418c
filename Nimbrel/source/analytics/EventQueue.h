#pragma once
// The in-memory queue of analytics events between the log listener (any thread pushes) and the
// dispatcher (its thread pops): bounded to 1000 records, dropping the oldest, and telling its listeners
// after every notifyEvery pushes (reason 0) and pops (reason 1).
#include "Vortel/modules/lang/Analytics.h"

#include <deque>
#include <mutex>
#include <set>

namespace hxn::analytics
{

using Record = lang::analytics::Record;

class EventQueueListener
{
public:
    virtual void onQueueEvent(int reason) = 0;
    virtual ~EventQueueListener();
};

class EventQueue
{
public:
    static constexpr size_t kCapacity = 1000;
    enum Reason
    {
        Pushed = 0,
        Popped = 1
    };

    explicit EventQueue(unsigned notifyEvery);
    ~EventQueue();
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    void push(const Record& record);
    void push(Record&& record);
    // The oldest record; raises hxn::Exception "Tried to pop empty queue" when there is none.
    Record pop();
    bool isEmpty() const;
    size_t size() const;
    static constexpr size_t capacity() { return kCapacity; }

    void addListener(EventQueueListener* listener);
    void removeListener(EventQueueListener* listener);

private:
    template <class R> void pushRecord(R&& record);
    void notify(int reason);

    std::recursive_mutex m_listenerLock;
    std::set<EventQueueListener*> m_listeners;
    mutable std::recursive_mutex m_queueLock;
    std::deque<Record> m_records;
    unsigned m_notifyEvery;
    unsigned m_pushCount = 0;
    unsigned m_popCount = 0;
};

class SessionManager;

// Copies every logged event, with the default parameters it lacks, into the queue.
class AnalyticsLogListener : public lang::analytics::Listener
{
public:
    AnalyticsLogListener(SessionManager* owner, EventQueue* queue);
    ~AnalyticsLogListener() override;

    void onEvent(const Record& record) override;
    void takeEvent(Record&& record) override;
    virtual void setDefaults(const Record& defaults);

private:
    Record m_defaults;
    [[maybe_unused]] SessionManager* m_owner; // kept for the owner, not used here
    EventQueue* m_queue;
};

} // namespace hxn::analytics
