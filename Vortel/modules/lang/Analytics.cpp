#include "Vortel/modules/lang/Analytics.h"

#include "Vortel/modules/lang/Log.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace lang::analytics
{

namespace
{

// The listener set is copied on every change and each delivery holds a counted reference to the copy it
// iterates, so listeners may be added and removed (the analytics service does so at every suspend and
// resume) while other threads log. Removal waits until no delivery on another thread still holds a copy
// with the removed listener in it, so a listener may be destroyed once removeListener has returned.
using ListenerSet = std::set<Listener*>;

struct ListenerState
{
    std::mutex mutex;
    std::shared_ptr<const ListenerSet> listeners;
    std::atomic<bool> any{false};
};

ListenerState& state()
{
    static ListenerState* s = new ListenerState; // never destroyed: events may be logged during exit
    return *s;
}

thread_local int t_delivering = 0;

std::shared_ptr<const ListenerSet> snapshot()
{
    ListenerState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.listeners;
}

} // namespace

Listener::~Listener() = default;

void Listener::takeEvent(Record&& record)
{
    onEvent(record);
}

void logEvent(const std::string& name, const std::map<std::string, std::string>& parameters)
{
    if (!state().any.load(std::memory_order_acquire))
        return;
    const std::shared_ptr<const ListenerSet> listeners = snapshot();
    if (!listeners)
        return;
    Record record;
    record.time = log::currentTimeMillis();
    record.name = name;
    record.parameters = parameters;
    ++t_delivering;
    if (listeners->size() == 1)
        (*listeners->begin())->takeEvent(std::move(record));
    else
        for (Listener* listener : *listeners)
            listener->onEvent(record);
    --t_delivering;
}

void addListener(Listener* listener) noexcept
{
    if (!listener)
        return;
    try
    {
        ListenerState& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.listeners && s.listeners->count(listener))
            return;
        auto next =
            s.listeners ? std::make_shared<ListenerSet>(*s.listeners) : std::make_shared<ListenerSet>();
        next->insert(listener);
        s.listeners = std::move(next);
        s.any.store(true, std::memory_order_release);
    }
    catch (...)
    {
    }
}

void removeListener(Listener* listener) noexcept
{
    ListenerState& s = state();
    std::shared_ptr<const ListenerSet> previous;
    try
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.listeners || !s.listeners->count(listener))
            return;
        previous = s.listeners;
        if (previous->size() == 1)
        {
            s.listeners.reset();
            s.any.store(false, std::memory_order_release);
        }
        else
        {
            auto next = std::make_shared<ListenerSet>(*previous);
            next->erase(listener);
            s.listeners = std::move(next);
        }
    }
    catch (...)
    {
        return;
    }
    // A removal from inside a delivery on this thread cannot wait for that delivery: it returns at once.
    if (t_delivering > 0)
        return;
    while (previous.use_count() > 1)
        std::this_thread::yield();
}

bool hasListeners() noexcept
{
    return state().any.load(std::memory_order_acquire);
}

} // namespace lang::analytics
