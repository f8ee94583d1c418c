// The server's clock: the last server time the game received (whole Unix seconds, from any answer of
// the network-time service) moved on by the time that has passed since it arrived. Before any server time
// has arrived it answers the default date (GetServerTime) or 0 (GetUnixTime). The time passed is the
// engine's real time, but never more than the machine's own monotonic clock measured: a headless run
// whose virtual clock runs faster than the machine does not carry the server's time ahead of it (every
// timer of the game measures its time since a server answer through ElapsedSince).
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
    // The machine's monotonic clock in 100 ns ticks (the player installs the system's steady clock at
    // start-up); null: the engine's real time alone.
    static inline int64_t (*s_machineTicks)() = nullptr;
    static inline int64_t s_receivedAtTicks = 0;

    // The machine clock's reading now (0 without one).
    static int64_t MachineTicksNow() { return s_machineTicks != nullptr ? s_machineTicks() : 0; }
    // Seconds passed since a moment read as (engine real time, machine ticks): the engine's real time
    // passed, held to what the machine clock measured when there is one; never negative.
    static double ElapsedSince(double realtimeAt, int64_t machineTicksAt, double realtimeNow);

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
