#pragma once
// One listener connection of an event on an event processor.
#include "Vortel/modules/lang/Object.h"

#include <cstdint>
#include <functional>

namespace lang::event
{

class EventProcessor;

// Optional owner recorded by a link.
class EventListener
{
public:
    virtual ~EventListener();
};

class Link : public Object
{
public:
    enum Status : int32_t
    {
        Connected = 0,
        Disconnected = 1,
        Detached = 2
    };
    // Asked for a new status; answers the status the link then has.
    using StatusCallback = std::function<Status(Link*, Status)>;

    Link(StatusCallback callback, EventListener* owner, EventProcessor* processor);
    // Disconnects a connected link, then detaches it.
    ~Link() override;
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // Disconnected -> Connected; otherwise nothing.
    void connect();
    // Connected -> Disconnected; otherwise nothing.
    void disconnect();
    // Final state. A connected link is disconnected first, so that no stored listener keeps pointing to it.
    void detach();
    Status getStatus() const noexcept { return m_status; }
    bool isConnected() const noexcept { return m_status == Connected; }

    EventListener* getOwner() const noexcept { return m_owner; }
    EventProcessor* getProcessor() const noexcept { return m_processor; }

private:
    friend class EventProcessor;
    // Used when the stored listener itself goes (its processor's storage is destroyed): no call back.
    void markDetached() noexcept { m_status = Detached; }

    StatusCallback m_callback;
    Status m_status = Disconnected;
    EventListener* m_owner;
    EventProcessor* m_processor;
};

} // namespace lang::event
