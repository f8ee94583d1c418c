/*
 * Asks the network-time service for the time and matches its answers to waiting objects by serial
 * number, not by pointer. Clocks and one-shot requests draw serials from one counter but wait in
 * separate live lists; a callback whose serial is no longer listed does nothing. A successful
 * clock answer settles the clock's own state first, then moves the session timers, then tells the
 * listeners.
 */
#include "game/ui/menus/ServerTimeSync.h"

#include <string>

#include "engine/scripting/api/core/Application.h"
#include "game/core/GameConstants.h"
#include "game/liveops/SessionTimerManager.h"
#include "game/services/NetworkTimeService.h"
#include "game/services/OnlineServicesManager.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Time.h"

namespace TE = TorvoEngine;

void ServerTimeSync::Ctor()
{
    m_isSyncing = false;
    m_outOfSync = true;
    m_synced = nullptr;
    m_serial = 0;
}

// Turns a callback's serial back into the waiting clock, or null once that request has ended. Zero
// is refused at once because it is the idle value of m_serial.
ServerTimeSync* ServerTimeSync::Find(int32_t serial)
{
    if (s_live == nullptr || serial == 0)
        return nullptr;
    for (int32_t i = 0; i < s_live->get_Count(); ++i)
        if (s_live->get_Item(i)->m_serial == serial)
            return s_live->get_Item(i);
    return nullptr;
}

void ServerTimeSync::Sync()
{
    if (m_isSyncing)
        return;
    m_isSyncing = true;
    // Set before the network check, so an attempt made offline leaves even a previously synced
    // clock out of sync.
    m_outOfSync = true;
    if (TE::Application::get_internetReachability() == TE::NetworkReachability::NotReachable)
    {
        m_isSyncing = false;
        return;
    }
    game::NetworkTimeService* service = OnlineServicesManager::get_NetworkTime();
    if (service == nullptr)
    {
        // No service to ask: the request fails at once rather than waiting for an answer that never comes.
        OnSyncFailed(-1, rt::StringNew("no network-time service"));
        return;
    }
    if (s_live == nullptr)
        s_live = rt::NewObject<rt::List<ServerTimeSync*>>();
    // The counter is raised before use, so the first serial is 1 and 0 stays free to mean no
    // request. Serial and list entry are in place before the service is called, so an answer
    // delivered from inside that call would still find this clock.
    m_serial = ++s_nextSerial;
    if (!s_live->Contains(this))
        s_live->Add(this);
    const int32_t serial = m_serial;
    NetworkTimeBinding::Sync(
        service,
        [serial](int64_t time)
        {
            if (ServerTimeSync* clock = Find(serial))
                clock->OnSyncSucceeded(time);
        },
        [serial](int code, const std::string& message)
        {
            if (ServerTimeSync* clock = Find(serial))
                clock->OnSyncFailed(code, rt::StringNew(message.c_str()));
        });
}

void ServerTimeSync::OnSyncSucceeded(int64_t time)
{
    // The request is closed before anyone is notified, so a listener may call Sync again from its
    // handler. If the device-time route gets here while request 5 is out, the clock leaves the
    // list and the later answer to 5 finds nothing.
    m_isSyncing = false;
    m_outOfSync = false;
    m_serial = 0;
    if (s_live != nullptr)
        s_live->Remove(this);
    // The session timers keep the game's one server clock: a fresh answer moves it on too, unless its
    // own request is out (that answer follows).
    SessionTimerManager* timers = Singleton<SessionTimerManager>::s_instance;
    // A negative time is kept from the session timers, though the listeners below still receive
    // it.
    if (!TE::Object::RtIsNull(timers) && time >= 0 && !timers->m_syncPending)
        timers->OnServerTime(time);
    if (m_synced != nullptr)
        m_synced->Invoke(time);
}

void ServerTimeSync::OnSyncSucceededWithDeviceTime()
{
    // UTC now, not the local wall time: a local reading would be off by the zone's offset.
    OnSyncSucceeded(rt::DateTime::get_UtcNow().ToUnixSeconds());
}

// The listeners are not told of a failure; it shows in get_IsOutOfSync staying true. Clearing the
// flag and the serial lets the next Sync start a new request.
void ServerTimeSync::OnSyncFailed(int32_t, rt::String*)
{
    m_isSyncing = false;
    m_outOfSync = true;
    m_serial = 0;
    if (s_live != nullptr)
        s_live->Remove(this);
}

void ServerTimeSync::RequestServerTime(ServerTimeSyncAnswer* callback)
{
    auto* request = rt::NewObject<ServerTimeSyncRequest>(callback);
    game::NetworkTimeService* service = OnlineServicesManager::get_NetworkTime();
    if (service == nullptr)
    {
        // The constructor has already listed the request, and with no service no callback will
        // take it out, so it is removed here before failing.
        ServerTimeSyncRequest::Take(request->m_serial);
        request->OnFailed();
        return;
    }
    const int32_t serial = request->m_serial;
    NetworkTimeBinding::Sync(
        service,
        [serial](int64_t time)
        {
            if (ServerTimeSyncRequest* taken = ServerTimeSyncRequest::Take(serial))
                taken->OnSucceeded(time);
        },
        [serial](int, const std::string&)
        {
            if (ServerTimeSyncRequest* taken = ServerTimeSyncRequest::Take(serial))
                taken->OnFailed();
        });
}

void ServerTimeSyncRequest::Ctor(ServerTimeSyncAnswer* callback)
{
    m_callback = callback;
    m_serial = ++ServerTimeSync::s_nextSerial;
    if (s_live == nullptr)
        s_live = rt::NewObject<rt::List<ServerTimeSyncRequest*>>();
    s_live->Add(this);
}

// Finds and removes in one step, which makes an answer one-time: if the service called back twice
// for serial 7, the second Take(7) would return null and the caller's callback would not run
// again.
ServerTimeSyncRequest* ServerTimeSyncRequest::Take(int32_t serial)
{
    if (s_live == nullptr)
        return nullptr;
    for (int32_t i = 0; i < s_live->get_Count(); ++i)
    {
        ServerTimeSyncRequest* request = s_live->get_Item(i);
        if (request->m_serial == serial)
        {
            s_live->RemoveAt(i);
            return request;
        }
    }
    return nullptr;
}

void ServerTimeSyncRequest::OnSucceeded(int64_t time)
{
    if (m_callback != nullptr)
        m_callback->Invoke(true, time);
}

void ServerTimeSyncRequest::OnFailed()
{
    if (m_callback != nullptr)
        m_callback->Invoke(false, -1);
}

void ServerTimeSync::RegisterClass(rt::Image* image)
{
    using T = ServerTimeSync;
    constexpr uint32_t P = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::RegisterDelegate<ServerTimeSynced>(image, game::kGameNamespace, "ServerTimeSynced");
    rt::RegisterDelegate<ServerTimeSyncAnswer>(image, game::kGameNamespace, "ServerTimeSyncAnswer");
    rt::ClassBuilder<T>(image, game::kGameNamespace, "ServerTimeSync", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(T, m_isSyncing, P)
        .TORVO_RT_FIELD(T, m_outOfSync, P)
        .TORVO_RT_FIELD(T, m_synced, P)
        .TORVO_RT_FIELD(T, m_serial, P)
        .constructor<&T::Ctor>()
        .TORVO_RT_METHOD(T, add_Synced)
        .TORVO_RT_METHOD(T, remove_Synced)
        .TORVO_RT_METHOD(T, ClearSyncedHandlers)
        .TORVO_RT_METHOD(T, get_IsOutOfSync)
        .TORVO_RT_METHOD(T, Sync)
        .TORVO_RT_METHOD(T, OnSyncSucceeded)
        .TORVO_RT_METHOD(T, OnSyncSucceededWithDeviceTime)
        .TORVO_RT_METHOD(T, OnSyncFailed)
        .TORVO_RT_METHOD(T, RequestServerTime, St);
    // Registering ServerTimeSync thus covers the request class as well.
    ServerTimeSyncRequest::RegisterClass(image);
}

void ServerTimeSyncRequest::RegisterClass(rt::Image* image)
{
    using R = ServerTimeSyncRequest;
    constexpr uint32_t P = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<R>(image, game::kGameNamespace, "ServerTimeSyncRequest", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(R, m_callback, P)
        .TORVO_RT_FIELD(R, m_serial, P)
        .constructor<&R::Ctor>()
        .TORVO_RT_METHOD(R, OnSucceeded)
        .TORVO_RT_METHOD(R, OnFailed);
}
