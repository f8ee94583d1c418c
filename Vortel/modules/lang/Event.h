#pragma once
// Typed events. An event is a process-wide identity (id, optional name, listener signature) whose record
// lives in the event registry until exit; Event values are cheap handles to that record.
#include "Vortel/modules/lang/Identifier.h"

#include <atomic>
#include <cstdint>
#include <typeinfo>

namespace lang::event
{

struct EventInfo
{
    int32_t id = 0;
    Identifier name;                       // handle 0 ("<na>") when unnamed
    std::atomic<int64_t> listenerCount{0}; // listeners connected on any processor
    Identifier signature;
};

class EventBase
{
public:
    // The next free event id (ids start at 1).
    static int32_t nextId() noexcept;

    // Finds the record of the id in the registry or makes it; an existing record is kept as it is (the
    // name and signature given are then ignored).
    EventBase(int32_t id, const char* name, const char* signature);

    int32_t getId() const noexcept { return m_info->id; }
    Identifier name() const noexcept { return m_info->name; }
    Identifier signature() const noexcept { return m_info->signature; }
    EventInfo* getInfo() const noexcept { return m_info; }

    int64_t getListenerCount() const noexcept
    {
        return m_info->listenerCount.load(std::memory_order_relaxed);
    }
    void incrementListenerCount() const noexcept;
    // Never goes below zero.
    void decrementListenerCount() const noexcept;

    bool operator<(const EventBase& other) const noexcept { return getId() < other.getId(); }
    bool operator==(const EventBase& other) const noexcept { return getId() == other.getId(); }

private:
    EventInfo* m_info;
};

template <class Signature, class = void> class Event;

// An event whose listeners take the parameters P...
template <class... P> class Event<void(P...), void> : public EventBase
{
public:
    using Signature = void(P...);

    // A fresh unnamed event; its signature text is the run-time type name of this class.
    Event() : EventBase(nextId(), nullptr, typeid(Event).name()) {}
    explicit Event(int32_t id, const char* name = nullptr, const char* signatureText = nullptr)
        : EventBase(id, name, signatureText ? signatureText : typeid(Event).name())
    {
    }
};

} // namespace lang::event
