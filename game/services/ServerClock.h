// The server's clock: the last server time the game received (whole Unix seconds, from any answer of
// the network-time service) moved on by the real time that has passed since it arrived. Before any
// server time has arrived it answers the default date (GetServerTime) or 0 (GetUnixTime).
#pragma once

#include <cstdint>

#include "platform/runtime/Runtime.h"

struct ServerClock : rt::Object
{
    // The default date (0001-01-01 00:00 UTC) in Unix seconds.
    static constexpr int64_t kDefaultDate = -62135596800;
    static inline bool s_received = false;
    static inline int64_t s_serverSeconds = 0;
    // The real time (seconds since start-up) at which it arrived.
    static inline double s_receivedAt = 0.0;
    // Added by GetUnixTime: the stored server-minus-device correction of the timers' manager.
    static inline int64_t s_offset = 0;

    // A server time has arrived (the network-time service's answer).
    static void Receive(int64_t serverSeconds);
    // The current server time as a date (Unix seconds, UTC); the default date before any arrived.
    static int64_t GetServerTime();
    // The current server time in whole seconds with the offset; 0 before any arrived.
    static int64_t GetUnixTime();
    // Forgets the received time (a new process's state).
    static void Reset();
    // Sunday 0 ... Saturday 6, of the server time (UTC).
    static int32_t DayOfWeek(int64_t seconds);
    static int32_t Year(int64_t seconds);
    static void RegisterClass(rt::Image* image);
};
