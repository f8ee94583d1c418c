/*
 * Asks the network time service for the time, either for an object with listeners that retries
 * until it succeeds, or once for a single callback. The service's callbacks carry only a serial
 * number, which Find looks up in the static list of live requests, so an answer for a request that
 * has been cleared goes nowhere. Retries need Poll to be called regularly, since no timer runs
 * here.
 */
#include "game/liveops/ServerTimeRequest.h"

#include <string>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/input/Time.h"
#include "game/core/GameConstants.h"
#include "game/services/NetworkTimeService.h"
#include "game/services/OnlineServicesManager.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void ServerTimeRequest::Ctor()
{
    m_serial = ++s_nextSerial;
    // Any negative value means that no retry is planned; Poll tests for this.
    m_retryAt = -1.0f;
}

void ServerTimeRequest::Join()
{
    if (s_live == nullptr)
        s_live = rt::NewObject<rt::List<ServerTimeRequest*>>();
    if (!s_live->Contains(this))
        s_live->Add(this);
}

// Cancels the request as well as dropping its listeners: once off the live list, it can no longer
// be found by its serial. To use it again, add the handlers anew and call Start.
void ServerTimeRequest::ClearHandlers()
{
    m_received = nullptr;
    m_once = nullptr;
    m_started = false;
    m_pending = false;
    m_retryAt = -1.0f;
    if (s_live != nullptr)
        s_live->Remove(this);
}

ServerTimeRequest* ServerTimeRequest::Find(int32_t serial)
{
    if (s_live == nullptr)
        return nullptr;
    for (int32_t i = 0; i < s_live->get_Count(); ++i)
        if (s_live->get_Item(i)->m_serial == serial)
            return s_live->get_Item(i);
    return nullptr;
}

bool ServerTimeRequest::IsReachable()
{
    return TE::Application::get_internetReachability() != TE::NetworkReachability::NotReachable;
}

// Clamps instead of cutting off the high bits: 3000000000 becomes 2147483647, where a plain cast
// would typically turn it negative.
int32_t ServerTimeRequest::ToSeconds(int64_t seconds)
{
    if (seconds > INT32_MAX)
        return INT32_MAX;
    if (seconds < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(seconds);
}

void ServerTimeRequest::Start()
{
    Join();
    // Set before the early returns, because Poll and a failed answer retry only a started request.
    m_started = true;
    if (m_pending)
        return;
    game::NetworkTimeService* service = OnlineServicesManager::get_NetworkTime();
    // Without a service or a network no call is made; a retry is planned, and Poll comes back here
    // until one can be sent.
    if (service == nullptr || !IsReachable())
    {
        m_retryAt = TE::Time::get_realtimeSinceStartup() + kRetrySeconds;
        return;
    }
    // Set before the call, since OnAnswer drops answers while nothing is pending, and an answer
    // given during Sync itself would be lost.
    m_pending = true;
    m_retryAt = -1.0f;
    const int32_t serial = m_serial;
    NetworkTimeBinding::Sync(
        service,
        [serial](int64_t seconds)
        {
            if (ServerTimeRequest* request = Find(serial))
                request->OnAnswer(true, seconds);
        },
        [serial](int, const std::string&)
        {
            if (ServerTimeRequest* request = Find(serial))
                request->OnAnswer(false, 0);
        });
}

void ServerTimeRequest::OnAnswer(bool success, int64_t seconds)
{
    if (!m_pending)
        return;
    m_pending = false;
    if (!success)
    {
        // After a failure the wait starts from the moment of the answer. After a success no retry
        // time is set, so Poll stays idle until Start is called again.
        if (m_started)
            m_retryAt = TE::Time::get_realtimeSinceStartup() + kRetrySeconds;
        return;
    }
    if (ServerTimeReceived* handlers = m_received)
        handlers->Invoke(ToSeconds(seconds));
}

void ServerTimeRequest::Poll()
{
    if (m_started && !m_pending && m_retryAt >= 0.0f && TE::Time::get_realtimeSinceStartup() >= m_retryAt)
        Start();
}

// Makes one attempt without retry and leaves this object's own listeners and state alone. When
// offline, the callback gets false and 0 before the method returns.
void ServerTimeRequest::RequestOnce(ServerTimeAnswer* callback)
{
    game::NetworkTimeService* service = OnlineServicesManager::get_NetworkTime();
    if (service == nullptr || !IsReachable())
    {
        if (callback != nullptr)
            callback->Invoke(false, 0);
        return;
    }
    // The callback lives in a request of its own (the service's callbacks hold only its serial), so the
    // answer reaches it only while that is alive.
    auto* once = rt::NewObject<ServerTimeRequest>();
    once->m_pending = true;
    once->m_once = callback;
    // The live list is what keeps this new request referenced until its answer comes.
    once->Join();
    const int32_t serial = once->m_serial;
    NetworkTimeBinding::Sync(
        service,
        [serial](int64_t seconds)
        {
            if (ServerTimeRequest* request = Find(serial))
                request->OnOnceAnswer(true, seconds);
        },
        [serial](int, const std::string&)
        {
            if (ServerTimeRequest* request = Find(serial))
                request->OnOnceAnswer(false, 0);
        });
}

void ServerTimeRequest::OnOnceAnswer(bool success, int64_t seconds)
{
    // Taken out first because ClearHandlers wipes the field. The request leaves the live list
    // before the callback runs, so a second answer finds nothing and the callback may safely ask
    // again.
    ServerTimeAnswer* callback = m_once;
    m_once = nullptr;
    ClearHandlers();
    if (callback != nullptr)
        callback->Invoke(success, success ? ToSeconds(seconds) : 0);
}

void ServerTimeRequest::RegisterClass(rt::Image* image)
{
    using R = ServerTimeRequest;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::RegisterDelegate<ServerTimeReceived>(image, game::kGameNamespace, "ServerTimeReceived");
    rt::RegisterDelegate<ServerTimeAnswer>(image, game::kGameNamespace, "ServerTimeAnswer");
    // The answer handlers and Find are not registered; they are reached only from the callbacks
    // above.
    rt::ClassBuilder<R>(image, game::kGameNamespace, "ServerTimeRequest", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(R, m_serial, P)
        .TORVO_RT_FIELD(R, m_received, P)
        .TORVO_RT_FIELD(R, m_started, P)
        .TORVO_RT_FIELD(R, m_pending, P)
        .TORVO_RT_FIELD(R, m_retryAt, P)
        .TORVO_RT_FIELD(R, m_once, P)
        .TORVO_RT_STATIC_FIELD(R, s_live, P)
        .TORVO_RT_STATIC_FIELD(R, s_nextSerial, P)
        .constructor<&R::Ctor>()
        .TORVO_RT_METHOD(R, add_TimeReceived)
        .TORVO_RT_METHOD(R, remove_TimeReceived)
        .TORVO_RT_METHOD(R, ClearHandlers)
        .TORVO_RT_METHOD(R, Start)
        .TORVO_RT_METHOD(R, RequestOnce)
        .TORVO_RT_METHOD(R, Poll)
        .TORVO_RT_METHOD(R, get_IsPending);
}
