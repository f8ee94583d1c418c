/*
 * Keeps a server-based clock for the live events and runs two kinds of timers on it. `Update`
 * advances the session clock and asks for the server time until an answer arrives; `OnServerTime`
 * then anchors the clock, settles the clock offset and loads the stored timers, in that order,
 * because a loaded timer measures its remaining time against `ServerNow`. From then on `Update`
 * polls the persistent timers, which need a confirming server reply before they fire, while
 * session timers run with or without server time. Replies carry a generation number instead of a
 * manager pointer, so raising `m_generation` cuts off every request still under way. A change of
 * player progress empties the memory through `ResetClock`, and the next answer loads the timers
 * again.
 */
#include "game/liveops/SessionTimerManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/input/Time.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/services/NetworkTimeService.h"
#include "game/services/OnlineServicesManager.h"
#include "game/services/ServerClock.h"
#include "game/ui/LocalizationManager.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
// The progress calls below all pass this same value, so saving, loading and deleting a timer
// address the same keys.
constexpr int32_t kLocal = GameProgress::kLocal;

// Holds a 64-bit count to the int32 range instead of letting it wrap: 4,102,444,800 becomes
// 2,147,483,647.
int32_t ClampToInt32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The live manager, when it is the one a reply of generation `generation` was sent by.
SessionTimerManager* Receiver(int32_t generation)
{
    SessionTimerManager* manager = SessionTimerManager::s_receiver;
    if (TE::Object::RtIsNull(manager) || manager->m_generation != generation)
        return nullptr;
    return manager;
}

void Warn(const std::string& text)
{
    TE::Debug::LogWarning(rt::StringNew(text.c_str()));
}
} // namespace

// `dueTime` is a point on the session clock, not a delay; `CreateSessionTimer` has already added
// the current session time.
void SessionTimer::Ctor(float dueTime, TorvoEngine::Object* owner, GameAction* onElapsed)
{
    m_dueTime = dueTime;
    m_owner = owner;
    m_onElapsed = onElapsed;
}

void SessionTimer::Fire()
{
    if (GameAction* callback = m_onElapsed)
        callback->Invoke();
}

// The remaining time is measured once, here, against `ServerNow`; afterwards only the session
// clock counts it down. `LoadTimers` therefore runs only after a server answer has been taken.
void PersistentTimer::Ctor(rt::String* key, rt::DateTime endTime, TimerSecondsCallback* callback)
{
    m_key = key;
    m_endTime = endTime;
    SessionTimerManager* manager = SessionTimerManager::get_Instance();
    const rt::DateTime now = manager != nullptr ? manager->ServerNow() : SessionTimerManager::UnixTimeToDate(0);
    m_secondsLeftAtStart = static_cast<float>(endTime.Subtract(now).get_TotalSeconds());
    m_startSessionTime = manager != nullptr ? manager->SessionSeconds() : 0.0f;
    // One whole interval in the past, so the first check of an overdue timer doesn't wait 60
    // seconds: a clock of 3 gives 3 - (-60) = 63, which is over the interval.
    m_lastCheckClock = -SessionTimerManager::kCheckIntervalSeconds;
    if (callback != nullptr)
        rt::EventAdd(m_elapsed, callback);
}

// Adding the session time at creation makes the result relative to that moment. A timer made at
// session second 100 with 30 seconds left gives 10 at second 120 and -1 at second 131. Later
// server answers don't alter this value; they only decide `m_confirmed`.
float PersistentTimer::get_TimeLeft()
{
    SessionTimerManager* manager = SessionTimerManager::get_Instance();
    const float session = manager != nullptr ? manager->SessionSeconds() : 0.0f;
    return m_startSessionTime + m_secondsLeftAtStart - session;
}

// `UpdatePersistentTimers` calls this after the timer has left the dictionary and the store.
// `m_fired` is set after the callbacks, so they still read `get_HasFired` as false.
void PersistentTimer::Fire()
{
    TimerSecondsCallback* callback = m_elapsed;
    if (callback == nullptr)
        return;
    SessionTimerManager* manager = SessionTimerManager::get_Instance();
    const float session = manager != nullptr ? manager->SessionSeconds() : 0.0f;
    callback->Invoke(static_cast<int32_t>(m_secondsLeftAtStart - session));
    m_fired = true;
}

// Has a side effect: besides answering, it drives the server checks, so it must be called for each
// timer on every update and not only when an answer is wanted. It uses `s_clock` rather than the
// session time for the check intervals, since that clock isn't restarted by `ResetClock`.
bool PersistentTimer::IsDue()
{
    const float clock = static_cast<float>(SessionTimerManager::s_clock);
    if (m_checkPending && clock - m_checkStartClock > SessionTimerManager::kRequestTimeoutSeconds)
        OnCheckFailed(); // a check that never answers counts as failed, so the timer asks again
    // The comparison is strict, so a timer with exactly 0 seconds left isn't overdue yet. Once
    // confirmed, a timer sends no more checks.
    if (get_TimeLeft() < 0.0f && !m_checkPending && !m_confirmed &&
        clock - m_lastCheckClock > SessionTimerManager::kCheckIntervalSeconds)
    {
        if (game::NetworkTimeService* service = OnlineServicesManager::get_NetworkTime())
        {
            SessionTimerManager* manager = SessionTimerManager::s_receiver;
            const int32_t generation = manager != nullptr ? manager->m_generation : 0;
            // A fresh number for each check lets `timerOf` tell the current check from one that
            // timed out earlier on the same timer.
            const int32_t serial = ++SessionTimerManager::s_nextCheckSerial;
            rt::String* key = m_key;
            // The pending state and number are written before `Sync`, so a reply delivered during
            // that call would already match them.
            m_checkPending = true;
            m_checkStartClock = clock;
            m_checkSerial = serial;
            // The reply finds its timer again by key and check number: a timer removed or replaced
            // meanwhile, or a manager reset or destroyed, drops it.
            auto timerOf = [generation, serial, key]() -> PersistentTimer*
            {
                SessionTimerManager* m = Receiver(generation);
                PersistentTimer* timer = m != nullptr ? m->FindTimer(key) : nullptr;
                return timer != nullptr && timer->m_checkPending && timer->m_checkSerial == serial ? timer
                                                                                                  : nullptr;
            };
            // The key must outlive the request: it is held by the timer while the timer lives, and a
            // reply for a timer that is gone compares it with the live keys only.
            NetworkTimeBinding::Sync(
                service,
                [timerOf](int64_t seconds)
                {
                    if (PersistentTimer* timer = timerOf())
                        timer->OnCheckReply(seconds);
                },
                [timerOf](int, const std::string&)
                {
                    if (PersistentTimer* timer = timerOf())
                        timer->OnCheckFailed();
                });
        }
    }
    // A confirmed timer without callbacks isn't due: it stays in the dictionary and the store
    // until `AddTimerListener` gives it one. This matters for loaded timers, which start with no
    // callback.
    return !m_fired && m_elapsed != nullptr && get_TimeLeft() < 0.0f && m_confirmed;
}

// The end time lies on the offset time line, so the offset is added to the reply before comparing.
// With a reply of 1,000,000 and an offset of 3,600, an end at 1,003,600 is confirmed, as equality
// counts. A reply that is still too early leaves the timer unconfirmed, and the next check waits
// for the full interval again.
void PersistentTimer::OnCheckReply(int64_t serverSeconds)
{
    SessionTimerManager* manager = SessionTimerManager::get_Instance();
    const int32_t offset = manager != nullptr ? manager->GetClockOffset() : 0;
    m_confirmed = SessionTimerManager::UnixTimeToDate(serverSeconds + offset).CompareTo(m_endTime) >= 0;
    // The reply is the server's time too: the clock goes on from it.
    if (manager != nullptr && manager->HasServerTime())
        manager->TakeServerTime(serverSeconds);
    m_lastCheckClock = static_cast<float>(SessionTimerManager::s_clock);
    m_checkPending = false;
}

// Leaves `m_confirmed` alone and restarts the interval, so after a failure or time-out the next
// check goes out more than 60 seconds later.
void PersistentTimer::OnCheckFailed()
{
    m_lastCheckClock = static_cast<float>(SessionTimerManager::s_clock);
    m_checkPending = false;
}

// Both -1 values mean that no server time is known; the negative sync time also serves as the
// starting point from which `Update` measures the wait for the first request.
void SessionTimerManager::Awake()
{
    SetAsPersistentInstance();
    s_receiver = this;
    m_sessionStart = s_clock;
    m_timers = rt::NewObject<rt::Dictionary<rt::String*, PersistentTimer*>>();
    m_sessionTimers = rt::NewObject<rt::List<SessionTimer*>>();
    m_serverTime = -1;
    m_syncSessionTime = -1.0f;
    EventManager::AddListener<PlayerProfileChangedEvent>(
        EventManager::Handler<PlayerProfileChangedEvent, &SessionTimerManager::OnProgressSwitched>(this));
}

void SessionTimerManager::OnDestroy()
{
    EventManager::RemoveListener<PlayerProfileChangedEvent>(
        EventManager::Handler<PlayerProfileChangedEvent, &SessionTimerManager::OnProgressSwitched>(this));
    // Clears the receiver only when it is this manager, so destroying another instance doesn't cut
    // the live one off from its replies.
    if (s_receiver == this)
        s_receiver = nullptr;
}

// The cast drops the fraction: 12.9 seconds of clock read as 12. Every comparison with the session
// time therefore moves in whole-second steps.
rt::TimeSpan SessionTimerManager::get_SessionTime()
{
    return rt::TimeSpan::FromTicks(static_cast<int64_t>(s_clock - m_sessionStart) * rt::kTicksPerSecond);
}

float SessionTimerManager::SessionSeconds()
{
    return static_cast<float>(get_SessionTime().get_TotalSeconds());
}

// Both parts are needed: a failed request sets the server time to -1 but still records a sync
// time. An answer taken at session second 0 doesn't count, because the sync time must be above
// zero.
bool SessionTimerManager::HasServerTime()
{
    return m_serverTime > 0 && m_syncSessionTime > 0.0f;
}

int64_t SessionTimerManager::SecondsSinceSync()
{
    return static_cast<int64_t>(ServerClock::ElapsedSince(m_syncSessionTime, m_syncMachineTicks, SessionSeconds()));
}

// The result has UTC kind although the clock offset has moved it onto the player's local calendar;
// use `ServerNowUtc` where real UTC is needed. Without server time it is the 1970 epoch.
rt::DateTime SessionTimerManager::ServerNow()
{
    if (!HasServerTime())
        return UnixTimeToDate(0);
    // Widened to 64 bits before adding, since a server time near the int32 limit plus an offset
    // would overflow.
    return UnixTimeToDate(int64_t{m_serverTime} + m_clockOffset + SecondsSinceSync());
}

// Leaves `m_clockOffset` out, which lets `GetClockOffset` use it to work out the offset in the
// first place.
rt::DateTime SessionTimerManager::ServerNowUtc()
{
    if (!HasServerTime())
        return UnixTimeToDate(0);
    return UnixTimeToDate(int64_t{m_serverTime} + SecondsSinceSync());
}

int32_t SessionTimerManager::ServerNowSeconds()
{
    if (!HasServerTime())
        return 0;
    return ClampToInt32(int64_t{m_serverTime} + m_clockOffset + SecondsSinceSync());
}

int32_t SessionTimerManager::NowSeconds()
{
    SessionTimerManager* manager = s_receiver;
    return TE::Object::RtIsNull(manager) ? 0 : manager->ServerNowSeconds();
}

// The offset is computed once for a player's progress and then read from the store, so a later
// change of time zone or device clock doesn't shift the timers' time line. If the device shows
// 15:00 when the server's UTC time is 12:00, 10,800 is stored. Without server time it returns 0
// and stores nothing, so a meaningless offset is never fixed.
int32_t SessionTimerManager::GetClockOffset()
{
    if (!HasServerTime())
        return 0;
    rt::String* key = RT_STR(kClockOffsetKey);
    if (GameProgress::HasKey(key, kLocal, nullptr))
        return GameProgress::GetInt(key, 0, kLocal, nullptr);
    const rt::DateTime local = rt::DateTime::get_Now();
    const int32_t offset =
        ClampToInt32(static_cast<int64_t>(local.Subtract(ServerNowUtc()).get_TotalSeconds()));
    GameProgress::SetInt(key, offset, kLocal);
    return offset;
}

rt::DateTime SessionTimerManager::UnixTimeToDate(int64_t seconds)
{
    return rt::DateTime::FromTicks(rt::kUnixEpochTicks + seconds * rt::kTicksPerSecond, rt::DateTimeKind::Utc);
}

int32_t SessionTimerManager::DateToUnixTime(rt::DateTime date)
{
    return ClampToInt32((date.get_Ticks() - rt::kUnixEpochTicks) / rt::kTicksPerSecond);
}

// Once server time is known, no further sync request is sent from here; the clock is then
// refreshed by the timers' checks. Persistent timers stand still until that point.
void SessionTimerManager::Update()
{
    // Unscaled time keeps the clock independent of the game's time scale. It advances first, so
    // the timers below see this frame's time.
    s_clock += TE::Time::get_unscaledDeltaTime();
    if (HasServerTime())
    {
        UpdatePersistentTimers();
        UpdateSessionTimers();
        return;
    }
    const float session = SessionSeconds();
    if (m_syncPending && session - m_syncRequestTime > kRequestTimeoutSeconds)
    {
        // A request that never answers would stop the live events: it fails, and its late reply is
        // dropped.
        ++m_generation;
        OnServerTimeFailed();
    }
    // `m_syncSessionTime` holds the last failure here, or -1 at the start. The first request goes
    // out at session second 5, as 5 - (-1) = 6 exceeds 5 while second 4 gives exactly 5; after a
    // failure at second 20, the next goes out at 26.
    if (!m_syncPending && session - m_syncSessionTime > kRetrySeconds)
        RequestServerTime();
    UpdateSessionTimers();
}

// When there is no service nothing is marked pending, so `Update` tries again on the next frame
// instead of waiting for a time-out.
bool SessionTimerManager::RequestServerTime()
{
    game::NetworkTimeService* service = OnlineServicesManager::get_NetworkTime();
    if (service == nullptr)
        return false;
    // Set before `Sync`, so that a callback run inside that call isn't overwritten by the pending
    // mark.
    m_syncPending = true;
    m_syncRequestTime = SessionSeconds();
    const int32_t generation = m_generation;
    NetworkTimeBinding::Sync(
        service,
        [generation](int64_t seconds)
        {
            if (SessionTimerManager* manager = Receiver(generation))
                manager->OnServerTime(seconds);
        },
        [generation](int, const std::string&)
        {
            if (SessionTimerManager* manager = Receiver(generation))
                manager->OnServerTimeFailed();
        });
    return true;
}

// The three values form one anchor and must change together: `SecondsSinceSync` counts from the
// session time and machine ticks, and the clock adds the result to `m_serverTime`.
void SessionTimerManager::TakeServerTime(int64_t serverSeconds)
{
    m_syncSessionTime = SessionSeconds();
    m_syncMachineTicks = ServerClock::MachineTicksNow();
    m_serverTime = ClampToInt32(serverSeconds);
}

// The time is taken first because `GetClockOffset` returns 0 without it, and the offset is set
// before the timers load because their constructor reads `ServerNow`. An answer of zero or less
// ends the request but leaves `HasServerTime` false, so no timers load and `Update` asks again.
void SessionTimerManager::OnServerTime(int64_t serverSeconds)
{
    TakeServerTime(serverSeconds);
    m_syncPending = false;
    m_clockOffset = GetClockOffset();
    ServerClock::s_offset = m_clockOffset;
    if (!m_timersLoaded && HasServerTime())
        LoadTimers();
}

// Recording the current session time starts the retry wait; the -1 keeps `HasServerTime` false
// even though that time is positive.
void SessionTimerManager::OnServerTimeFailed()
{
    m_syncPending = false;
    m_serverTime = -1;
    m_syncSessionTime = SessionSeconds();
}

void SessionTimerManager::OnProgressSwitched(PlayerProfileChangedEvent*)
{
    ResetClock();
}

// Drops the timers from memory without touching the store, so their saved entries stay for a later
// `LoadTimers`. Session timers aren't stored and are lost. Clearing `m_timersLoaded` makes the
// next server answer load the timers of the progress then active.
void SessionTimerManager::ResetClock()
{
    m_timersLoaded = false;
    m_sessionStart = s_clock;
    m_timers = rt::NewObject<rt::Dictionary<rt::String*, PersistentTimer*>>();
    m_sessionTimers = rt::NewObject<rt::List<SessionTimer*>>();
    m_serverTime = -1;
    m_syncSessionTime = -1.0f;
    // Replies to requests of the previous player's progress are dropped; a pending request stays
    // pending until it answers or times out.
    ++m_generation;
    // The session time has just restarted at 0, so the request time must move with it; an old
    // value would make the difference negative and put off the time-out.
    m_syncRequestTime = SessionSeconds();
}

// For the key "gift" the result is "SessionTimer_gift_EndTime". Saving, loading and deleting all
// build the name here, so changing the format leaves timers already stored without their end time.
rt::String* SessionTimerManager::EndTimeKey(rt::String* key)
{
    std::string text = kEndTimeFormat;
    text.replace(text.find("{0}"), 3, rt::StringToUtf8(key));
    text.replace(text.find("{1}"), 3, kEndTimeText);
    return rt::StringNew(text.c_str());
}

PersistentTimer* SessionTimerManager::FindTimer(rt::String* key)
{
    PersistentTimer* timer = nullptr;
    if (m_timers == nullptr || key == nullptr || !m_timers->TryGetValue(key, &timer))
        return nullptr;
    return timer;
}

bool SessionTimerManager::HasTimer(rt::String* key)
{
    return FindTimer(key) != nullptr;
}

// A name already in use keeps its end time, and the callback passed here isn't attached to it;
// `AddTimerListener` does that. A new timer is saved at once, but its callback lives in memory
// only.
void SessionTimerManager::CreateTimer(rt::String* key, rt::DateTime endTime, TimerSecondsCallback* callback)
{
    if (key == nullptr)
        return;
    if (HasTimer(key))
    {
        Warn("SessionTimerManager: a timer named \"" + rt::StringToUtf8(key) + "\" exists already; kept as it is.");
        return;
    }
    m_timers->Add(key, rt::NewObject<PersistentTimer>(key, endTime, callback));
    SaveTimers();
}

// The timer is only marked here; `SaveTimers` takes it out of the dictionary and the store. Its
// callbacks aren't run.
void SessionTimerManager::RemoveTimer(rt::String* key)
{
    PersistentTimer* timer = FindTimer(key);
    if (timer == nullptr)
    {
        Warn("SessionTimerManager: no timer named \"" + rt::StringToUtf8(key) + "\" to remove.");
        return;
    }
    timer->MarkRemoved();
    SaveTimers();
}

// Marks instead of removing, because the dictionary must not change while it is being enumerated.
void SessionTimerManager::RemoveAllTimers()
{
    for (auto it = m_timers->GetEnumerator(); it.MoveNext();)
        it.get_Current().Value->MarkRemoved();
    SaveTimers();
}

// An unknown name gives -1, which an overdue timer can give too; ask `HasTimer` to tell them
// apart.
float SessionTimerManager::GetTimeLeft(rt::String* key)
{
    PersistentTimer* timer = FindTimer(key);
    return timer != nullptr ? timer->get_TimeLeft() : -1.0f;
}

void SessionTimerManager::AddTimerListener(rt::String* key, TimerSecondsCallback* callback)
{
    if (PersistentTimer* timer = FindTimer(key))
        rt::EventAdd(timer->m_elapsed, callback);
}

void SessionTimerManager::RemoveTimerListener(rt::String* key, TimerSecondsCallback* callback)
{
    if (PersistentTimer* timer = FindTimer(key))
        rt::EventRemove(timer->m_elapsed, callback);
}

// With a delay of 5 at session second 40 the timer is due at 45 and runs at second 46, because the
// due time must lie below the whole-second session time.
void SessionTimerManager::CreateSessionTimer(TorvoEngine::Object* owner, GameAction* callback, float delay)
{
    m_sessionTimers->Add(rt::NewObject<SessionTimer>(SessionSeconds() + delay, owner, callback));
}

// Removes only the first timer of this owner; an owner with several needs one call for each.
void SessionTimerManager::RemoveSessionTimer(TorvoEngine::Object* owner)
{
    for (int32_t i = 0; i < m_sessionTimers->get_Count(); ++i)
        if (m_sessionTimers->get_Item(i)->m_owner == owner)
        {
            m_sessionTimers->RemoveAt(i);
            return;
        }
}

// Settles the timers marked removed and rewrites the stored list from `m_timers` alone, so a key
// that isn't in memory drops out of the list. Removal waits until the enumeration has ended.
void SessionTimerManager::SaveTimers()
{
    auto* removed = rt::NewObject<rt::List<rt::String*>>();
    auto* kept = rt::NewObject<rt::List<PersistentTimer*>>();
    for (auto it = m_timers->GetEnumerator(); it.MoveNext();)
    {
        PersistentTimer* timer = it.get_Current().Value;
        if (timer->m_removed)
            removed->Add(it.get_Current().Key);
        else
            kept->Add(timer);
    }
    for (int32_t i = 0; i < removed->get_Count(); ++i)
    {
        m_timers->Remove(removed->get_Item(i));
        GameProgress::DeleteKey(EndTimeKey(removed->get_Item(i)), kLocal);
    }
    std::string list;
    for (int32_t i = 0; i < kept->get_Count(); ++i)
    {
        PersistentTimer* timer = kept->get_Item(i);
        // The comma is the separator `LoadTimers` splits at, so a timer key must not contain one.
        if (i > 0)
            list += ',';
        list += rt::StringToUtf8(timer->m_key);
        GameProgress::SetInt(EndTimeKey(timer->m_key), DateToUnixTime(timer->m_endTime), kLocal);
    }
    GameProgress::SetString(RT_STR(kTimerListKey), rt::StringNew(list.c_str()), kLocal);
}

// Rebuilds the timers without callbacks, since those can't be stored; handlers of the loaded event
// can attach them again by key.
void SessionTimerManager::LoadTimers()
{
    const std::string list =
        rt::StringToUtf8(GameProgress::GetString(RT_STR(kTimerListKey), rt::StringEmpty(), kLocal, nullptr));
    size_t start = 0;
    while (!list.empty() && start <= list.size())
    {
        // Without a further comma `find` returns the largest value, which `min` turns into the
        // list's end. For "lamp,gift" the ends are 4 and 9; `start` then becomes 10, past the size
        // of 9, and the loop stops.
        const size_t end = std::min(list.find(',', start), list.size());
        rt::String* key = rt::StringNew(list.substr(start, end - start).c_str());
        start = end + 1;
        // Skips empty pieces, and keeps a timer already in memory rather than adding its key
        // twice.
        if (rt::StringLength(key) == 0 || HasTimer(key))
            continue;
        const int32_t seconds = GameProgress::GetInt(EndTimeKey(key), 0, kLocal, nullptr);
        m_timers->Add(key, rt::NewObject<PersistentTimer>(key, UnixTimeToDate(seconds), nullptr));
    }
    // Set before the event, so handlers that ask `get_TimersLoaded` get true. The event keeps its
    // handlers and runs again after each reload that follows a progress switch.
    m_timersLoaded = true;
    if (GameAction* loaded = m_timersLoadedEvent)
        loaded->Invoke();
}

// Works in separate passes: collect the due timers, mark them, save, then fire. Firing during the
// enumeration would let a callback change the dictionary under it.
void SessionTimerManager::UpdatePersistentTimers()
{
    rt::List<PersistentTimer*>* due = nullptr;
    for (auto it = m_timers->GetEnumerator(); it.MoveNext();)
    {
        PersistentTimer* timer = it.get_Current().Value;
        if (!timer->IsDue())
            continue;
        if (due == nullptr)
            due = rt::NewObject<rt::List<PersistentTimer*>>();
        due->Add(timer);
    }
    if (due == nullptr)
        return;
    for (int32_t i = 0; i < due->get_Count(); ++i)
        due->get_Item(i)->MarkRemoved();
    // Saving before firing takes the names out of the dictionary and the store, so a callback can
    // create a new timer under the same name.
    SaveTimers();
    for (int32_t i = 0; i < due->get_Count(); ++i)
        due->get_Item(i)->Fire();
}

// `i` advances only past timers that stay; after a removal the next one has moved into the same
// place. The count is read again each round because callbacks can change the list.
void SessionTimerManager::UpdateSessionTimers()
{
    for (int32_t i = 0; i < m_sessionTimers->get_Count();)
    {
        SessionTimer* timer = m_sessionTimers->get_Item(i);
        // A timer whose owner is gone is dropped before its due time is looked at, so its callback
        // doesn't run.
        if (TE::Object::RtIsNull(timer->m_owner))
        {
            m_sessionTimers->RemoveAt(i);
            continue;
        }
        if (timer->m_dueTime < SessionSeconds())
        {
            timer->Fire();
            // The callback may have removed or added timers: take this one out where it now stands.
            const int32_t at = m_sessionTimers->IndexOf(timer);
            // The index is negative when the callback has already removed this timer itself, for
            // example through `RemoveSessionTimer`.
            if (at >= 0)
                m_sessionTimers->RemoveAt(at);
            continue;
        }
        ++i;
    }
}

// The builder doubles as the mark that the texts are ready, so they are looked up once and kept. A
// key without a localisation entry stands as its own text.
void TimeSpanText::EnsureTexts()
{
    if (s_builder != nullptr)
        return;
    s_builder = rt::NewObject<rt::StringBuilder>();
    s_units = rt::NewObject<rt::List<rt::String*>>();
    LocalizationManager* localization = LocalizationManager::get_Instance();
    for (const char* key : kUnitKeys)
    {
        rt::String* text = rt::StringNew(key);
        if (localization != nullptr)
            if (LocalizationEntry* entry = localization->GetEntry(text, nullptr); entry != nullptr)
                text = entry->m_text;
        s_units->Add(text);
    }
}

void TimeSpanText::AppendUnit(int32_t count, int32_t unit, bool trailingBlank)
{
    s_builder->AppendInt(count);
    s_builder->AppendChar(u' ');
    // Each unit has two neighbouring entries, singular then plural: 5 minutes is unit 1, so 1 * 2
    // + 1 = 3 picks "TIME_MINUTES", while a count of 1 picks index 2.
    s_builder->Append(s_units->get_Item(unit * 2 + (count < 2 ? 0 : 1)));
    if (trailingBlank)
        s_builder->AppendChar(u' ');
}

// Units that are zero are left out, so a span whose hours and minutes are both zero gives an empty
// text. The shared builder is cleared first because it still holds the previous result.
rt::String* TimeSpanText::FormatHoursMinutes(rt::TimeSpan span)
{
    EnsureTexts();
    s_builder->Clear();
    if (span.get_Hours() >= 1)
        AppendUnit(span.get_Hours(), 0, true);
    if (span.get_Minutes() >= 1)
        AppendUnit(span.get_Minutes(), 1, false);
    return s_builder->ToString();
}

rt::String* TimeSpanText::FormatHoursMinutesSeconds(rt::TimeSpan span)
{
    EnsureTexts();
    s_builder->Clear();
    if (span.get_Hours() >= 1)
        AppendUnit(span.get_Hours(), 0, true);
    if (span.get_Minutes() >= 1)
        AppendUnit(span.get_Minutes(), 1, true);
    // Seconds are added even when zero, so the text is never empty and the blanks after hours and
    // minutes always have something following them. One hour and five seconds skips the minutes.
    AppendUnit(span.get_Seconds(), 2, false);
    return s_builder->ToString();
}

// Also registers the timer classes and `TimeSpanText`. Methods without an instance need the `St`
// flags, and some fields go under names that differ from their C++ members, such as "Elapsed" for
// `m_elapsed` and "Clock" for `s_clock`.
void SessionTimerManager::RegisterClass(rt::Image* image)
{
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t Priv = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    RegisterTimerCallbackClasses(image);
    rt::ClassBuilder<SessionTimer>(image, game::kGameNamespace, "SessionTimer", rt::TypeAttr::Public)
        .field("dueTime", &SessionTimer::m_dueTime, Pub)
        .field("owner", &SessionTimer::m_owner, Pub)
        .field("onElapsed", &SessionTimer::m_onElapsed, Pub)
        .constructor<&SessionTimer::Ctor>()
        .TORVO_RT_METHOD(SessionTimer, Fire);
    using P = PersistentTimer;
    rt::ClassBuilder<P>(image, game::kGameNamespace, "PersistentTimer", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(P, m_key, Priv)
        .TORVO_RT_FIELD(P, m_endTime, Priv)
        .TORVO_RT_FIELD(P, m_fired, Priv)
        .TORVO_RT_FIELD(P, m_removed, Priv)
        .TORVO_RT_FIELD(P, m_checkPending, Priv)
        .TORVO_RT_FIELD(P, m_confirmed, Priv)
        .TORVO_RT_FIELD(P, m_secondsLeftAtStart, Priv)
        .TORVO_RT_FIELD(P, m_startSessionTime, Priv)
        .TORVO_RT_FIELD(P, m_lastCheckClock, Priv)
        .field("Elapsed", &P::m_elapsed, Priv)
        .TORVO_RT_FIELD(P, m_checkStartClock, Priv)
        .TORVO_RT_FIELD(P, m_checkSerial, Priv)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, get_EndTime)
        .TORVO_RT_METHOD(P, get_HasFired)
        .TORVO_RT_METHOD(P, get_IsRemoved)
        .TORVO_RT_METHOD(P, get_SecondsLeftAtStart)
        .TORVO_RT_METHOD(P, get_TimeLeft)
        .TORVO_RT_METHOD(P, MarkRemoved)
        .TORVO_RT_METHOD(P, Fire)
        .TORVO_RT_METHOD(P, IsDue);
    using M = SessionTimerManager;
    rt::ClassOf<Singleton<M>>();
    rt::ClassBuilder<M, Singleton<M>>(image, game::kGameNamespace, "SessionTimerManager", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(M, m_sessionStart, Priv)
        .TORVO_RT_FIELD(M, m_timers, Priv)
        .TORVO_RT_FIELD(M, m_sessionTimers, Priv)
        .TORVO_RT_FIELD(M, m_syncPending, Priv)
        .TORVO_RT_FIELD(M, m_serverTime, Priv)
        .TORVO_RT_FIELD(M, m_clockOffset, Priv)
        .TORVO_RT_FIELD(M, m_syncSessionTime, Priv)
        .TORVO_RT_FIELD(M, m_timersLoaded, Priv)
        .field("TimersLoadedEvent", &M::m_timersLoadedEvent, Priv)
        .TORVO_RT_FIELD(M, m_syncRequestTime, Priv)
        .TORVO_RT_FIELD(M, m_generation, Priv)
        .TORVO_RT_FIELD(M, m_syncMachineTicks, Priv)
        .staticField("Clock", &M::s_clock, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(M, s_receiver, rt::FieldAttr::Private)
        .constructor<&M::Ctor>()
        .TORVO_RT_METHOD(M, Awake)
        .TORVO_RT_METHOD(M, Update)
        .TORVO_RT_METHOD(M, OnDestroy)
        .TORVO_RT_METHOD(M, OnProgressSwitched)
        .TORVO_RT_METHOD(M, get_SessionTime)
        .TORVO_RT_METHOD(M, HasServerTime)
        .TORVO_RT_METHOD(M, ServerNow)
        .TORVO_RT_METHOD(M, ServerNowUtc)
        .TORVO_RT_METHOD(M, ServerNowSeconds)
        .TORVO_RT_METHOD(M, get_ServerTime)
        .TORVO_RT_METHOD(M, get_SyncSessionTime)
        .TORVO_RT_METHOD(M, get_TimersLoaded)
        .TORVO_RT_METHOD(M, add_TimersLoadedEvent)
        .TORVO_RT_METHOD(M, remove_TimersLoadedEvent)
        .TORVO_RT_METHOD(M, CreateTimer)
        .TORVO_RT_METHOD(M, RemoveTimer)
        .TORVO_RT_METHOD(M, RemoveAllTimers)
        .TORVO_RT_METHOD(M, HasTimer)
        .TORVO_RT_METHOD(M, GetTimeLeft)
        .TORVO_RT_METHOD(M, AddTimerListener)
        .TORVO_RT_METHOD(M, RemoveTimerListener)
        .TORVO_RT_METHOD(M, CreateSessionTimer)
        .TORVO_RT_METHOD(M, RemoveSessionTimer)
        .TORVO_RT_METHOD(M, UnixTimeToDate, St)
        .TORVO_RT_METHOD(M, DateToUnixTime, St)
        .TORVO_RT_METHOD(M, OnServerTime)
        .TORVO_RT_METHOD(M, OnServerTimeFailed)
        .TORVO_RT_METHOD(M, GetUnixTime)
        .TORVO_RT_METHOD(M, GetServerUnixTime)
        .TORVO_RT_METHOD(M, GetCurrentServerTime)
        .TORVO_RT_METHOD(M, GetServerDateTime)
        .TORVO_RT_METHOD(M, GetServerTime)
        .TORVO_RT_METHOD(M, get_IsReady)
        .TORVO_RT_METHOD(M, get_HasServerTime)
        .TORVO_RT_METHOD(M, AddReadyListener)
        .TORVO_RT_METHOD(M, GetRemainingTime)
        .TORVO_RT_METHOD(M, Schedule)
        .TORVO_RT_METHOD(M, Unschedule)
        .TORVO_RT_METHOD(M, ToUnixTime, St)
        .TORVO_RT_METHOD(M, ExpireAll)
        .TORVO_RT_METHOD(M, NowSeconds, St);
    rt::ClassBuilder<TimeSpanText>(image, game::kGameNamespace, "TimeSpanText", rt::TypeAttr::Public)
        .TORVO_RT_STATIC_FIELD(TimeSpanText, s_builder, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(TimeSpanText, s_units, rt::FieldAttr::Private)
        .TORVO_RT_METHOD(TimeSpanText, FormatHoursMinutes, St)
        .TORVO_RT_METHOD(TimeSpanText, FormatHoursMinutesSeconds, St);
}
