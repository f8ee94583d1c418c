#include "tools/player/LiveOpsProbe.h"

#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/math/Random.h"
#include "game/audio/NotificationScheduler.h"
#include "game/core/GameProgress.h"
#include "game/liveops/DailyChallenge.h"
#include "game/liveops/DailyChallengeSlot.h"
#include "game/liveops/RewardBox.h"
#include "game/liveops/SessionTimerManager.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Runtime.h"

namespace
{
// Seconds on the local calendar (UTC arithmetic, as the timers keep them) in a strftime format.
std::string CalendarText(int64_t seconds, const char* format)
{
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[64];
    std::strftime(text, sizeof text, format, &parts);
    return text;
}

struct LiveOpsProbe : TorvoEngine::MonoBehaviour
{
    static constexpr int32_t kDrawSeed = 2024;
    static inline bool s_shown = false;
    // The day timer's server check as last seen (its end, whether a check was out), and the sets seen.
    static inline bool s_checkWasPending = false;
    static inline int32_t s_setChanges = 0;
    static inline bool s_syncWasPending = false;
    static inline int32_t s_requestGeneration = 0;
    static inline int32_t s_notificationsSeen = 0;
    // The slots seen revealed (a bit each), so each reveal prints once.
    static inline int32_t s_revealedSeen = 0;
    // TORVO_PROGRESS_SWITCH names the seconds after the first player's timers loaded (on the server's first
    // answer) at which the probe switches the progress to a second player's profile, as an account change
    // does; -1 without one, 0 once done.
    static inline float s_switchAt = -2.0f;
    static constexpr const char* kSecondProfile = "second";

    // The switch: the timers of the first player's progress go, unfired.
    static void SwitchProgressWhenDue()
    {
        if (s_switchAt < -1.0f)
        {
            const char* at = std::getenv("TORVO_PROGRESS_SWITCH");
            s_switchAt = at != nullptr && *at != '\0' ? static_cast<float>(std::atof(at)) : -1.0f;
        }
        SessionTimerManager* timers = SessionTimerManager::get_Instance();
        // After the switch: the second player's timers, once the server time is back.
        if (s_switchAt == 0.0f && timers != nullptr && timers->get_TimersLoaded())
        {
            s_switchAt = -1.0f;
            std::printf("LiveOpsProbe: the second player's timers loaded, day timer %s\n",
                        timers->HasTimer(RT_STR(DailyChallenge::kDayTimer)) ? "running" : "missing");
            PrintDay(timers);
        }
        if (s_switchAt <= 0.0f || timers == nullptr || !timers->get_TimersLoaded() ||
            timers->SessionSeconds() < timers->get_SyncSessionTime() + s_switchAt)
            return;
        s_switchAt = 0.0f;
        std::printf("LiveOpsProbe: day timer before the switch %s\n",
                    timers->HasTimer(RT_STR(DailyChallenge::kDayTimer)) ? "running" : "missing");
        GameProgress::SetProfile(RT_STR(kSecondProfile));
        std::printf("LiveOpsProbe: progress switched to the second player: timers loaded %s, day timer %s, "
                    "server time %s\n",
                    timers->get_TimersLoaded() ? "yes" : "no",
                    timers->HasTimer(RT_STR(DailyChallenge::kDayTimer)) ? "running" : "dropped",
                    timers->HasServerTime() ? "kept" : "asked again");
    }

    static void PrintSet(DailyChallenge* daily)
    {
        for (int32_t slot = 0; slot < daily->SetCount(); ++slot)
        {
            const ChallengeInfo& card = daily->Slot(slot);
            const int32_t type = daily->GetChallengeType(slot);
            std::string preview;
            rt::List<PairValue<int32_t, int32_t>*>* previews = RewardBox::GetPreviews(type);
            for (int32_t i = 0; i < previews->get_Count(); ++i)
                preview += " (" + std::to_string(previews->get_Item(i)->m_first) + ", " +
                           std::to_string(previews->get_Item(i)->m_second) + ")";
            std::printf(
                "LiveOpsProbe: card %d: %s, episode %d level %d variant %d, box type %d, revealed %s, "
                "preview%s\n",
                slot, rt::StringToUtf8(card.GetDisplayName()).c_str(), card.episodeIndex, card.levelIndex,
                card.variantIndex, type, card.revealed ? "yes" : "no", preview.c_str());
        }
    }

    // The clock's offset from UTC, the server's day and the day timer's end, on the local calendar the
    // timers keep.
    static void PrintDay(SessionTimerManager* timers)
    {
        std::printf(
            "LiveOpsProbe: clock offset %d, server day %s\n", timers->GetClockOffset(),
            CalendarText(SessionTimerManager::DateToUnixTime(timers->ServerNow()), "%Y-%m-%d").c_str());
        if (PersistentTimer* day = timers->FindTimer(RT_STR(DailyChallenge::kDayTimer)))
            std::printf(
                "LiveOpsProbe: day timer ends %s local\n",
                CalendarText(SessionTimerManager::DateToUnixTime(day->get_EndTime()), "%Y-%m-%d %H:%M:%S")
                    .c_str());
    }

    void OnSetChanged()
    {
        ++s_setChanges;
        // The confirming answer fired the day timer at once, and the new set replaced it.
        if (s_checkWasPending)
            std::printf("LiveOpsProbe: day check answered: the day is over\n");
        s_checkWasPending = false;
        SessionTimerManager* timers = SessionTimerManager::get_Instance();
        std::printf("LiveOpsProbe: new set at session time %.0f\n", timers->SessionSeconds());
        PrintDay(timers);
        PrintSet(DailyChallenge::get_Instance());
    }

    // Each server check of the day timer: when it goes out, and whether the answer confirmed the end.
    void WatchDayCheck()
    {
        SessionTimerManager* timers = SessionTimerManager::get_Instance();
        PersistentTimer* day =
            timers != nullptr ? timers->FindTimer(RT_STR(DailyChallenge::kDayTimer)) : nullptr;
        const bool pending = day != nullptr && day->m_checkPending;
        // The first check goes out once the timer is overdue; the next ones a check interval after the last
        // answer (the answers' own delay is the network's, so the probe prints the spacing, not the time).
        if (pending && !s_checkWasPending && day->m_lastCheckClock < 0.0f)
            std::printf("LiveOpsProbe: day check, the timer overdue\n");
        else if (pending && !s_checkWasPending)
            std::printf("LiveOpsProbe: day check %.0f s after the last answer\n",
                        SessionTimerManager::get_Clock() - day->m_lastCheckClock);
        else if (!pending && s_checkWasPending && day != nullptr)
            std::printf("LiveOpsProbe: day check answered: %s\n",
                        day->m_confirmed ? "the day is over" : "not yet");
        s_checkWasPending = pending;
    }

    // Each request of the session clock for the server time: when it goes out and how it ended.
    static void WatchTimeRequest()
    {
        SessionTimerManager* timers = SessionTimerManager::get_Instance();
        const bool pending = timers != nullptr && timers->m_syncPending;
        if (pending && !s_syncWasPending && timers->get_SyncSessionTime() < 0.0f)
            std::printf("LiveOpsProbe: time request at session time %.0f\n", timers->SessionSeconds());
        else if (pending && !s_syncWasPending)
            std::printf("LiveOpsProbe: time request %.0f s after the last answer\n",
                        timers->SessionSeconds() - timers->get_SyncSessionTime());
        else if (!pending && s_syncWasPending && timers != nullptr)
            std::printf("LiveOpsProbe: time request %s\n", timers->HasServerTime() ? "answered"
                                                           : timers->m_generation != s_requestGeneration
                                                               ? "timed out"
                                                               : "failed");
        if (pending && !s_syncWasPending)
            s_requestGeneration = timers->m_generation;
        s_syncWasPending = pending;
        // Headless, the frames run on a virtual clock as fast as the machine goes: an optimised player
        // could reach its last frame before the server's answer came over the network at all. While a request
        // is out each frame gives the network a few milliseconds of real time, so the answer lands (or the
        // game's own wait for it runs out) within the run whatever the machine's speed.
        if (pending)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    // The player allows notifications as soon as the scheduler is there, as the permission prompt's yes
    // does (the notification service switched on with them).
    static void GrantNotifications()
    {
        NotificationScheduler* scheduler = NotificationScheduler::get_Instance();
        if (scheduler != nullptr && !scheduler->get_IsPermitted())
            scheduler->SetNotificationsEnabled(true, true);
    }

    // Each notification the scheduler handed to the platform, at its local wall time.
    static void WatchNotifications()
    {
        rt::List<ScheduledNotification*>* scheduled = NotificationScheduler::s_scheduled;
        const int32_t count = scheduled != nullptr ? scheduled->get_Count() : 0;
        for (int32_t i = s_notificationsSeen; i < count; ++i)
        {
            ScheduledNotification* entry = scheduled->get_Item(i);
            std::printf("LiveOpsProbe: notification %d at %s local\n", entry->m_number,
                        rt::StringToUtf8(entry->m_fireDate.ToString(RT_STR("yyyy-MM-dd HH:mm:ss"))).c_str());
        }
        s_notificationsSeen = count;
    }

    // Each card revealed after the set was shown (a video watched through its button): the card's
    // buttons as they are then.
    static void WatchReveals(DailyChallenge* daily)
    {
        if (daily == nullptr)
            return;
        for (int32_t i = 0; i < 3 && i < daily->SetCount(); ++i)
        {
            if ((s_revealedSeen & (1 << i)) != 0 || !daily->IsRevealed(i))
                continue;
            s_revealedSeen |= 1 << i;
            TorvoEngine::GameObject* object =
                TorvoEngine::GameObject::Find(rt::StringNew(("Card " + std::to_string(i + 1)).c_str()));
            DailyChallengeSlot* card = object != nullptr ? object->GetComponent<DailyChallengeSlot>() : nullptr;
            const bool watchShown = card != nullptr && !TorvoEngine::Object::RtIsNull(card->m_watchButton) &&
                                    card->m_watchButton->get_activeSelf();
            std::printf("LiveOpsProbe: slot card %d revealed: %s, watch button %s\n", i,
                        rt::StringToUtf8(daily->Slot(i).GetDisplayName()).c_str(), watchShown ? "shown" : "hidden");
        }
    }

    void Update()
    {
        SwitchProgressWhenDue();
        GrantNotifications();
        WatchTimeRequest();
        WatchNotifications();
        if (s_shown)
        {
            WatchDayCheck();
            WatchReveals(DailyChallenge::get_Instance());
            return;
        }
        DailyChallenge* daily = DailyChallenge::get_Instance();
        if (daily == nullptr || !daily->IsInitialized())
            return;
        // The cards fill in once their connectivity check has answered.
        DailyChallengeSlot* cards[3] = {};
        for (int32_t i = 0; i < 3; ++i)
        {
            TorvoEngine::GameObject* object =
                TorvoEngine::GameObject::Find(rt::StringNew(("Card " + std::to_string(i + 1)).c_str()));
            cards[i] = object != nullptr ? object->GetComponent<DailyChallengeSlot>() : nullptr;
            if (cards[i] != nullptr && !cards[i]->m_subscribed)
                return;
        }
        s_shown = true;
        daily->add_OnSetChanged(rt::NewDelegate<GameAction, &LiveOpsProbe::OnSetChanged>(this));
        SessionTimerManager* timers = SessionTimerManager::get_Instance();
        std::printf("LiveOpsProbe: server time synced at session time %.0f, timers loaded %s\n",
                    timers->get_SyncSessionTime(), timers->get_TimersLoaded() ? "yes" : "no");
        std::printf("LiveOpsProbe: day timer %s\n",
                    timers->HasTimer(RT_STR(DailyChallenge::kDayTimer)) ? "running" : "missing");
        PrintDay(timers);
        PrintSet(daily);
        for (int32_t i = 0; i < 3; ++i)
            if (cards[i] != nullptr)
                std::printf("LiveOpsProbe: slot card %d: %s\n", i,
                            cards[i]->m_videoReady     ? "watch a video to reveal"
                            : cards[i]->m_videoLoading ? "waiting for a video"
                            : daily->IsRevealed(i)     ? "revealed"
                                                       : "empty");
        for (int32_t i = 0; i < 3; ++i)
            if (daily->IsRevealed(i))
                s_revealedSeen |= 1 << i;
        std::printf("LiveOpsProbe: tomorrow's types %d %d %d\n", daily->GetTomorrowChallengeType(0),
                    daily->GetTomorrowChallengeType(1), daily->GetTomorrowChallengeType(2));
    }
    // The daily draws use the global generator; the probe sets it to one seed at the end of every frame,
    // so a draw sees the same numbers whichever frame the network's answers land in.
    void LateUpdate() { TorvoEngine::Random::InitState(kDrawSeed); }

    void OnApplicationQuit()
    {
        std::printf("LiveOpsProbe: daily set %s, %d new sets\n", s_shown ? "shown" : "not ready",
                    s_setChanges);
    }
};
} // namespace

void RegisterLiveOpsProbe(rt::Image* image)
{
    rt::ClassBuilder<LiveOpsProbe, TorvoEngine::MonoBehaviour>(image, "Demo", "LiveOpsProbe",
                                                               rt::TypeAttr::Serializable)
        .TORVO_RT_METHOD(LiveOpsProbe, Update)
        .TORVO_RT_METHOD(LiveOpsProbe, OnSetChanged)
        .TORVO_RT_METHOD(LiveOpsProbe, LateUpdate)
        .TORVO_RT_METHOD(LiveOpsProbe, OnApplicationQuit);
}
