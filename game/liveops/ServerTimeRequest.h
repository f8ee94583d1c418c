// The request side of the server time: asks the online services' network-time service for the server's
// whole seconds when the device can reach the network. `Start` asks once and tells every subscribed
// handler of the answer; a failed or unsent request is asked again after kRetrySeconds of real time
// (`Poll`, called by the owner each frame). `RequestOnce` asks once for one callback with a success flag.
// Answers reach a request only while it is alive: the service's callbacks hold the request's serial, not
// the request, so an answer after `ClearHandlers` or after the owner dropped it goes nowhere.
#pragma once

#include <cstdint>

#include "platform/runtime/Delegate.h"
#include "platform/runtime/List.h"

struct ServerTimeReceived : rt::TypedDelegate<void(int32_t)>
{
};

struct ServerTimeAnswer : rt::TypedDelegate<void(bool, int32_t)>
{
};

struct ServerTimeRequest : rt::Object
{
    static constexpr float kRetrySeconds = 5.0f;

    int32_t m_serial;
    ServerTimeReceived* m_received;
    bool m_started;
    bool m_pending;
    float m_retryAt; // real time of the next attempt while started and no request is pending; -1 none
    ServerTimeAnswer* m_once; // the callback of a one-shot request

    static inline rt::List<ServerTimeRequest*>* s_live = nullptr;
    static inline int32_t s_nextSerial = 0;

    void Ctor();
    void add_TimeReceived(ServerTimeReceived* handler) { rt::EventAdd(m_received, handler); }
    void remove_TimeReceived(ServerTimeReceived* handler) { rt::EventRemove(m_received, handler); }
    // Drops the subscribers and stops the periodic asking; the request no longer receives answers.
    void ClearHandlers();
    // Asks for the server time now (when reachable) and keeps asking after failures.
    void Start();
    // Asks once; the callback gets (true, seconds) or (false, 0): at once without a service or network.
    void RequestOnce(ServerTimeAnswer* callback);
    // Asks again when a retry is due.
    void Poll();
    bool get_IsPending() { return m_pending; }

    // Joins the live requests the service's answers reach (left again by ClearHandlers).
    void Join();
    void OnAnswer(bool success, int64_t seconds);
    void OnOnceAnswer(bool success, int64_t seconds);
    static bool IsReachable();
    static ServerTimeRequest* Find(int32_t serial);
    // The server's seconds held to the int32 range.
    static int32_t ToSeconds(int64_t seconds);

    static void RegisterClass(rt::Image* image);
};
