/*
 * Runs a service's HTTP completions on a thread of its own and carries its callables to the game
 * thread while the service lives. Requests go to the shared AsyncHttpClient together with
 * m_httpQueue, whose run loop is the body of the service thread. Posts take a short path under a
 * cached hook token when they can, and otherwise pass through post and doPostEventDelay, which
 * looks the token up under m_mutex. Stopping has a fixed order: raise m_stopped, remove the hooks,
 * turn off the post guard, stop the queue, join the thread.
 */
#include "Nimbrel/source/core/AsyncServiceBase.h"

#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/MainThreadHook.h"
#include "Nimbrel/source/core/Request.h"
#include "Nimbrel/source/core/ServiceRequest.h"
#include "Nimbrel/source/core/Services.h"
#include "Vortel/modules/lang/Event.h"
#include "Vortel/modules/lang/Thread.h"
#include "Vortel/modules/net/HttpTypes.h"

#include <system_error>
#include <thread>

namespace hxn::core
{

AsyncServiceBase::AsyncServiceBase(bool synchronizedCallbacks)
    : AsyncServiceBase(nullptr, synchronizedCallbacks)
{
}

// The new thread may enter m_httpQueue.run() as soon as it is constructed, so m_httpQueue must
// stay declared before m_thread. A null owner, or the service itself as owner, leaves m_postGuard
// null; later code reads that as "posts for itself".
AsyncServiceBase::AsyncServiceBase(AsyncServiceBase* owner, bool synchronizedCallbacks)
    : m_thread(new lang::Thread([this] { m_httpQueue.run(); }, true)), m_owner(owner ? owner : this),
      m_postGuard(owner && owner != this ? std::make_shared<ServicePostGuard>() : nullptr),
      m_synchronizedCallbacks(synchronizedCallbacks)
{
}

AsyncServiceBase::~AsyncServiceBase()
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_stopped = true;
    }
    // Outside the service's own mutex: uninstalling waits for a callable of this service that is
    // running on the game thread, and that callable may take the mutex.
    uninstallHooks(this);
    stopThread();
    // By now the service thread has been joined, so this removal comes after the last post that
    // thread could make.
    uninstallHooks(this);
}

void AsyncServiceBase::stopThread()
{
    // Derived services call this first in their destructors: from here on nothing more is posted for
    // this service and none of its queued callables runs (or is still running on the game thread) while
    // the derived members go.
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_stopped = true;
    }
    uninstallHooks(this);
    // Callables posted for another service are queued under the owner's token, which
    // uninstallHooks(this) does not touch; the guard turns them off instead. Taking its lock waits
    // for one that is running, and because the mutex is recursive a callable may itself stop the
    // service.
    if (m_postGuard)
    {
        std::lock_guard<std::recursive_mutex> hold(m_postGuard->lock);
        m_postGuard->live = false;
    }
    // The thread's body is the queue's run loop, so the queue has to be stopped before the join or
    // the join could wait forever. The joinable test lets the base destructor call this again
    // after a derived one did.
    m_httpQueue.stop();
    if (m_thread && m_thread->isJoinable())
        m_thread->join();
}

bool AsyncServiceBase::isServiceThread() const noexcept
{
    return m_thread && m_thread->isCurrent();
}

void destroySharedService(AsyncServiceBase* service) noexcept
{
    if (service == nullptr)
        return;
    // Asked before destruction begins, while the virtual call still reaches a derived service's
    // override and so counts its additional threads.
    if (service->isOwnThread())
    {
        try
        {
            // The thread is detached, so the service may still be in the middle of its destruction
            // when this function returns.
            std::thread([service] { delete service; }).detach();
        }
        catch (const std::system_error&)
        {
            // No thread to hand it to: kept rather than joined from inside.
        }
        return;
    }
    delete service;
}

bool AsyncServiceBase::isStopped() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_stopped;
}

void AsyncServiceBase::guardForOwner(lang::InlineCallable& fn) const
{
    if (!fn)
        return;
    // The wrapper shares ownership of the guard and never touches the service, so it can still be
    // run after the service is gone; it then finds live false and drops the inner callable. The
    // guard stays locked during the call, which is what stopThread waits on.
    fn = [guard = m_postGuard, inner = std::move(fn)]() mutable
    {
        std::lock_guard<std::recursive_mutex> hold(guard->lock);
        if (guard->live)
            inner();
    };
}

void AsyncServiceBase::postEvent(lang::InlineCallable fn) const
{
    // The usual post: a service posting for itself, without its mutex around its callables, under the
    // token it looked up at its first post (see doPostEventDelay for why the mutex is not needed).
    if (!m_postGuard && !m_synchronizedCallbacks && fn &&
        postToListedOwner(m_hookOwner.load(std::memory_order_acquire), std::move(fn)))
        return;
    // Reached when the short path does not apply or refuses, for example at the first post, before
    // m_hookOwner has been set. fn is used again here, so a refused short post must leave it
    // intact.
    post(fn, 0.0f);
}

void AsyncServiceBase::postEventDelay(lang::InlineCallable fn, float delaySeconds) const
{
    post(fn, delaySeconds);
}

void AsyncServiceBase::post(lang::InlineCallable& fn, float delaySeconds) const
{
    // Two stop flags matter for a service posting for another: its own, tested here, and the
    // owner's, tested in doPostEventDelay. The guard is wrapped first and the owner's mutex around
    // it, so at run time the owner's mutex is taken before the guard's lock.
    if (m_postGuard)
    {
        if (isStopped())
            return;
        guardForOwner(fn);
    }
    m_owner->doPostEventDelay(delaySeconds, std::move(fn), m_synchronizedCallbacks);
}

void AsyncServiceBase::doPostEventDelay(float delaySeconds, lang::InlineCallable&& fn, bool lockOwner) const
{
    if (!fn)
        return;
    // Here this is already the owner, since post calls through m_owner; the mutex held around the
    // callable is therefore the owner's, not that of the service that posted.
    if (lockOwner)
    {
        const AsyncServiceBase* owner = this;
        fn = [owner, inner = std::move(fn)]() mutable
        {
            std::lock_guard<std::recursive_mutex> hold(owner->m_mutex);
            inner();
        };
    }
    // While the token is listed the service's mutex is not needed: stopping sets m_stopped and then
    // removes the hooks, which marks the token dead, so a callable queued under it now runs only as one
    // posted before the stop would.
    if (const std::shared_ptr<HookOwnerToken>* token = m_hookToken.load(std::memory_order_acquire);
        token && isHookOwnerTokenListed(*token))
    {
        installHook(*token, std::move(fn), delaySeconds);
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Tested under the mutex and before the lookup, so a service that has stopped does not obtain
    // a new token after its hooks were removed.
    if (m_stopped)
        return;
    // Read again under the mutex, as another thread may have filled in a cell since the check
    // above. On a first post the pointer is null and a cell is made; a second post finds that cell
    // listed and returns before locking.
    const std::shared_ptr<HookOwnerToken>* token = m_hookToken.load(std::memory_order_relaxed);
    if (!token || !isHookOwnerTokenListed(*token))
    {
        m_hookTokenCells.push_back(
            std::make_unique<const std::shared_ptr<HookOwnerToken>>(findHookOwnerToken(this)));
        token = m_hookTokenCells.back().get();
        // Release order pairs with the acquire loads in the posting paths: a thread that sees the
        // pointer also sees the finished cell behind it.
        m_hookToken.store(token, std::memory_order_release);
        m_hookOwner.store(token->get(), std::memory_order_release);
    }
    installHook(*token, std::move(fn), delaySeconds);
}

void AsyncServiceBase::postStartFailure(const std::exception& failure, const ErrorCallback& error)
{
    if (!error)
        return;
    net::HttpError report;
    report.code = 500;
    report.message = failure.what();
    // Both values are copied into the callable because it runs after this call has returned; it is
    // mutable so that the report can be moved out.
    postEvent([error, report]() mutable { error(std::move(report)); });
}

void AsyncServiceBase::invokeAsyncHttpMethod(ClientMethod method, SessionRef session,
                                             const ServiceRequest& request, net::HttpTaskQueue& queue,
                                             SuccessCallback success, ErrorCallback error, bool quiet)
{
    // success is moved into the client call but error is copied, since the handler below still
    // needs it. Exceptions of types other than hxn::Exception pass on to the caller.
    try
    {
        (AsyncHttpClient::instance().*method)(std::move(session), request, queue, std::move(success), error,
                                              quiet);
    }
    catch (const Exception& failure)
    {
        postStartFailure(failure, error);
    }
}

void AsyncServiceBase::sessionHttpGet(SessionRef session, const ServiceRequest& request,
                                      SuccessCallback success, ErrorCallback error, bool quiet)
{
    // The typed variable selects the overload that takes a session; httpGet picks the plain one
    // from the same name through its PlainMethod parameter.
    ClientMethod method = &AsyncHttpClient::get;
    invokeAsyncHttpMethod(method, std::move(session), request, m_httpQueue, std::move(success),
                          std::move(error), quiet);
}

void AsyncServiceBase::sessionHttpPost(SessionRef session, const ServiceRequest& request,
                                       SuccessCallback success, ErrorCallback error, bool quiet)
{
    ClientMethod method = &AsyncHttpClient::post;
    invokeAsyncHttpMethod(method, std::move(session), request, m_httpQueue, std::move(success),
                          std::move(error), quiet);
}

void AsyncServiceBase::sessionHttpPut(SessionRef session, const ServiceRequest& request,
                                      SuccessCallback success, ErrorCallback error, bool quiet)
{
    ClientMethod method = &AsyncHttpClient::put;
    invokeAsyncHttpMethod(method, std::move(session), request, m_httpQueue, std::move(success),
                          std::move(error), quiet);
}

void AsyncServiceBase::sessionHttpDel(SessionRef session, const ServiceRequest& request,
                                      SuccessCallback success, ErrorCallback error, bool quiet)
{
    ClientMethod method = &AsyncHttpClient::del;
    invokeAsyncHttpMethod(method, std::move(session), request, m_httpQueue, std::move(success),
                          std::move(error), quiet);
}

void AsyncServiceBase::invokePlainHttpMethod(PlainMethod method, const Request& request,
                                             SuccessCallback success, ErrorCallback error, bool quiet)
{
    // Same handling as invokeAsyncHttpMethod, but the queue is fixed to the service's own.
    try
    {
        (AsyncHttpClient::instance().*method)(request, m_httpQueue, std::move(success), error, quiet);
    }
    catch (const Exception& failure)
    {
        postStartFailure(failure, error);
    }
}

void AsyncServiceBase::httpGet(const Request& request, SuccessCallback success, ErrorCallback error,
                               bool quiet)
{
    invokePlainHttpMethod(&AsyncHttpClient::get, request, std::move(success), std::move(error), quiet);
}

void AsyncServiceBase::httpPost(const Request& request, SuccessCallback success, ErrorCallback error,
                                bool quiet)
{
    invokePlainHttpMethod(&AsyncHttpClient::post, request, std::move(success), std::move(error), quiet);
}

void AsyncServiceBase::httpHead(const Request& request, SuccessCallback success, ErrorCallback error,
                                bool quiet)
{
    invokePlainHttpMethod(&AsyncHttpClient::head, request, std::move(success), std::move(error), quiet);
}

// The three lifecycle events the entry points dispatch: foreground, background, quit.
const lang::event::Event<void()>& foregroundEvent()
{
    // A function-local static is built on the first call, with thread-safe initialization, so
    // listeners and dispatchers share one event whatever the order in which they first ask for it.
    static const lang::event::Event<void()> event;
    return event;
}

const lang::event::Event<void()>& backgroundEvent()
{
    static const lang::event::Event<void()> event;
    return event;
}

const lang::event::Event<void()>& quitEvent()
{
    static const lang::event::Event<void()> event;
    return event;
}

} // namespace hxn::core
