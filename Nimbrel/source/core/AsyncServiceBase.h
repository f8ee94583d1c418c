#pragma once
// The base of every service implementation: its own thread runs the delivery loop of its own HTTP task
// queue (every HTTP completion of the service runs there), and callables it posts reach the game thread
// through the main-thread hook, skipped once the service (or the owner it posts for) is gone.
#include "Nimbrel/source/core/AsyncHttpClient.h"
#include "Nimbrel/source/core/MainThreadHook.h"
#include "Vortel/modules/lang/InlineCallable.h"
#include "Vortel/modules/lang/Object.h"
#include "Vortel/modules/net/HttpTaskQueue.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

namespace lang
{
class Thread;
}

namespace hxn
{
class IdentitySessionBase;
class Request;
class ServiceRequest;
} // namespace hxn

namespace hxn::core
{

// The liveness of a service that posts on behalf of another: its callables run under the owner's entry
// in the live list and, in addition, only while this guard says the service itself is still there.
struct ServicePostGuard
{
    std::recursive_mutex lock;
    bool live = true;
};

class AsyncServiceBase
{
public:
    using SessionRef = std::weak_ptr<IdentitySessionBase>;
    using ClientMethod = void (AsyncHttpClient::*)(SessionRef, const ServiceRequest&, net::HttpTaskQueue&,
                                                   SuccessCallback, ErrorCallback, bool);

    explicit AsyncServiceBase(bool synchronizedCallbacks);
    // Posts on behalf of another service (not owned), under its state and liveness.
    AsyncServiceBase(AsyncServiceBase* owner, bool synchronizedCallbacks);
    virtual ~AsyncServiceBase();
    AsyncServiceBase(const AsyncServiceBase&) = delete;
    AsyncServiceBase& operator=(const AsyncServiceBase&) = delete;

    // Stops posting for this service (its queued callables are dropped), stops the HTTP queue and joins
    // the service thread; derived services call it first in their destructors. Calling it again does
    // nothing more.
    void stopThread();
    // True when called on the service thread (where every HTTP completion of the service runs).
    bool isServiceThread() const noexcept;
    // True on any thread the service's destruction stops and joins: the service thread, and those a
    // derived service adds.
    virtual bool isOwnThread() const noexcept { return isServiceThread(); }

    // Queue a callable for the game thread (an empty callable is not posted). A small callable travels
    // inside the queue's entry, without a heap allocation (see lang::InlineCallable).
    void postEvent(lang::InlineCallable fn) const;
    // A callable small enough for the queue's entry, made there in place by the usual post (a service
    // posting for itself, without its mutex around its callables: see doPostEventDelay).
    template <class F, class D = std::decay_t<F>,
              class = std::enable_if_t<!std::is_same_v<D, lang::InlineCallable> && std::is_invocable_v<D&> &&
                                       lang::InlineCallable::fitsInline<D>()>>
    void postEvent(F&& fn) const
    {
        if constexpr (std::is_constructible_v<bool, const D&>)
            if (!static_cast<bool>(fn))
                return;
        if (!m_postGuard && !m_synchronizedCallbacks &&
            emplaceToListedOwner(m_hookOwner.load(std::memory_order_acquire), std::forward<F>(fn)))
            return;
        postEvent(lang::InlineCallable(std::forward<F>(fn)));
    }
    void postEventDelay(lang::InlineCallable fn, float delaySeconds) const;
    void doPostEventDelay(float delaySeconds, lang::InlineCallable&& fn, bool lockOwner) const;

    void sessionHttpGet(SessionRef session, const ServiceRequest& request, SuccessCallback success,
                        ErrorCallback error, bool quiet = false);
    void sessionHttpPost(SessionRef session, const ServiceRequest& request, SuccessCallback success,
                         ErrorCallback error, bool quiet = false);
    void sessionHttpPut(SessionRef session, const ServiceRequest& request, SuccessCallback success,
                        ErrorCallback error, bool quiet = false);
    void sessionHttpDel(SessionRef session, const ServiceRequest& request, SuccessCallback success,
                        ErrorCallback error, bool quiet = false);
    // Calls the client method; an hxn::Exception it throws reaches error as code 500 on the game thread.
    void invokeAsyncHttpMethod(ClientMethod method, SessionRef session, const ServiceRequest& request,
                               net::HttpTaskQueue& queue, SuccessCallback success, ErrorCallback error,
                               bool quiet);

    // Plain calls without a session.
    void httpGet(const Request& request, SuccessCallback success, ErrorCallback error, bool quiet = false);
    void httpPost(const Request& request, SuccessCallback success, ErrorCallback error, bool quiet = false);
    void httpHead(const Request& request, SuccessCallback success, ErrorCallback error, bool quiet = false);

    net::HttpTaskQueue& getHttpQueue() noexcept { return m_httpQueue; }
    std::recursive_mutex& getMutex() const noexcept { return m_mutex; }
    bool isStopped() const;

private:
    using PlainMethod = void (AsyncHttpClient::*)(const Request&, net::HttpTaskQueue&, SuccessCallback,
                                                  ErrorCallback, bool);
    void invokePlainHttpMethod(PlainMethod method, const Request& request, SuccessCallback success,
                               ErrorCallback error, bool quiet);
    // Wraps the callable for the owner: guarded by this service's own liveness (only for a service that
    // posts on another's behalf).
    void guardForOwner(lang::InlineCallable& fn) const;
    // The body of postEvent and postEventDelay; fn is moved from.
    void post(lang::InlineCallable& fn, float delaySeconds) const;
    void postStartFailure(const std::exception& failure, const ErrorCallback& error);

    mutable std::recursive_mutex m_mutex;
    net::HttpTaskQueue m_httpQueue;
    lang::Ptr<lang::Thread> m_thread;
    AsyncServiceBase* m_owner;
    std::shared_ptr<ServicePostGuard> m_postGuard; // only for a service posting on another's behalf
    bool m_stopped = false;
    // This service's hook tokens, looked up at the first post and again after its hooks were removed
    // (guarded by m_mutex), each in a cell of its own that does not change once made. A post reads the
    // current cell through m_hookToken without the mutex, so replaced cells stay while the service lives.
    mutable std::vector<std::unique_ptr<const std::shared_ptr<HookOwnerToken>>> m_hookTokenCells;
    mutable std::atomic<const std::shared_ptr<HookOwnerToken>*> m_hookToken{nullptr};
    mutable std::atomic<HookOwnerToken*> m_hookOwner{nullptr}; // the current cell's token, for postEvent
    bool m_synchronizedCallbacks;
};

// Destroys a service made by makeSharedService. Its last reference may go on one of its own threads (an
// answer that holds it while the owner lets go); its destruction joins that thread, so it is then handed
// to a thread of its own.
void destroySharedService(AsyncServiceBase* service) noexcept;

template <class Service, class... Args> std::shared_ptr<Service> makeSharedService(Args&&... args)
{
    return std::shared_ptr<Service>(new Service(std::forward<Args>(args)...),
                                    [](Service* service) { destroySharedService(service); });
}

} // namespace hxn::core
