/*
 * Keeps one heap record per event id in a locked map, so event values made with the same id share
 * a name, a signature and a listener count. Construction finds or makes the record and stores its
 * pointer; counting then works on atomics through that pointer, without the lock.
 */
#include "Vortel/modules/lang/Event.h"

#include <mutex>
#include <unordered_map>

namespace lang::event
{

namespace
{

std::atomic<int32_t> g_nextId{1};

struct Registry
{
    std::unordered_map<int32_t, EventInfo*> records;
    std::mutex mutex;

    Registry() { records.max_load_factor(1.0f); }
};

// Never destroyed: links and events that outlive static destruction (detached threads, late static
// destructors) may still touch their records.
Registry& registry()
{
    static Registry* instance = new Registry;
    return *instance;
}

} // namespace

int32_t EventBase::nextId() noexcept
{
    return g_nextId.fetch_add(1, std::memory_order_relaxed);
}

EventBase::EventBase(int32_t id, const char* name, const char* signature)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    EventInfo*& slot = r.records[id];
    if (!slot)
    {
        auto* info = new EventInfo;
        info->id = id;
        if (name)
            info->name = Identifier(name);
        if (signature)
            info->signature = Identifier(signature);
        slot = info;
    }
    m_info = slot;
}

void EventBase::incrementListenerCount() const noexcept
{
    m_info->listenerCount.fetch_add(1, std::memory_order_relaxed);
}

void EventBase::decrementListenerCount() const noexcept
{
    // A plain fetch_sub could take the count below zero. A failed exchange reloads count, so the
    // loop checks it again and stops at 0.
    int64_t count = m_info->listenerCount.load(std::memory_order_relaxed);
    while (count > 0 &&
           !m_info->listenerCount.compare_exchange_weak(count, count - 1, std::memory_order_relaxed))
    {
    }
}

} // namespace lang::event
