#include "Vortel/modules/lang/Analytics.h"

#include "Vortel/modules/lang/Log.h"

#include <atomic>
#include <set>

namespace lang::analytics
{

namespace
{

std::atomic<std::set<Listener*>*> g_listeners{nullptr};

} // namespace

Listener::~Listener() = default;

void logEvent(const std::string& name, const std::map<std::string, std::string>& parameters)
{
    std::set<Listener*>* listeners = g_listeners.load(std::memory_order_acquire);
    if (!listeners)
        return;
    Record record;
    record.time = log::currentTimeMillis();
    record.name = name;
    record.parameters = parameters;
    for (Listener* listener : *listeners)
        listener->onEvent(record);
}

void addListener(Listener* listener) noexcept
{
    if (!listener)
        return;
    try
    {
        std::set<Listener*>* listeners = g_listeners.load(std::memory_order_acquire);
        if (!listeners)
        {
            listeners = new std::set<Listener*>;
            g_listeners.store(listeners, std::memory_order_release);
        }
        listeners->insert(listener);
    }
    catch (...)
    {
    }
}

void removeListener(Listener* listener) noexcept
{
    std::set<Listener*>* listeners = g_listeners.load(std::memory_order_acquire);
    if (!listeners)
        return;
    listeners->erase(listener);
    if (listeners->empty())
    {
        g_listeners.store(nullptr, std::memory_order_release);
        delete listeners;
    }
}

bool hasListeners() noexcept
{
    return g_listeners.load(std::memory_order_acquire) != nullptr;
}

} // namespace lang::analytics
