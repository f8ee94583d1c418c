// The 30-day login reward calendar on server time. The manager keeps the calendar state in the progress
// store, learns the server time through its `ServerTimeSync`, decides from it when the next day unlocks
// (the next UTC midnight) and when an unclaimed day expires (the midnight after), grants a claimed day's
// rewards into the five item stocks and opens the calendar screen when a day unlocks. Most of its state
// is class-wide so that the screen and the slots read it without an instance.
//
// Times are whole seconds since 1970-01-01 UTC held in 32 bits; sums are taken in 64 bits and held to
// the 32-bit range. Real times are the engine's real time since start-up rounded to whole seconds.
#pragma once

#include <cstdint>

#include "engine/scripting/api/core/Behaviour.h"
#include "game/core/Singleton.h"
#include "game/flow/AssetBundleRecords.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct GameObject;
}
struct DailyRewardDay;
struct DailyRewardScreen;
struct ServerTimeSync;

// The calendar's eight integers, in this order (32 bytes, copied as they are).
struct CalendarState
{
    int32_t m_timerMode;       // the window rule of test builds (0 to 4)
    int32_t m_currentDay;      // the next day to claim, 0 to 30
    int32_t m_pendingDay;      // an unlocked day waiting to be claimed, or -1
    int32_t m_unlockTime;      // server time at which the current day unlocks, or -1
    int32_t m_expiryTime;      // server time after which an unclaimed day expires, or -1
    int32_t m_serverTimeAtSync;
    int32_t m_realTimeAtSync;
    int32_t m_seed;            // seed of the per-day reward draws

    int32_t get_TimerMode() const { return m_timerMode; }
    void set_TimerMode(int32_t v) { m_timerMode = v; }
    int32_t get_CurrentDay() const { return m_currentDay; }
    void set_CurrentDay(int32_t v) { m_currentDay = v; }
    int32_t get_PendingDay() const { return m_pendingDay; }
    void set_PendingDay(int32_t v) { m_pendingDay = v; }
    int32_t get_UnlockTime() const { return m_unlockTime; }
    void set_UnlockTime(int32_t v) { m_unlockTime = v; }
    int32_t get_ExpiryTime() const { return m_expiryTime; }
    void set_ExpiryTime(int32_t v) { m_expiryTime = v; }
    int32_t get_ServerTimeAtSync() const { return m_serverTimeAtSync; }
    void set_ServerTimeAtSync(int32_t v) { m_serverTimeAtSync = v; }
    int32_t get_RealTimeAtSync() const { return m_realTimeAtSync; }
    void set_RealTimeAtSync(int32_t v) { m_realTimeAtSync = v; }
    int32_t get_Seed() const { return m_seed; }
    void set_Seed(int32_t v) { m_seed = v; }
};

// The unlock and expiry times of the window that starts at a server time, apart from the engine.
struct RewardWindow
{
    int32_t unlock;
    int32_t expiry;
    // The daily rule (mode 0, and every mode outside test builds): the next UTC midnight and the one
    // after; modes 1 to 4 of test builds: fixed delays after the time; other modes: the time itself.
    // Inline: the calendar computes it for every time it is given, and it is pure arithmetic.
    static RewardWindow Compute(int64_t serverTime, int32_t timerMode, bool testBuild)
    {
        constexpr int64_t kDay = 86400;
        int64_t unlock = serverTime, expiry = serverTime;
        switch (testBuild ? timerMode : 0)
        {
        case 0:
        {
            // The UTC midnight at or before the time (floored for times before 1970), then a day on.
            const int64_t rest = serverTime % kDay;
            unlock = serverTime - (rest < 0 ? rest + kDay : rest) + kDay;
            expiry = unlock + kDay;
            break;
        }
        case 1:
            unlock = serverTime + 15 * 60;
            expiry = serverTime + 30 * 60;
            break;
        case 2:
            unlock = serverTime + 5 * 60;
            expiry = serverTime + 15 * 60;
            break;
        case 3:
            unlock = serverTime + 60;
            expiry = serverTime + 75;
            break;
        case 4:
            unlock = serverTime + 5;
            expiry = serverTime + 10;
            break;
        default:
            break;
        }
        return RewardWindow{Saturate(unlock), Saturate(expiry)};
    }
    static int32_t Saturate(int64_t seconds)
    {
        return seconds > INT32_MAX ? INT32_MAX : seconds < INT32_MIN ? INT32_MIN : static_cast<int32_t>(seconds);
    }
};

struct DailyRewardManager : Singleton<DailyRewardManager>
{
    rt::List<DailyRewardDay*>* m_days;
    DailyRewardScreen* m_screen;
    bool m_waitingForServices;
    ServerTimeSync* m_clock;
    bool m_windowDirty;
    GameAction* m_readyHandler; // the handler added to the services' ready notification

    static inline bool s_screenOpen = false;
    static inline CalendarState s_state{};

    static constexpr int32_t kDayCount = 30;
    static constexpr int32_t kSeedLimit = 2147483647;
    // Progress keys of the six stored fields (local store).
    static constexpr const char* kPendingDayKey = "DailyRewardPendingDay";
    static constexpr const char* kSeedKey = "DailyRewardSeed";
    static constexpr const char* kUnlockTimeKey = "DailyRewardUnlockTime";
    static constexpr const char* kExpiryTimeKey = "DailyRewardExpiryTime";
    static constexpr const char* kCurrentDayKey = "DailyRewardCurrentDay";
    static constexpr const char* kTimerModeKey = "DailyRewardTimerMode";
    // The item ids of the five stocks A to E and the source label of the calendar's item reports.
    static constexpr int32_t kItemIds[5] = {43, 44, 45, 46, 47};
    static constexpr const char* kSourceLabel = "daily_reward";
    static constexpr const char* kSecondsSuffix = "s";
    static constexpr const char* kMinutesSuffix = "m";
    static constexpr const char* kHoursSuffix = "h";

    void Ctor() { Singleton<DailyRewardManager>::Ctor(); }
    void Awake();
    void OnDestroy();
    void RequestTime();
    void set_Screen(DailyRewardScreen* screen);
    DailyRewardScreen* get_Screen() { return m_screen; }
    // The clock's listener: the service's time, held to the 32-bit range (times before 1970 are
    // skipped with a log line).
    void OnClockSynced(int64_t serverTime);
    void OnServerTime(int32_t serverTime);
    void ShowScreen();
    void GrantDay(DailyRewardDay* day);
    bool IsUnlocked(int32_t serverTime, int32_t unlockTime);
    void CycleTimerMode();
    rt::List<DailyRewardDay*>* get_Days() { return m_days; }
    bool get_IsClockReady();
    void SyncClock();
    void Claim();
    ServerTimeSync* get_Clock() { return m_clock; }
    bool get_WindowDirty() { return m_windowDirty; }

    static int32_t get_DayCount() { return kDayCount; }
    static CalendarState LoadState();
    static void SaveState(CalendarState state);
    static CalendarState ComputeWindow(int32_t serverTime);
    static void ResetCalendar();
    static bool IsExpired(int32_t serverTime, int32_t expiryTime);
    static int32_t GetServerTime();
    static int32_t GetSecondsUntilExpiry();
    static int32_t GetSecondsLeft();
    static bool CanClaim();
    static int32_t GetSlotState(int32_t day);
    static int32_t get_CurrentDay() { return s_state.m_currentDay; }
    static int32_t get_PendingDay() { return s_state.m_pendingDay; }
    static bool get_ScreenOpen() { return s_screenOpen; }
    static void SetScreenOpen(bool open) { s_screenOpen = open; }
    static int32_t GetDaySeed(int32_t dayIndex);
    static int32_t get_TimerMode() { return s_state.m_timerMode; }
    static rt::String* FormatDuration(int32_t from, int32_t to);
    static int32_t RealTimeNow();
    static bool IsTestBuild();
    static int32_t DrawSeed();

    static void RegisterClass(rt::Image* image);
};

// The picture of one reward of the calendar: the normal picture for states 0 and 2, the highlighted
// one for state 1; other states change nothing.
struct RewardView : TorvoEngine::MonoBehaviour
{
    TorvoEngine::GameObject* m_normal;
    TorvoEngine::GameObject* m_highlighted;
    int32_t m_state;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Start() { Refresh(); }
    void SetState(int32_t state)
    {
        m_state = state;
        Refresh();
    }
    int32_t get_State() { return m_state; }
    void Refresh();

    static void RegisterClass(rt::Image* image);
};
