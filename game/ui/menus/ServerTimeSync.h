// The server's clock for the timed rewards: `ServerTimeSync` asks the online services' network-time
// service for the current time (one request at a time, none while the device reports no network) and
// tells its listeners the service's value when the answer comes; `get_IsOutOfSync` stays true from the
// start of a request until a successful answer. `RequestServerTime` is the one-shot form: one request
// whose outcome (success flag, time) goes to the caller's callback only.
//
// Answers reach a clock only while its request is outstanding: the service's callbacks hold the
// request's serial, and a clock leaves the live list when its answer arrives.
#pragma once

#include <cstdint>

#include "platform/runtime/Delegate.h"
#include "platform/runtime/List.h"

// The listeners of a successful answer: the service's time in whole seconds since 1970-01-01 UTC.
struct ServerTimeSynced : rt::TypedDelegate<void(int64_t)>
{
};

// The one-shot caller's callback: (true, time) or (false, -1).
struct ServerTimeSyncAnswer : rt::TypedDelegate<void(bool, int64_t)>
{
};

struct ServerTimeSync : rt::Object
{
    bool m_isSyncing;
    bool m_outOfSync;
    ServerTimeSynced* m_synced;
    int32_t m_serial; // the serial of the outstanding request; 0 none

    static inline rt::List<ServerTimeSync*>* s_live = nullptr;
    static inline int32_t s_nextSerial = 0;

    void Ctor();
    void add_Synced(ServerTimeSynced* handler) { rt::EventAdd(m_synced, handler); }
    void remove_Synced(ServerTimeSynced* handler) { rt::EventRemove(m_synced, handler); }
    void ClearSyncedHandlers() { m_synced = nullptr; }
    bool get_IsOutOfSync() { return m_outOfSync; }
    bool get_IsSyncing() { return m_isSyncing; }
    // Starts a request unless one is outstanding; without a network nothing is asked and the clock
    // stays out of sync.
    void Sync();
    // The service's answer, handed on unchanged.
    void OnSyncSucceeded(int64_t time);
    // This device's clock as the answer: whole seconds of UTC now since 1970-01-01 UTC.
    void OnSyncSucceededWithDeviceTime();
    void OnSyncFailed(int32_t code, rt::String* message);

    static void RequestServerTime(ServerTimeSyncAnswer* callback);
    static ServerTimeSync* Find(int32_t serial);

    static void RegisterClass(rt::Image* image);
};

// One one-shot request of `ServerTimeSync::RequestServerTime`, holding the caller's callback until the
// service answers (or at once, with a failure, when there is no network-time service).
struct ServerTimeSyncRequest : rt::Object
{
    ServerTimeSyncAnswer* m_callback;
    int32_t m_serial;

    static inline rt::List<ServerTimeSyncRequest*>* s_live = nullptr;

    void Ctor(ServerTimeSyncAnswer* callback);
    void OnSucceeded(int64_t time);
    void OnFailed();
    static ServerTimeSyncRequest* Take(int32_t serial);

    static void RegisterClass(rt::Image* image);
};
