// The live events' clock: a session clock that advances only while the game runs, the server's time
// from the online services' network-time service (asked once, then carried on by the session clock, never
// further than the machine's own clock went, and taken again from every later server answer),
// the server time moved onto the player's local calendar by a clock offset fixed per player progress,
// named persistent timers that survive restarts in the progress store and fire only once a server reply
// confirms that their end has passed, and in-memory session timers tied to an owner object.
#pragma once

#include "game/core/Singleton.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/scenery/TimerCallbacks.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/List.h"
#include "platform/runtime/lib/Collections.h"
#include "platform/runtime/lib/Text.h"
#include "platform/runtime/lib/Time.h"

struct PlayerProfileChangedEvent;

// A persistent timer calls its owners through a TimerSecondsCallback: the whole seconds its creation
// measured, less the session time.

// A one-shot callback due at a session time, dropped once its owner is gone.
struct SessionTimer : rt::Object
{
    float m_dueTime;
    TorvoEngine::Object* m_owner;
    GameAction* m_onElapsed;

    void Ctor(float dueTime, TorvoEngine::Object* owner, GameAction* onElapsed);
    void Fire();
};

// A named timer ending at a time of the local-equivalent server time line (the base of `ServerNow`).
struct PersistentTimer : rt::Object
{
    rt::String* m_key;
    rt::DateTime m_endTime;
    bool m_fired;
    bool m_removed;
    bool m_checkPending;
    bool m_confirmed;
    float m_secondsLeftAtStart;
    float m_startSessionTime;
    float m_lastCheckClock;
    TimerSecondsCallback* m_elapsed;
    // The value of `Clock` when the pending server check went out, and the check's number: a reply to
    // a check that timed out, or to a timer that was replaced, is dropped.
    float m_checkStartClock;
    int32_t m_checkSerial;

    void Ctor(rt::String* key, rt::DateTime endTime, TimerSecondsCallback* callback);
    rt::DateTime get_EndTime() { return m_endTime; }
    bool get_HasFired() { return m_fired; }
    bool get_IsRemoved() { return m_removed; }
    float get_SecondsLeftAtStart() { return m_secondsLeftAtStart; }
    // Seconds until the end as the session clock measures them; negative once overdue.
    float get_TimeLeft();
    void MarkRemoved() { m_removed = true; }
    // Runs the callbacks once with the seconds left at creation less the session time, then marks the
    // timer fired; without callbacks it does nothing.
    void Fire();
    // Starts a server check when the timer is overdue and unconfirmed, and answers whether it is due:
    // not fired, listened to, overdue and confirmed.
    bool IsDue();
    void OnCheckReply(int64_t serverSeconds);
    void OnCheckFailed();
};

struct SessionTimerManager : Singleton<SessionTimerManager>
{
    double m_sessionStart;
    rt::Dictionary<rt::String*, PersistentTimer*>* m_timers;
    rt::List<SessionTimer*>* m_sessionTimers;
    bool m_syncPending;
    int32_t m_serverTime;
    int32_t m_clockOffset;
    float m_syncSessionTime;
    bool m_timersLoaded;
    GameAction* m_timersLoadedEvent;
    // The session time when the pending request went out (a request unanswered for
    // kRequestTimeoutSeconds counts as failed) and the number of the current request generation:
    // replies of an earlier generation (before a time-out or a progress switch) are dropped.
    float m_syncRequestTime;
    int32_t m_generation;
    // The machine clock's ticks at the last server answer (ServerClock::MachineTicksNow).
    int64_t m_syncMachineTicks;

    // The unscaled frame times of every manager update since the process started.
    static inline double s_clock = 0.0;
    // The manager that receives replies: set when it wakes, cleared when it is destroyed.
    static inline SessionTimerManager* s_receiver = nullptr;
    static inline int32_t s_nextCheckSerial = 0;

    static constexpr float kRetrySeconds = 5.0f;
    static constexpr float kCheckIntervalSeconds = 60.0f;
    static constexpr float kRequestTimeoutSeconds = 60.0f;
    // Progress-store keys: the timer list, the format of a timer's end time (timer key, fixed text),
    // the clock offset.
    static constexpr const char* kTimerListKey = "SessionTimerKeys";
    static constexpr const char* kEndTimeFormat = "SessionTimer_{0}_{1}";
    static constexpr const char* kEndTimeText = "EndTime";
    static constexpr const char* kClockOffsetKey = "ServerClockOffset";

    void Ctor() { Singleton<SessionTimerManager>::Ctor(); }
    void Awake();
    void Update();
    void OnDestroy();
    void OnProgressSwitched(PlayerProfileChangedEvent* event);

    static double get_Clock() { return s_clock; }
    rt::TimeSpan get_SessionTime();
    float SessionSeconds();
    bool HasServerTime();
    rt::DateTime ServerNow();
    rt::DateTime ServerNowUtc();
    int32_t ServerNowSeconds();
    // Whole seconds since the last server answer: the session clock's, held to the machine clock's.
    int64_t SecondsSinceSync();
    // A server time from any answer (the sync's or a timer check's): the clock goes on from it.
    void TakeServerTime(int64_t serverSeconds);
    int32_t get_ServerTime() { return m_serverTime; }
    float get_SyncSessionTime() { return m_syncSessionTime; }
    int32_t GetClockOffset();

    bool get_TimersLoaded() { return m_timersLoaded; }
    void add_TimersLoadedEvent(GameAction* handler) { rt::EventAdd(m_timersLoadedEvent, handler); }
    void remove_TimersLoadedEvent(GameAction* handler) { rt::EventRemove(m_timersLoadedEvent, handler); }

    void CreateTimer(rt::String* key, rt::DateTime endTime, TimerSecondsCallback* callback);
    void RemoveTimer(rt::String* key);
    void RemoveAllTimers();
    bool HasTimer(rt::String* key);
    PersistentTimer* FindTimer(rt::String* key);
    float GetTimeLeft(rt::String* key);
    void AddTimerListener(rt::String* key, TimerSecondsCallback* callback);
    void RemoveTimerListener(rt::String* key, TimerSecondsCallback* callback);
    void CreateSessionTimer(TorvoEngine::Object* owner, GameAction* callback, float delay);
    void RemoveSessionTimer(TorvoEngine::Object* owner);

    // 1970-01-01 00:00:00 UTC plus the seconds (UTC kind).
    static rt::DateTime UnixTimeToDate(int64_t seconds);
    // The whole seconds from 1970-01-01 00:00:00 UTC, truncated toward zero and held to the int32 range
    // (a date past 2038 gives the largest value rather than wrapping).
    static int32_t DateToUnixTime(rt::DateTime date);

    void OnServerTime(int64_t serverSeconds);
    void OnServerTimeFailed();
    // Sends one server-time request of this generation; false when there is no network-time service.
    bool RequestServerTime();
    void SaveTimers();
    void LoadTimers();
    void UpdatePersistentTimers();
    void UpdateSessionTimers();
    void ResetClock();
    static rt::String* EndTimeKey(rt::String* key);

    // The same clock under the names other parts of the game use for it.
    int32_t GetUnixTime() { return ServerNowSeconds(); }
    int32_t GetServerUnixTime() { return ServerNowSeconds(); }
    rt::DateTime GetCurrentServerTime() { return ServerNowUtc(); }
    rt::DateTime GetServerDateTime() { return ServerNow(); }
    rt::DateTime GetServerTime() { return ServerNow(); }
    bool get_IsReady() { return get_TimersLoaded(); }
    bool get_HasServerTime() { return HasServerTime(); }
    void AddReadyListener(GameAction* handler) { add_TimersLoadedEvent(handler); }
    float GetRemainingTime(rt::String* key) { return GetTimeLeft(key); }
    void Schedule(TorvoEngine::Object* owner, GameAction* callback, float delay)
    {
        CreateSessionTimer(owner, callback, delay);
    }
    void Unschedule(TorvoEngine::Object* owner) { RemoveSessionTimer(owner); }
    static int32_t ToUnixTime(rt::DateTime date) { return DateToUnixTime(date); }
    void ExpireAll() { RemoveAllTimers(); }
    // The server's seconds of the live manager, 0 without one (the level and vehicle code's reading).
    static int32_t NowSeconds();

    static void RegisterClass(rt::Image* image);
};

// A remaining time as localised text: hours, minutes and (in the long form) seconds of the day part
// of the span; a unit takes its singular text for 0 and 1.
struct TimeSpanText : rt::Object
{
    static inline rt::StringBuilder* s_builder = nullptr;
    static inline rt::List<rt::String*>* s_units = nullptr;
    // The six localisation keys: hour, hours, minute, minutes, second, seconds.
    static constexpr const char* kUnitKeys[6] = {"TIME_HOUR",   "TIME_HOURS",   "TIME_MINUTE",
                                                 "TIME_MINUTES", "TIME_SECOND", "TIME_SECONDS"};

    static rt::String* FormatHoursMinutes(rt::TimeSpan span);
    static rt::String* FormatHoursMinutesSeconds(rt::TimeSpan span);
    static void EnsureTexts();
    static void AppendUnit(int32_t count, int32_t unit, bool trailingBlank);

    static void RegisterClass(rt::Image* image);
};
