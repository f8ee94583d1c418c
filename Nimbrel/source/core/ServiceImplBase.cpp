#include "Nimbrel/source/core/ServiceImplBase.h"

#include "Nimbrel/source/core/MainThreadHook.h"
#include "Vortel/modules/lang/Thread.h"

namespace hxn
{

ServiceImplBase::ServiceImplBase() : m_dispatcher(true, false), m_hookKey(this) {}

ServiceImplBase::~ServiceImplBase()
{
    bool deleted;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        deleted = m_deleted;
    }
    if (!deleted)
    {
        // Deleted without deleteLater: only the base's empty hook remains to be called here.
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_deleted = true;
        core::uninstallHooks(m_hookKey);
    }
}

bool ServiceImplBase::hasPendingWork()
{
    return m_dispatcher.getThreadCount() != 0 || m_dispatcher.getPendingTaskCount() != 0;
}

void ServiceImplBase::waitForPendingWork()
{
    m_dispatcher.waitForCompletion();
}

void ServiceImplBase::beginDelete()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_deleted = true;
    core::uninstallHooks(m_hookKey);
    onDeleteLater();
}

void ServiceImplBase::postEvent(lang::InlineCallable callable)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_deleted || !callable)
        return;
    core::installHook(m_hookKey, std::move(callable));
}

void ServiceImplBase::deleteLater()
{
    beginDelete();
    if (!hasPendingWork())
    {
        core::uninstallHooks(m_hookKey);
        destroy();
        return;
    }
    TaskDispatcher::runDetached(
        [this]
        {
            waitForPendingWork();
            core::uninstallHooks(m_hookKey);
            destroy();
        });
}

} // namespace hxn
