// The notification scheduler over the engine's local-notification services, against bodies that keep
// every native record they made: each scheduled notification reaches the platform with its fields and
// leaves no native record behind.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <map>
#include <string>
#include <vector>

#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/platform/Notifications.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/audio/NotificationScheduler.h"
#include "game/core/GameBehaviour.h"
#include "game/core/tests/GameTestNative.h"
#include "game/liveops/tests/LiveOpsTestSetup.h"
#include "game/ui/GameData.h"

namespace
{
using TorvoEngine::icall::Id;
using TorvoEngine::iOS::LocalNotification;

// One native record as the bodies keep it.
struct NativeRecord
{
    double fireSeconds = 0.0;
    std::string action;
    std::string body;
    int32_t badge = 0;
};

// The records alive now, by handle; the platform's copies, in scheduling order.
std::map<void*, NativeRecord*> g_live;
std::vector<NativeRecord> g_platform;

NativeRecord* RecordOf(LocalNotification* self)
{
    auto it = g_live.find(self->m_NativeHandle);
    return it != g_live.end() ? it->second : nullptr;
}

void InstallRecordingBodies()
{
    gametest::ReplaceBody<Id::LocalNotification_InitWrapper>(
        [](LocalNotification* self)
        {
            auto* record = new NativeRecord;
            self->m_NativeHandle = record;
            g_live[record] = record;
        });
    gametest::ReplaceBody<Id::LocalNotification_Destroy>(
        [](LocalNotification* self)
        {
            if (NativeRecord* record = RecordOf(self))
            {
                g_live.erase(record);
                delete record;
            }
            self->m_NativeHandle = nullptr;
        });
    gametest::ReplaceBody<Id::LocalNotification_SetFireDate>(
        [](LocalNotification* self, double seconds)
        {
            if (NativeRecord* record = RecordOf(self))
                record->fireSeconds = seconds;
        });
    gametest::ReplaceBody<Id::LocalNotification_set_alertAction>(
        [](LocalNotification* self, rt::String* text)
        {
            if (NativeRecord* record = RecordOf(self))
                record->action = rt::StringToUtf8(text);
        });
    gametest::ReplaceBody<Id::LocalNotification_set_alertBody>(
        [](LocalNotification* self, rt::String* text)
        {
            if (NativeRecord* record = RecordOf(self))
                record->body = rt::StringToUtf8(text);
        });
    gametest::ReplaceBody<Id::LocalNotification_set_applicationIconBadgeNumber>(
        [](LocalNotification* self, int32_t number)
        {
            if (NativeRecord* record = RecordOf(self))
                record->badge = number;
        });
    gametest::ReplaceBody<Id::NotificationServices_ScheduleLocalNotification>(
        [](LocalNotification* notification)
        {
            if (NativeRecord* record = RecordOf(notification))
                g_platform.push_back(*record);
        });
    gametest::ReplaceBody<Id::LocalNotification_get_applicationIconBadgeNumber>(
        [](LocalNotification* self) -> int32_t
        {
            NativeRecord* record = RecordOf(self);
            return record != nullptr ? record->badge : 0;
        });
    // The schedule read back: a new wrapper (and native record) per platform copy, as the engine gives them.
    gametest::ReplaceBody<Id::NotificationServices_get_scheduledLocalNotifications>(
        []() -> rt::Array<LocalNotification*>*
        {
            auto* all = rt::NewArray<LocalNotification*>(static_cast<int32_t>(g_platform.size()));
            for (size_t i = 0; i < g_platform.size(); ++i)
            {
                auto* copy = rt::NewObject<LocalNotification>();
                *RecordOf(copy) = g_platform[i];
                (*all)[static_cast<int32_t>(i)] = copy;
            }
            return all;
        });
    gametest::ReplaceBody<Id::NotificationServices_CancelLocalNotification>(
        [](LocalNotification* notification)
        {
            NativeRecord* record = RecordOf(notification);
            for (size_t i = 0; record != nullptr && i < g_platform.size(); ++i)
                if (g_platform[i].badge == record->badge && g_platform[i].fireSeconds == record->fireSeconds &&
                    g_platform[i].body == record->body)
                {
                    g_platform.erase(g_platform.begin() + static_cast<std::ptrdiff_t>(i));
                    return;
                }
        });
}

class NotificationSchedulerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_store.Open();
        InstallRecordingBodies();
        g_platform.clear();
    }
    void TearDown() override
    {
        gametest::PutBackBodies();
        for (auto& [handle, record] : g_live)
            delete record;
        g_live.clear();
        m_store.Close();
    }

    gametest::LiveOpsProgress m_store;
};

TEST_F(NotificationSchedulerTest, ScheduledNotificationsReachThePlatformAndLeaveNoNativeRecord)
{
    auto* scheduler = gametest::Create<NotificationScheduler>();
    scheduler->Awake();
    const rt::DateTime reference = rt::DateTime::Create(2001, 1, 1, 0, 0, 0, 0, rt::DateTimeKind::Utc);
    NotificationScheduler::Schedule(rt::StringNew("Daily%set"), rt::StringNew("New%levels"), reference.AddDays(1),
                                    0, 0);
    EXPECT_TRUE(g_platform.empty()) << "not permitted yet";

    scheduler->AnswerPermission(true);
    NotificationScheduler::Schedule(rt::StringNew("Daily%set"), rt::StringNew("New%levels"), reference.AddDays(1),
                                    0, 0);
    NotificationScheduler::Schedule(rt::StringNew("Daily"), rt::StringNew("Again"), reference.AddDays(2), 0, 1);
    ASSERT_EQ(g_platform.size(), 2u);
    EXPECT_EQ(g_platform[0].fireSeconds, 86400.0);
    EXPECT_EQ(g_platform[0].action, "Daily set");
    EXPECT_EQ(g_platform[0].body, "New levels");
    EXPECT_EQ(g_platform[0].badge, 0);
    EXPECT_EQ(g_platform[1].fireSeconds, 172800.0);
    EXPECT_EQ(g_platform[1].badge, 1);
    // No finalizer runs before the process ends, so a record left here would outlive the player.
    EXPECT_TRUE(g_live.empty()) << g_live.size() << " native records left after scheduling";
}

// Scheduling a number again replaces its notification at the platform too (a start that schedules the
// reminders anew leaves one of each there, not one more every start), and cancelling withdraws it there;
// reading the schedule back leaves no native record.
TEST_F(NotificationSchedulerTest, ANumberScheduledAgainReplacesItsNotificationAtThePlatform)
{
    auto* scheduler = gametest::Create<NotificationScheduler>();
    scheduler->Awake();
    scheduler->AnswerPermission(true);
    scheduler->EnableReminders();
    scheduler->EnableReminders();
    ASSERT_EQ(g_platform.size(), 4u) << "the second start replaced the first's four";
    std::vector<int32_t> badges;
    for (const NativeRecord& r : g_platform)
        badges.push_back(r.badge);
    EXPECT_EQ(badges, (std::vector<int32_t>{2, 3, 4, 5}));
    NotificationScheduler::Cancel(3, 0);
    EXPECT_EQ(g_platform.size(), 3u);
    scheduler->DisableReminders();
    EXPECT_TRUE(g_platform.empty());
    EXPECT_TRUE(g_live.empty()) << g_live.size() << " native records left";
}
} // namespace

namespace
{
// Runs with the zone set for the process's local time, and puts the previous one back.
class ZoneScope
{
public:
    explicit ZoneScope(const char* zone)
    {
        const char* old = getenv("TZ");
        m_had = old != nullptr;
        if (m_had)
            m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_had = false;
    std::string m_old;
};

// Seconds from the platform's reference date (2001-01-01 00:00 UTC) to a UTC wall time.
double PlatformSeconds(int year, int month, int day, int hour)
{
    const rt::DateTime reference = rt::DateTime::Create(2001, 1, 1, 0, 0, 0, 0, rt::DateTimeKind::Utc);
    const rt::DateTime at = rt::DateTime::Create(year, month, day, hour, 0, 0, 0, rt::DateTimeKind::Utc);
    return static_cast<double>(at.get_Ticks() - reference.get_Ticks()) / 1.0e7;
}

// A reminder fires at 12:00 local time on its day, also across a change of daylight saving: the instant
// the platform gets moves by the hour the zone moves.
TEST_F(NotificationSchedulerTest, RemindersFireAtNoonLocalTimeAcrossADaylightSavingChange)
{
    auto* scheduler = gametest::Create<NotificationScheduler>();
    scheduler->Awake();
    scheduler->AnswerPermission(true);
    const struct
    {
        const char* zone;
        int month, day, hour; // the local "now" of 2026
        int32_t days;
        int fireMonth, fireDay, fireUtcHour;
    } cases[] = {
        {"Europe/Berlin", 3, 27, 9, 0, 3, 27, 11},      // winter time, UTC+1
        {"Europe/Berlin", 3, 27, 23, 3, 3, 30, 10},     // across the spring change, UTC+2
        {"America/New_York", 10, 30, 8, 7, 11, 6, 17},  // across the autumn change, UTC-5
        {"America/New_York", 10, 30, 8, 0, 10, 30, 16}, // summer time, UTC-4
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.zone) + " +" + std::to_string(c.days) + " days");
        ZoneScope zone(c.zone);
        g_platform.clear();
        const rt::DateTime now =
            rt::DateTime::Create(2026, c.month, c.day, c.hour, 30, 0, 0, rt::DateTimeKind::Local);
        const rt::DateTime fire = NotificationScheduler::ReminderDate(now, c.days);
        EXPECT_EQ(fire.get_Hour(), 12);
        EXPECT_EQ(fire.get_Minute(), 0);
        EXPECT_EQ(fire.get_Day(), c.fireDay);
        NotificationScheduler::Schedule(rt::StringNew("Come back"), rt::StringNew("New levels"), fire, 2, 0);
        ASSERT_EQ(g_platform.size(), 1u);
        EXPECT_EQ(g_platform[0].fireSeconds, PlatformSeconds(2026, c.fireMonth, c.fireDay, c.fireUtcHour));
    }
}

// The switch's listener in the test below (a named function: a delegate target needs linkage).
std::vector<bool>* s_told = nullptr;
void TellSwitch(bool on)
{
    s_told->push_back(on);
}

// Allowed: the four reminders, numbers 2 to 5 at 3, 7, 14 and 28 days; the switch toggles the stored
// answer (on when never answered), withdraws them when off, and tells its listeners.
TEST_F(NotificationSchedulerTest, TheSwitchSchedulesTheFourRemindersOrWithdrawsThem)
{
    auto* scheduler = gametest::Create<NotificationScheduler>();
    scheduler->Awake();
    std::vector<bool> told;
    s_told = &told;
    scheduler->add_EnabledChanged(rt::NewDelegate<PermissionAnswerCallback, &TellSwitch>());
    scheduler->Start();
    EXPECT_TRUE(g_platform.empty()) << "never answered: no reminders";

    scheduler->SetNotificationsEnabled(false, false);
    EXPECT_TRUE(scheduler->get_IsPermitted()) << "never answered: the switch turns them on";
    ASSERT_EQ(g_platform.size(), 4u);
    ASSERT_NE(NotificationScheduler::s_scheduled, nullptr);
    const rt::DateTime today = rt::DateTime::get_Today();
    const int32_t numbers[] = {2, 3, 4, 5}, days[] = {3, 7, 14, 28};
    for (int i = 0; i < 4; ++i)
    {
        ScheduledNotification* n = NotificationScheduler::s_scheduled->get_Item(i);
        EXPECT_EQ(n->m_number, numbers[i]);
        EXPECT_EQ(n->m_fireDate.get_Date().get_Ticks(), today.AddDays(days[i]).get_Ticks()) << days[i];
        EXPECT_EQ(n->m_fireDate.get_Hour(), 12);
    }
    scheduler->SetNotificationsEnabled(false, false);
    EXPECT_FALSE(scheduler->get_IsPermitted()) << "answered: the switch toggles";
    EXPECT_EQ(NotificationScheduler::s_scheduled->get_Count(), 0) << "withdrawn";
    scheduler->SetNotificationsEnabled(true, true);
    EXPECT_EQ(NotificationScheduler::s_scheduled->get_Count(), 4) << "scheduled anew, not twice";
    EXPECT_EQ(told, (std::vector<bool>{true, false, true}));
    s_told = nullptr;
}

// The prompt counts every call; it shows on the first call of a player who never answered and on the
// tenth while notifications are off, otherwise only when forced; its answers set the permission.
TEST_F(NotificationSchedulerTest, ThePermissionPromptShowsOnTheFirstAndTenthCallOrWhenForced)
{
    auto* scheduler = gametest::Create<NotificationScheduler>();
    scheduler->Awake();
    auto* data = gametest::Create<GameData>();
    auto* prompt = gametest::Create<NotificationPromptDialog>();
    data->m_notificationPromptPrefab = prompt->get_gameObject();
    GameBehaviour::s_gameData = data;
    GameBehaviour::s_mainCamera = gametest::Create<TorvoEngine::Camera>();
    std::vector<int> shown;
    for (int call = 1; call <= 12; ++call)
        if (scheduler->ShowPermissionPrompt(rt::StringNew("menu"), false))
            shown.push_back(call);
    EXPECT_EQ(shown, (std::vector<int>{1, 10}));
    EXPECT_EQ(NotificationScheduler::get_PromptCount(), 12);
    EXPECT_TRUE(scheduler->ShowPermissionPrompt(rt::StringNew("settings"), true)) << "forced";

    prompt->OnAccept();
    EXPECT_TRUE(scheduler->get_IsPermitted());
    EXPECT_FALSE(prompt->m_isOpen);
    prompt->OnDecline();
    EXPECT_FALSE(scheduler->get_IsPermitted());
    prompt->OnLater();
    EXPECT_FALSE(scheduler->get_IsPermitted()) << "later leaves the answer";

    // Without the game data's prompt nothing shows, but the call still counts.
    data->m_notificationPromptPrefab = nullptr;
    EXPECT_FALSE(scheduler->ShowPermissionPrompt(rt::StringNew("menu"), true));
    EXPECT_EQ(NotificationScheduler::get_PromptCount(), 14);
    GameBehaviour::s_gameData = nullptr;
    GameBehaviour::s_mainCamera = nullptr;
}
} // namespace

namespace
{
// The settings switch: its indicator follows the setting; a press while allowed turns notifications
// off, a press while off opens the permission prompt (forced), whose accept turns them on.
TEST_F(NotificationSchedulerTest, TheToggleShowsTheSettingAndTurnsItOffOrAsksForIt)
{
    gametest::ReplaceBody<Id::Transform_Find>(
        [](TorvoEngine::Transform* self, rt::String* name) -> TorvoEngine::Transform*
        {
            for (int32_t i = 0; i < self->get_childCount(); ++i)
                if (TorvoEngine::Transform* child = self->GetChild(i);
                    rt::StringToUtf8(child->get_gameObject()->get_name()) == rt::StringToUtf8(name))
                    return child;
            return nullptr;
        });
    auto* scheduler = gametest::Create<NotificationScheduler>();
    scheduler->Awake();
    auto* data = gametest::Create<GameData>();
    auto* prompt = gametest::Create<NotificationPromptDialog>();
    data->m_notificationPromptPrefab = prompt->get_gameObject();
    GameBehaviour::s_gameData = data;
    GameBehaviour::s_mainCamera = gametest::Create<TorvoEngine::Camera>();
    auto* toggle = gametest::Create<NotificationToggle>();
    auto* off = gametest::Create<GameBehaviour>();
    auto* on = gametest::Create<GameBehaviour>();
    gametest::Place(off, NotificationToggle::kOffIndicatorName, toggle);
    gametest::Place(on, NotificationToggle::kOnIndicatorName, toggle);
    auto shown = [&]
    {
        return std::pair<bool, bool>{gametest::NativeOf(off->get_gameObject())->active,
                                     gametest::NativeOf(on->get_gameObject())->active};
    };
    using Indicators = std::pair<bool, bool>; // off, on

    toggle->Start();
    EXPECT_EQ(shown(), (Indicators{true, false}));
    const int32_t before = NotificationScheduler::get_PromptCount();
    toggle->OnPressed();
    EXPECT_EQ(NotificationScheduler::get_PromptCount(), before + 1) << "off: the prompt is asked for";
    EXPECT_FALSE(scheduler->get_IsPermitted());
    prompt->OnAccept();
    EXPECT_EQ(shown(), (Indicators{false, true}));
    toggle->OnPressed();
    EXPECT_FALSE(scheduler->get_IsPermitted()) << "on: a press turns them off";
    EXPECT_EQ(shown(), (Indicators{true, false}));
    toggle->OnDestroy();
    scheduler->SetNotificationsEnabled(true, true);
    EXPECT_EQ(shown(), (Indicators{true, false})) << "a destroyed toggle no longer follows";
    GameBehaviour::s_gameData = nullptr;
    GameBehaviour::s_mainCamera = nullptr;
}
} // namespace
