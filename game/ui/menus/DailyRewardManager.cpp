/*
 * Runs a day-by-day reward calendar on a synced server clock. Each sync ends in OnClockSynced, and
 * OnServerTime then uses that time to restart an expired or finished calendar, unlock the current
 * day or leave it locked. Claim grants the pending day, moves the calendar on and asks for another
 * sync, which computes and saves the next window. The shared s_state is the working copy and the
 * progress store the lasting one; after an unlock the two hold different windows. Between syncs
 * the server time is estimated from the engine's running time.
 */
#include "game/ui/menus/DailyRewardManager.h"

#include <cmath>
#include <limits>
#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/math/Random.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/BuildConfig.h"
#include "game/liveops/DailyRewardDay.h"
#include "game/services/AnalyticsReporter.h"
#include "game/services/OnlineServicesManager.h"
#include "game/ui/menus/DailyRewardScreen.h"
#include "game/ui/menus/ServerTimeSync.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace daily_reward
{
rt::String* S(const char* text)
{
    return rt::StringNew(text);
}
// The stock and item id of each reward type 0 to 4: B, C, D, A, E.
constexpr int32_t kStockOfType[5] = {1, 2, 3, 0, 4};
} // namespace daily_reward



// Answers false while there is no config instance or no config data, so without them the daily
// rule applies.
bool DailyRewardManager::IsTestBuild()
{
    BuildConfig* config = Singleton<BuildConfig>::s_instance;
    return !TE::Object::RtIsNull(config) && config->m_data != nullptr && config->get_Option04();
}

int32_t DailyRewardManager::DrawSeed()
{
    return TE::Random::Range(0, kSeedLimit);
}

// The value counts from start-up and means nothing after a restart, which is why SaveState leaves
// the real time of the sync out of the store.
int32_t DailyRewardManager::RealTimeNow()
{
    return TE::Mathf::RoundToInt(TE::Time::get_realtimeSinceStartup());
}

void DailyRewardManager::Awake()
{
    BuildConfig* config = Singleton<BuildConfig>::s_instance;
    // A config that fails its text check removes the object before it becomes the instance.
    // m_clock is still null then, which OnDestroy has to allow for.
    if (!TE::Object::RtIsNull(config) && config->m_data != nullptr && !config->IsText3Matching())
    {
        TE::Object::Destroy(get_gameObject());
        return;
    }
    SetAsPersistentInstance();
    m_clock = rt::NewObject<ServerTimeSync>();
    // The handler is added and the state loaded before RequestTime, because a sync started there
    // ends in OnServerTime, which works on s_state.
    m_clock->add_Synced(rt::NewDelegate<ServerTimeSynced, &DailyRewardManager::OnClockSynced>(this));
    s_state = LoadState();
    RequestTime();
}

// An object removed early in Awake arrives here without a clock and without being the instance, so
// each step is guarded. s_instance is cleared only if it is this object; otherwise another manager
// would lose its place.
void DailyRewardManager::OnDestroy()
{
    if (m_waitingForServices && m_readyHandler != nullptr)
        OnlineServicesManager::remove_ServicesReady(m_readyHandler);
    m_waitingForServices = false;
    if (m_clock != nullptr)
        m_clock->ClearSyncedHandlers();
    if (s_instance == this)
        s_instance = nullptr;
}

// Starts a sync if the services are ready; otherwise it adds itself to their ready notification
// and is called again from there. m_waitingForServices stays set after that call, so the handler
// is added once and remains until OnDestroy removes it.
void DailyRewardManager::RequestTime()
{
    if (OnlineServicesManager::get_IsSecondaryFlag())
    {
        // The load leaves both sync fields at 0, so GetServerTime gives a meaningful time only
        // after the sync's answer has passed through OnServerTime.
        s_state = LoadState();
        if (m_clock != nullptr)
            m_clock->Sync();
        return;
    }
    if (m_waitingForServices)
        return;
    m_waitingForServices = true;
    m_readyHandler = rt::NewDelegate<GameAction, &DailyRewardManager::RequestTime>(this);
    OnlineServicesManager::add_ServicesReady(m_readyHandler);
}

void DailyRewardManager::set_Screen(DailyRewardScreen* screen)
{
    // The screen is stored before the request so that an unlock found by the coming sync can open
    // it and mark the day as pending; without a screen OnServerTime does neither.
    m_screen = screen;
    RequestTime();
}

void DailyRewardManager::ShowScreen()
{
    if (!TE::Object::RtIsNull(m_screen))
        m_screen->Show();
}

void DailyRewardManager::OnClockSynced(int64_t serverTime)
{
    if (serverTime < 0)
    {
        TE::Debug::LogWarning(daily_reward::S(
            ("DailyRewardManager: server time " + std::to_string(serverTime) + " before 1970 skipped").c_str()));
        return;
    }
    if (serverTime > std::numeric_limits<int32_t>::max())
        TE::Debug::LogWarning(daily_reward::S(
            ("DailyRewardManager: server time " + std::to_string(serverTime) + " past 2038 held to 2038").c_str()));
    // A time of 3000000000, for example, goes on as 2147483647.
    OnServerTime(RewardWindow::Saturate(serverTime));
}

// An expired calendar is reset with the unlock time -1, so the following pass unlocks day 0 at
// once if the clock is in sync. A finished one (current day 30) also sets m_windowDirty before the
// reset, so the following pass computes a window for day 0, which in timer mode 0 stays locked
// until the next UTC midnight.
void DailyRewardManager::OnServerTime(int32_t t)
{
    // A reset unlocks day 0 at the first pass again, so this runs at most three times.
    for (int32_t pass = 0; pass < 3; ++pass)
    {
        if (m_windowDirty)
        {
            m_windowDirty = false;
            const CalendarState window = ComputeWindow(t);
            // Only these four fields may be taken over: ComputeWindow leaves the days, the mode
            // and the seed at 0, so assigning the whole struct would wipe the calendar's progress.
            s_state.m_unlockTime = window.m_unlockTime;
            s_state.m_expiryTime = window.m_expiryTime;
            s_state.m_serverTimeAtSync = window.m_serverTimeAtSync;
            s_state.m_realTimeAtSync = window.m_realTimeAtSync;
            SaveState(s_state);
        }
        if (!IsExpired(t, s_state.m_expiryTime) && s_state.m_currentDay < kDayCount)
        {
            if (IsUnlocked(t, s_state.m_unlockTime))
            {
                const int32_t day = s_state.m_currentDay;
                const CalendarState window = ComputeWindow(t);
                s_state.m_serverTimeAtSync = t;
                s_state.m_realTimeAtSync = window.m_realTimeAtSync;
                if (!TE::Object::RtIsNull(m_screen))
                {
                    if (!m_screen->get_gameObject()->get_activeInHierarchy())
                        ShowScreen();
                    s_state.m_pendingDay = day;
                }
                // The next day's window goes to the store with the pending day as it now stands (an
                // unlocked day survives a restart) and the calendar's seed; in memory the unlock and
                // expiry times stay those of the day just unlocked.
                CalendarState stored = s_state;
                stored.m_unlockTime = window.m_unlockTime;
                stored.m_expiryTime = window.m_expiryTime;
                SaveState(stored);
                return;
            }
            // The day is still locked. Only the time base is renewed, and nothing is saved because
            // the store does not hold these two fields.
            s_state.m_serverTimeAtSync = t;
            s_state.m_realTimeAtSync = RealTimeNow();
            return;
        }
        if (s_state.m_currentDay >= kDayCount)
            m_windowDirty = true;
        // ResetCalendar writes to the store alone; the reload after it brings the new calendar
        // into s_state for the next pass.
        ResetCalendar();
        s_state = LoadState();
    }
}

// Looks the rewards up with s_state.m_pendingDay, so Claim has to call this before it clears that
// field. A missing day or reward list grants nothing.
void DailyRewardManager::GrantDay(DailyRewardDay* day)
{
    if (day == nullptr)
        return;
    rt::List<DailyReward>* rewards = DailyRewardDay::GetRewards(day, s_state.m_pendingDay);
    if (rewards == nullptr)
        return;
    for (int32_t i = 0; i < rewards->get_Count(); ++i)
    {
        const DailyReward reward = rewards->get_Item(i);
        // Types outside the table are skipped. Type 3, for instance, maps to stock 0 and is
        // reported as item id 43.
        if (reward.m_type < 0 || reward.m_type > 4)
            continue;
        const int32_t stock = daily_reward::kStockOfType[reward.m_type];
        GameProgress::AddToCounter(stock, reward.m_amount);
        AnalyticsReporter::ReportItemGained(daily_reward::S(std::to_string(kItemIds[stock]).c_str()),
                                            daily_reward::S(kSourceLabel), reward.m_amount);
    }
}

// Reads six fields and leaves the two sync fields at 0. Missing keys give 0 for the times, so on a
// first run day 0 counts as unlocked as soon as the clock is in sync.
CalendarState DailyRewardManager::LoadState()
{
    using daily_reward::S;
    constexpr int32_t L = GameProgress::kLocal;
    CalendarState state{};
    state.m_timerMode = GameProgress::GetInt(S(kTimerModeKey), 0, L, nullptr);
    state.m_currentDay = GameProgress::GetInt(S(kCurrentDayKey), 0, L, nullptr);
    state.m_pendingDay = GameProgress::GetInt(S(kPendingDayKey), 0, L, nullptr);
    state.m_unlockTime = GameProgress::GetInt(S(kUnlockTimeKey), 0, L, nullptr);
    state.m_expiryTime = GameProgress::GetInt(S(kExpiryTimeKey), 0, L, nullptr);
    // The default is evaluated on every load, even when a seed is stored. It is not written here,
    // so until a save stores one, each load comes back with a newly drawn seed.
    state.m_seed = GameProgress::GetInt(S(kSeedKey), DrawSeed(), L, nullptr);
    // Stored values come from a file: a day outside the calendar is held to it.
    if (state.m_currentDay < 0)
        state.m_currentDay = 0;
    // 30 is a legal current day: it marks a finished calendar and makes OnServerTime restart it. A
    // pending day has to be a real index, so its range ends at 29.
    if (state.m_currentDay > kDayCount)
        state.m_currentDay = kDayCount;
    if (state.m_pendingDay < -1 || state.m_pendingDay >= kDayCount)
        state.m_pendingDay = -1;
    return state;
}

void DailyRewardManager::SaveState(CalendarState state)
{
    using daily_reward::S;
    constexpr int32_t L = GameProgress::kLocal;
    GameProgress::SetInt(S(kPendingDayKey), state.m_pendingDay, L);
    GameProgress::SetInt(S(kSeedKey), state.m_seed, L);
    GameProgress::SetInt(S(kUnlockTimeKey), state.m_unlockTime, L);
    GameProgress::SetInt(S(kExpiryTimeKey), state.m_expiryTime, L);
    GameProgress::SetInt(S(kCurrentDayKey), state.m_currentDay, L);
    GameProgress::SetInt(S(kTimerModeKey), state.m_timerMode, L);
}

// Uses the timer mode in s_state and fills only the window and sync fields. In mode 0 the time
// 1000000 gives the unlock time 1036800 and the expiry time 1123200.
CalendarState DailyRewardManager::ComputeWindow(int32_t serverTime)
{
    const RewardWindow window = RewardWindow::Compute(serverTime, s_state.m_timerMode, IsTestBuild());
    CalendarState state{};
    state.m_unlockTime = window.unlock;
    state.m_expiryTime = window.expiry;
    state.m_serverTimeAtSync = serverTime;
    state.m_realTimeAtSync = RealTimeNow();
    return state;
}

// Leaves s_state untouched, so a caller has to load the state again to see the reset.
void DailyRewardManager::ResetCalendar()
{
    CalendarState state{};
    state.m_timerMode = IsTestBuild() ? s_state.m_timerMode : 0;
    state.m_currentDay = 0;
    state.m_pendingDay = -1;
    // With -1, IsUnlocked accepts any time once the clock is in sync, and IsExpired never reports
    // the day as expired.
    state.m_unlockTime = -1;
    state.m_expiryTime = -1;
    state.m_serverTimeAtSync = -1;
    state.m_realTimeAtSync = -1;
    state.m_seed = DrawSeed();
    SaveState(state);
}

// An open screen holds expiry off, so a day cannot run out while it is being offered. Times of 0
// or -1 never expire, and the expiry second itself is still in time.
bool DailyRewardManager::IsExpired(int32_t serverTime, int32_t expiryTime)
{
    return !s_screenOpen && expiryTime > 0 && expiryTime < serverTime;
}

bool DailyRewardManager::IsUnlocked(int32_t serverTime, int32_t unlockTime)
{
    return m_clock != nullptr && !m_clock->get_IsOutOfSync() && (unlockTime == -1 || serverTime >= unlockTime);
}

// Adds the real time passed since the sync to the server time of the sync: synced at 1000000 with
// real time 40, a call at real time 100 gives 1000060.
int32_t DailyRewardManager::GetServerTime()
{
    return RewardWindow::Saturate(int64_t{s_state.m_serverTimeAtSync} + RealTimeNow() - s_state.m_realTimeAtSync);
}

int32_t DailyRewardManager::GetSecondsUntilExpiry()
{
    return RewardWindow::Saturate(int64_t{s_state.m_expiryTime} - GetServerTime());
}

// Turns zero or negative once the day is unlocked. At 1000060 with the unlock time 1036800 it
// gives 36740.
int32_t DailyRewardManager::GetSecondsLeft()
{
    return RewardWindow::Saturate(int64_t{s_state.m_unlockTime} - GetServerTime());
}

// The pending day covers a restart after an unlock: the store then holds the next window, so
// seconds are left although a day is still owed. Whether the clock is ready is not tested here;
// get_IsClockReady answers that.
bool DailyRewardManager::CanClaim()
{
    return GetSecondsLeft() <= 0 || s_state.m_pendingDay >= 0;
}

// With current day 3 unlocked, day 2 gives 2 (past), day 3 gives 1 (claimable) and day 4 gives 0
// (locked).
int32_t DailyRewardManager::GetSlotState(int32_t day)
{
    if (day == s_state.m_currentDay && GetSecondsLeft() <= 0)
        return 1;
    return day < s_state.m_currentDay ? 2 : 0;
}

// A day keeps the same seed from call to call until the calendar's seed changes, so its draws can
// be repeated.
int32_t DailyRewardManager::GetDaySeed(int32_t dayIndex)
{
    // Wraps as the 32-bit sum does.
    return static_cast<int32_t>(static_cast<uint32_t>(dayIndex) + static_cast<uint32_t>(s_state.m_seed));
}

bool DailyRewardManager::get_IsClockReady()
{
    return m_clock != nullptr && !m_clock->get_IsOutOfSync();
}

void DailyRewardManager::SyncClock()
{
    if (m_clock != nullptr)
        m_clock->Sync();
}

void DailyRewardManager::Claim()
{
    const int32_t t = GetServerTime();
    // An expired day is not granted; the sync lets OnServerTime restart the calendar instead.
    if (IsExpired(t, s_state.m_expiryTime))
    {
        SyncClock();
        return;
    }
    // A day unlocked by time becomes the pending one. Otherwise only a day left pending by an
    // earlier unlock goes on, which keeps a locked day from being granted.
    if (IsUnlocked(t, s_state.m_unlockTime))
        s_state.m_pendingDay = s_state.m_currentDay;
    else if (s_state.m_pendingDay < 0)
        return;
    if (m_days != nullptr && s_state.m_pendingDay < m_days->get_Count())
        GrantDay(m_days->get_Item(s_state.m_pendingDay));
    // These changes are in memory only. The dirty flag makes the OnServerTime call after the sync
    // compute the next window and save it together with the advanced day.
    s_state.m_pendingDay = -1;
    s_state.m_currentDay += 1;
    m_windowDirty = true;
    SyncClock();
}

// Test builds step through 0, 1, 2, 3, 4 and back to 0; others write 0. Only the mode is stored
// before the reload, so the other fields return to their stored values, and the next synced time
// computes a window under the new mode.
void DailyRewardManager::CycleTimerMode()
{
    const int32_t mode = s_state.m_timerMode;
    const int32_t next = IsTestBuild() ? (mode > 3 ? 0 : mode + 1) : 0;
    GameProgress::SetInt(daily_reward::S(kTimerModeKey), next, GameProgress::kLocal);
    s_state = LoadState();
    m_windowDirty = true;
}

rt::String* DailyRewardManager::FormatDuration(int32_t from, int32_t to)
{
    // The difference is taken in 64 bits so that distant times cannot overflow. In the default
    // rounding mode halves go to the even number: 90 seconds give 2 minutes, and so do 150. 3600
    // seconds still show as 60 minutes, and a negative difference shows as negative seconds.
    const int64_t d = int64_t{to} - from;
    std::string text;
    if (d <= 60)
        text = std::to_string(d) + kSecondsSuffix;
    else if (d <= 3600)
        text = std::to_string(static_cast<int64_t>(std::nearbyint(static_cast<double>(d) / 60.0))) + kMinutesSuffix;
    else
        text = std::to_string(static_cast<int64_t>(std::nearbyint(static_cast<double>(d) / 3600.0))) + kHoursSuffix;
    return daily_reward::S(text.c_str());
}

void RewardView::Refresh()
{
    // An unknown state leaves both pictures as they were, although SetState has already stored it.
    if (m_state != 0 && m_state != 1 && m_state != 2)
        return;
    const bool highlighted = m_state == 1;
    if (!TE::Object::RtIsNull(m_normal))
        m_normal->SetActive(!highlighted);
    if (!TE::Object::RtIsNull(m_highlighted))
        m_highlighted->SetActive(highlighted);
}

// Makes the three classes known to the script runtime. m_days is registered as a public field; the
// manager's other fields are private and not serialized, being state that is built up while
// running.
void DailyRewardManager::RegisterClass(rt::Image* image)
{
    constexpr uint32_t P = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    constexpr uint32_t Stored = rt::FieldAttr::Public;
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    using C = CalendarState;
    rt::ClassBuilder<C>(image, game::kGameNamespace, "CalendarState", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(C, m_timerMode, P)
        .TORVO_RT_FIELD(C, m_currentDay, P)
        .TORVO_RT_FIELD(C, m_pendingDay, P)
        .TORVO_RT_FIELD(C, m_unlockTime, P)
        .TORVO_RT_FIELD(C, m_expiryTime, P)
        .TORVO_RT_FIELD(C, m_serverTimeAtSync, P)
        .TORVO_RT_FIELD(C, m_realTimeAtSync, P)
        .TORVO_RT_FIELD(C, m_seed, P);
    using T = DailyRewardManager;
    rt::ClassOf<Singleton<T>>();
    rt::ClassBuilder<T, Singleton<T>>(image, game::kGameNamespace, "DailyRewardManager",
                                      rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(T, m_days, Stored)
        .TORVO_RT_FIELD(T, m_screen, P)
        .TORVO_RT_FIELD(T, m_waitingForServices, P)
        .TORVO_RT_FIELD(T, m_clock, P)
        .TORVO_RT_FIELD(T, m_windowDirty, P)
        .TORVO_RT_FIELD(T, m_readyHandler, P)
        .constructor<&T::Ctor>()
        .TORVO_RT_METHOD(T, Awake)
        .TORVO_RT_METHOD(T, OnDestroy)
        .TORVO_RT_METHOD(T, RequestTime)
        .TORVO_RT_METHOD(T, set_Screen)
        .TORVO_RT_METHOD(T, OnClockSynced)
        .TORVO_RT_METHOD(T, OnServerTime)
        .TORVO_RT_METHOD(T, ShowScreen)
        .TORVO_RT_METHOD(T, GrantDay)
        .TORVO_RT_METHOD(T, CycleTimerMode)
        .TORVO_RT_METHOD(T, get_Days)
        .TORVO_RT_METHOD(T, get_IsClockReady)
        .TORVO_RT_METHOD(T, SyncClock)
        .TORVO_RT_METHOD(T, Claim)
        .TORVO_RT_METHOD(T, get_DayCount, St)
        .TORVO_RT_METHOD(T, ResetCalendar, St)
        .TORVO_RT_METHOD(T, IsExpired, St)
        .TORVO_RT_METHOD(T, GetServerTime, St)
        .TORVO_RT_METHOD(T, GetSecondsUntilExpiry, St)
        .TORVO_RT_METHOD(T, GetSecondsLeft, St)
        .TORVO_RT_METHOD(T, CanClaim, St)
        .TORVO_RT_METHOD(T, GetSlotState, St)
        .TORVO_RT_METHOD(T, get_CurrentDay, St)
        .TORVO_RT_METHOD(T, get_PendingDay, St)
        .TORVO_RT_METHOD(T, get_ScreenOpen, St)
        .TORVO_RT_METHOD(T, SetScreenOpen, St)
        .TORVO_RT_METHOD(T, GetDaySeed, St)
        .TORVO_RT_METHOD(T, get_TimerMode, St)
        .TORVO_RT_METHOD(T, FormatDuration, St);
    using V = RewardView;
    rt::ClassBuilder<V, TE::MonoBehaviour>(image, game::kGameNamespace, "RewardView",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(V, m_normal, Stored)
        .TORVO_RT_FIELD(V, m_highlighted, Stored)
        .TORVO_RT_FIELD(V, m_state, Stored)
        .constructor<&V::Ctor>()
        .TORVO_RT_METHOD(V, Start)
        .TORVO_RT_METHOD(V, SetState)
        .TORVO_RT_METHOD(V, get_State)
        .TORVO_RT_METHOD(V, Refresh);
}
