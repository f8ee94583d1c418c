#pragma once
// The base of implementations that work on a dispatcher of their own and deliver to the game thread: the
// public object never deletes its implementation directly but calls deleteLater, which drops every
// pending delivery at once and deletes the implementation when its own work has finished, without
// blocking the caller.
#include "Nimbrel/source/core/TaskDispatcher.h"
#include "Vortel/modules/lang/InlineCallable.h"

#include <functional>
#include <mutex>

namespace hxn
{

class ServiceImplBase
{
public:
    ServiceImplBase();
    ServiceImplBase(const ServiceImplBase&) = delete;
    ServiceImplBase& operator=(const ServiceImplBase&) = delete;

    virtual bool hasPendingWork();
    virtual void waitForPendingWork();
    // Called once, under the mutex, when deletion begins.
    virtual void onDeleteLater() {}
    virtual void destroy() { delete this; }
    virtual ~ServiceImplBase();

    // Begins deletion; deletes now without pending work, else on a detached thread (counted with the
    // dispatcher's detached shutdowns, so the process waits for it at exit). Do not touch the object after.
    void deleteLater();
    // Queues the callable for the game thread, unless deletion has begun.
    void postEvent(lang::InlineCallable callable);

protected:
    TaskDispatcher& getDispatcher() noexcept { return m_dispatcher; }

private:
    void beginDelete();

    TaskDispatcher m_dispatcher;
    std::recursive_mutex m_mutex;
    bool m_deleted = false;
    const void* m_hookKey;
};

} // namespace hxn
