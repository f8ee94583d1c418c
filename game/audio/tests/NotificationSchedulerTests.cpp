// The notification scheduler over the game's notification service and the engine's local-notification
// services, against bodies that keep every native record they made: each scheduled notification reaches
// the platform with its fields and number and leaves no native record behind.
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
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/BuildConfig.h"
#include "game/liveops/tests/LiveOpsTestSetup.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/LocalNotifications.h"
#include "game/ui/GameData.h"

namespace
{
using TorvoEngine::icall::Id;
using TorvoEngine::iOS::LocalNotification;

// One native record as the bodies keep it.
struct NativeRecord
{
    // Counted from 2001-01-01 00:00 UTC, the reference date that PlatformSeconds subtracts, so one
    // day after it is 86400.
    double fireSeconds = 0.0;
    std::string action;
    std::string body;
    int32_t id = -1; // the service's number in the user information
};

// The records alive now, by handle; the platform's copies, in scheduling order.
std::map<void*, NativeRecord*> g_live;
// Holds values, not pointers into g_live, so an entry stays after the wrapper it was scheduled
// from is destroyed. Tests can therefore expect entries here and an empty g_live at the same time.
std::vector<NativeRecord> g_platform;

// Gives null for a wrapper whose handle was cleared or never registered. The bodies below test for
// that and do nothing, except the one that reads the schedule back, which has just made its
// wrapper and dereferences the result directly.
NativeRecord* RecordOf(LocalNotification* self)
{
    auto it = g_live.find(self->m_NativeHandle);
    return it != g_live.end() ? it->second : nullptr;
}

// The bodies act as a small native side. InitWrapper adds a record to g_live and Destroy removes
// it, so the size of g_live is the number of wrappers not yet destroyed. The setters write into
// the live record, scheduling copies it to g_platform, and cancelling takes it out of there.
void InstallRecordingBodies()
{
    gametest::ReplaceBody<Id::LocalNotification_InitWrapper>(
        [](LocalNotification* self)
        {
            auto* record = new NativeRecord;
            // The record's own address serves as handle and as map key, which makes each live
            // wrapper's key unique without a counter.
            self->m_NativeHandle = record;
            g_live[record] = record;
        });
    gametest::ReplaceBody<Id::LocalNotification_Destroy>(
        [](LocalNotification* self)
        {
            if (NativeRecord* record = RecordOf(self))
            {
                // The entry goes before the record is freed, so g_live holds no dangling pointer,
                // and the handle is cleared afterwards. A second Destroy on the same wrapper then
                // finds no record and frees nothing.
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
    gametest::ReplaceBody<Id::LocalNotification_set_userInfo>(
        [](LocalNotification* self, rt::Object* info)
        {
            // The number travels as text inside a table. If the object is no table, or has no
            // string under the key, the record keeps its id of -1, which no test expects. Text
            // that doesn't start with a number would make std::stoi throw.
            auto* table = rt::As<rt::Hashtable>(info);
            auto* id = table != nullptr
                           ? rt::As<rt::String>(table->get_Item(rt::StringNew(LocalNotifications::kIdKey)))
                           : nullptr;
            if (NativeRecord* record = RecordOf(self); record != nullptr && id != nullptr)
                record->id = std::stoi(rt::StringToUtf8(id));
        });
    gametest::ReplaceBody<Id::LocalNotification_get_userInfo>(
        [](LocalNotification* self) -> rt::Object*
        {
            // Builds a new table from the record at each call, with the number as text again,
            // because the setter above accepts only a string under this key. A wrapper without a
            // record gets an empty table.
            auto* table = rt::NewObject<rt::Hashtable>();
            if (NativeRecord* record = RecordOf(self))
                table->set_Item(rt::StringNew(LocalNotifications::kIdKey),
                                rt::StringNew(std::to_string(record->id).c_str()));
            return table;
        });
    gametest::ReplaceBody<Id::NotificationServices_ScheduleLocalNotification>(
        [](LocalNotification* notification)
        {
            // The record is copied as it is at this moment: fields set on the wrapper afterwards
            // do not reach the platform's copy.
            if (NativeRecord* record = RecordOf(notification))
                g_platform.push_back(*record);
        });
    // The schedule read back: a new wrapper (and native record) per platform copy, as the engine gives them.
    gametest::ReplaceBody<Id::NotificationServices_get_scheduledLocalNotifications>(
        []() -> rt::Array<LocalNotification*>*
        {
            auto* all = rt::NewArray<LocalNotification*>(static_cast<int32_t>(g_platform.size()));
            for (size_t i = 0; i < g_platform.size(); ++i)
            {
                // Making the wrapper has to run the InitWrapper body, since the next line writes
                // through the record that body registers. Reading a schedule of four entries thus
                // adds four records to g_live, and whoever reads it must destroy all four wrappers
                // for g_live to become empty again.
                auto* copy = rt::NewObject<LocalNotification>();
                *RecordOf(copy) = g_platform[i];
                (*all)[static_cast<int32_t>(i)] = copy;
            }
            return all;
        });
    gametest::ReplaceBody<Id::NotificationServices_CancelLocalNotification>(
        [](LocalNotification* notification)
        {
            // A wrapper read back from the schedule has a handle of its own, so the entry is found
            // by value: number, fire time and body must all agree, while the action text is not
            // compared. Without a record the loop does not run at all.
            NativeRecord* record = RecordOf(notification);
            for (size_t i = 0; record != nullptr && i < g_platform.size(); ++i)
                if (g_platform[i].id == record->id && g_platform[i].fireSeconds == record->fireSeconds &&
                    g_platform[i].body == record->body)
                {
                    // Only the first match goes. The return must follow at once, because erasing
                    // moves the later entries down by one and the index would skip the next of
                    // them.
                    g_platform.erase(g_platform.begin() + static_cast<std::ptrdiff_t>(i));
                    return;
                }
        });
}

// The rest of what the notification service reaches: its preferences, its pending file's folder, and
// a platform with nothing delivered.
std::map<std::string, int32_t> g_prefs;
void InstallServiceBodies()
{
    // Emptied for each test, so every test starts as a player with no stored answer and a prompt
    // count that has not begun.
    g_prefs.clear();
    gametest::ReplaceBody<Id::ScriptableObject_Internal_CreateScriptableObject>(
        [](TorvoEngine::ScriptableObject*) {});
    gametest::ReplaceBody<Id::PlayerPrefs_GetInt>(
        [](rt::String* key, int32_t fallback) -> int32_t
        {
            // A key that was never stored gives the caller's fallback, which lets the code under
            // test tell "never answered" from a stored 0.
            auto it = g_prefs.find(rt::StringToUtf8(key));
            return it != g_prefs.end() ? it->second : fallback;
        });
    gametest::ReplaceBody<Id::PlayerPrefs_TrySetInt>(
        [](rt::String* key, int32_t value) -> bool
        {
            g_prefs[rt::StringToUtf8(key)] = value;
            return true;
        });
    gametest::ReplaceBody<Id::Application_get_persistentDataPath>(
        []() -> rt::String* { return rt::StringNew(testing::TempDir().c_str()); });
    gametest::ReplaceBody<Id::NotificationServices_get_localNotificationCount>([]() -> int32_t { return 0; });
    gametest::ReplaceBody<Id::NotificationServices_get_remoteNotificationCount>([]() -> int32_t
                                                                                { return 0; });
    gametest::ReplaceBody<Id::NotificationServices_RegisterForNotifications>([](int32_t, bool) {});
    gametest::ReplaceBody<Id::NotificationServices_UnregisterForRemoteNotifications>([] {});
    // Left empty on purpose of the model: clearing concerns delivered notifications, and none are
    // ever delivered here, so g_platform must stay as it is. Cancelling all, on the next line, is
    // what empties the schedule.
    gametest::ReplaceBody<Id::NotificationServices_ClearLocalNotifications>([] {});
    gametest::ReplaceBody<Id::NotificationServices_CancelAllLocalNotifications>([] { g_platform.clear(); });
    // No token here and no error below: registering for notifications neither succeeds nor fails
    // during a test.
    gametest::ReplaceBody<Id::NotificationServices_get_deviceToken>([]() -> rt::Array<uint8_t>*
                                                                    { return nullptr; });
    gametest::ReplaceBody<Id::NotificationServices_get_registrationError>([]() -> rt::String*
                                                                          { return nullptr; });
    gametest::ReplaceBody<Id::LocalNotification_get_defaultSoundName>([]() -> rt::String*
                                                                      { return rt::StringNew("default"); });
    // Sound, action flag, repeat interval and badge number are accepted and dropped. NativeRecord
    // has no field for them, so a test that wants to check one needs a new field and a body that
    // fills it.
    gametest::ReplaceBody<Id::LocalNotification_set_soundName>([](LocalNotification*, rt::String*) {});
    gametest::ReplaceBody<Id::LocalNotification_set_hasAction>([](LocalNotification*, bool) {});
    gametest::ReplaceBody<Id::LocalNotification_set_repeatInterval>([](LocalNotification*, int32_t) {});
    gametest::ReplaceBody<Id::LocalNotification_set_applicationIconBadgeNumber>(
        [](LocalNotification*, int32_t) {});
}

// Every test creates its own scheduler and calls Awake on it, while the service, the settings and
// the list of scheduled notifications are reached through statics. TearDown clears those statics,
// so no test sees the objects of the one before. Statics that only single tests set, such as the
// game data, the camera and the build configuration, are put back at the end of those tests.
class NotificationSchedulerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_store.Open();
        InstallRecordingBodies();
        InstallServiceBodies();
        // rt::New is followed by an explicit Ctor call here, as it is for the received
        // notification further down; both steps belong together.
        NotificationSettings::s_settings = rt::New<NotificationSettings>();
        NotificationSettings::s_settings->Ctor();
        g_platform.clear();
    }
    void TearDown() override
    {
        gametest::PutBackBodies();
        LocalNotifications::s_instance = nullptr;
        NotificationSettings::s_settings = nullptr;
        Singleton<NotificationScheduler>::s_instance = nullptr;
        NotificationScheduler::s_scheduled = nullptr;
        // Normally nothing is left, but a test that stops at a failed assertion can leave records
        // behind. They are freed here so that the next test's check for an empty g_live counts
        // only its own.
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
    // Permission and a running service are both needed. The same call is made three times: without
    // permission, with permission but no service, and after EnableReminders has supplied the
    // service. Only the third one reaches the platform.
    NotificationScheduler::Schedule(rt::StringNew("Daily%set"), rt::StringNew("New%levels"), reference.AddDays(1),
                                    0, 0);
    EXPECT_TRUE(g_platform.empty()) << "not permitted yet";

    scheduler->AnswerPermission(true);
    NotificationScheduler::Schedule(rt::StringNew("Daily%set"), rt::StringNew("New%levels"),
                                    reference.AddDays(1), 0, 0);
    EXPECT_TRUE(g_platform.empty()) << "no service yet";
    scheduler->EnableReminders();
    EXPECT_EQ(g_platform.size(), 4u) << "the reminders";
    // Drops the four reminders from the platform's list, so that the two notifications scheduled
    // next are entries 0 and 1.
    g_platform.clear();
    NotificationScheduler::Schedule(rt::StringNew("Daily%set"), rt::StringNew("New%levels"), reference.AddDays(1),
                                    0, 0);
    NotificationScheduler::Schedule(rt::StringNew("Daily"), rt::StringNew("Again"), reference.AddDays(2), 0, 1);
    ASSERT_EQ(g_platform.size(), 2u);
    // The reference date plus one day is 86400 s, and plus two days 172800 s. Both dates are long
    // past and must still arrive, so Schedule is expected to pass on a date without comparing it
    // with the present.
    EXPECT_EQ(g_platform[0].fireSeconds, 86400.0);
    // Each % in the given texts arrives as a space: "Daily%set" becomes "Daily set", in the action
    // as well as in the body's first line.
    EXPECT_EQ(g_platform[0].action, "Daily set");
    EXPECT_EQ(g_platform[0].body, "Daily set\nNew levels") << "the service's title line";
    EXPECT_EQ(g_platform[0].id, 0);
    EXPECT_EQ(g_platform[1].fireSeconds, 172800.0);
    EXPECT_EQ(g_platform[1].id, 1);
    // No finalizer runs before the process ends, so a record left here would outlive the player.
    EXPECT_TRUE(g_live.empty()) << g_live.size() << " native records left after scheduling";
}

// Allowing notifications switches the service on and listens to it once, however often; a notification
// the player opened is reported with its text and number; switching off stops the service and the
// listening.
TEST_F(NotificationSchedulerTest, TheRemindersRunTheServiceAndReportAnOpenedNotification)
{
    auto* scheduler = gametest::Create<NotificationScheduler>();
    scheduler->Awake();
    gametest::InstallBuildConfig(R"({"appVersion":"1.4.0","analyticsEnabled":true})");
    // Starting with no events makes the count of 1 below exact: a service listened to twice would
    // record the single opened notification twice.
    AnalyticsEvents::s_events = nullptr;
    AnalyticsEvents::s_debugLogging = false;
    scheduler->SetNotificationsEnabled(true, true);
    scheduler->SetNotificationsEnabled(true, true);
    LocalNotifications* service = LocalNotifications::s_instance;
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(scheduler->m_service, service);
    EXPECT_TRUE(service->IsEnabled());
    ASSERT_NE(service->m_launchNotification, nullptr);
    auto* opened = rt::New<ReceivedNotification>();
    opened->Ctor(rt::StringNew("Come back"), rt::StringNew("New levels"), 3, nullptr, nullptr);
    // Raises the service's callback by hand, in place of a launch from a notification, and so runs
    // the listener that SetNotificationsEnabled attached.
    service->m_launchNotification->Invoke(opened);
    rt::List<AnalyticsRecord*>* events = AnalyticsEvents::Events();
    ASSERT_NE(events, nullptr);
    ASSERT_EQ(events->get_Count(), 1) << "listened once";
    AnalyticsRecord* event = events->get_Item(0);
    EXPECT_EQ(rt::StringToUtf8(event->m_name), NotificationScheduler::kOpenedEvent);
    EXPECT_EQ(rt::StringToUtf8(event->m_parameters->get_Item(rt::StringNew("text"))), "New levels");
    EXPECT_EQ(rt::StringToUtf8(event->m_parameters->get_Item(rt::StringNew("id"))), "3");

    scheduler->SetNotificationsEnabled(true, false);
    EXPECT_FALSE(service->IsEnabled());
    // A delegate without targets is null, so these two checks show that the scheduler removed its
    // own listeners and that no others were there.
    EXPECT_EQ(service->m_launchNotification, nullptr);
    EXPECT_EQ(service->m_notificationsReceived, nullptr);
    // TearDown does not touch these three statics, so they are put back here for the tests that
    // follow.
    AnalyticsEvents::s_events = nullptr;
    AnalyticsEvents::s_debugLogging = true;
    Singleton<BuildConfig>::s_instance = nullptr;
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
    std::vector<int32_t> ids;
    for (const NativeRecord& r : g_platform)
        ids.push_back(r.id);
    // The order counts too, as g_platform lists entries in scheduling order: after the second
    // start the reminders stand again as 2, 3, 4, 5.
    EXPECT_EQ(ids, (std::vector<int32_t>{2, 3, 4, 5}));
    // Takes away one of the four and must leave the others alone, which shows that the cancelled
    // entry is picked by its number.
    NotificationScheduler::Cancel(3, 0);
    EXPECT_EQ(g_platform.size(), 3u);
    scheduler->SetNotificationsEnabled(true, false);
    EXPECT_TRUE(g_platform.empty());
    // Replacing and cancelling both go through wrappers read back from the schedule, each with a
    // native record, so this fails if even one of them is not destroyed.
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
        // The old value is copied into a string because setenv may invalidate the pointer getenv
        // returned. m_had keeps a variable that was unset apart from one that was set to empty
        // text, and the destructor restores each case as it was.
        const char* old = getenv("TZ");
        m_had = old != nullptr;
        if (m_had)
            m_old = old;
        setenv("TZ", zone, 1);
        // The C library takes over a changed TZ through tzset, so it is called after the change
        // here and again after the old value is back.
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
    // A tick is 100 ns, so 1.0e7 ticks make a second: 2001-01-02 00:00 is 864,000,000,000 ticks
    // after the reference, which gives 86400. For whole hours in 2026 the division gives an exact
    // double, so the test can compare with EXPECT_EQ.
    return static_cast<double>(at.get_Ticks() - reference.get_Ticks()) / 1.0e7;
}

// A reminder fires at 12:00 local time on its day, also across a change of daylight saving: the instant
// the platform gets moves by the hour the zone moves.
TEST_F(NotificationSchedulerTest, RemindersFireAtNoonLocalTimeAcrossADaylightSavingChange)
{
    auto* scheduler = gametest::Create<NotificationScheduler>();
    scheduler->Awake();
    scheduler->AnswerPermission(true);
    scheduler->EnableReminders();
    const struct
    {
        const char* zone;
        int month, day, hour; // the local "now" of 2026
        int32_t days;
        // The day is the local one and the hour is in UTC. One date serves for both because noon
        // in these two zones falls on the same UTC day.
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
        // Must stand before the dates are made and live until Schedule has turned the local time
        // into an instant. It goes out of scope at the end of each case, so the cases do not
        // affect one another.
        ZoneScope zone(c.zone);
        g_platform.clear();
        const rt::DateTime now =
            rt::DateTime::Create(2026, c.month, c.day, c.hour, 30, 0, 0, rt::DateTimeKind::Local);
        // Days are counted on the calendar, not as spans of 24 hours. From 27 March 23:30 in
        // Berlin, three days give 30 March 12:00; adding 72 hours would give 31 March 00:30, on
        // the wrong day and with the clock change mixed in.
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
// The function cannot capture anything, so it reaches the test's vector through s_told. The
// pointer is not checked: it must be set before the first switch.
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

    // With false as the first argument the second is not used as the new setting: this call turns
    // notifications on, and the identical call further down turns them off. With true first, as in
    // the last call, the second argument is the setting itself.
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
        // The day is compared through the date part alone and the hour separately, so a failure
        // tells a wrong day from a wrong time of day.
        EXPECT_EQ(n->m_fireDate.get_Date().get_Ticks(), today.AddDays(days[i]).get_Ticks()) << days[i];
        EXPECT_EQ(n->m_fireDate.get_Hour(), 12);
    }
    scheduler->SetNotificationsEnabled(false, false);
    EXPECT_FALSE(scheduler->get_IsPermitted()) << "answered: the switch toggles";
    EXPECT_EQ(NotificationScheduler::s_scheduled->get_Count(), 0) << "withdrawn";
    scheduler->SetNotificationsEnabled(true, true);
    EXPECT_EQ(NotificationScheduler::s_scheduled->get_Count(), 4) << "scheduled anew, not twice";
    // One entry per call of SetNotificationsEnabled, in order. Start added none, although the
    // listener was already attached.
    EXPECT_EQ(told, (std::vector<bool>{true, false, true}));
    // The vector is local to this test, so the pointer is cleared before it goes.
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
    // The calls are not forced and no answer is given between them. Call 1 shows the prompt
    // because nothing is stored and call 10 because notifications are still off; the other ten
    // return false but are counted.
    for (int call = 1; call <= 12; ++call)
        if (scheduler->ShowPermissionPrompt(rt::StringNew("menu"), false))
            shown.push_back(call);
    EXPECT_EQ(shown, (std::vector<int>{1, 10}));
    EXPECT_EQ(NotificationScheduler::get_PromptCount(), 12);
    EXPECT_TRUE(scheduler->ShowPermissionPrompt(rt::StringNew("settings"), true)) << "forced";

    prompt->OnAccept();
    EXPECT_TRUE(scheduler->get_IsPermitted());
    EXPECT_FALSE(prompt->m_isOpen);
    // The button handlers are called directly, one after another, so each check sees the setting
    // the previous handler left: accept stores on, decline stores off, and later keeps that off.
    prompt->OnDecline();
    EXPECT_FALSE(scheduler->get_IsPermitted());
    prompt->OnLater();
    EXPECT_FALSE(scheduler->get_IsPermitted()) << "later leaves the answer";

    // Without the game data's prompt nothing shows, but the call still counts.
    data->m_notificationPromptPrefab = nullptr;
    EXPECT_FALSE(scheduler->ShowPermissionPrompt(rt::StringNew("menu"), true));
    // Twelve calls in the loop, one forced call that showed the prompt and one forced call that
    // could not: 12 + 1 + 1 = 14.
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
            // Looks at direct children only and gives the first whose name is equal, or null. That
            // is enough here, since both indicators are placed right under the toggle.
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
        // Reads the native active flags at the time of the call, so each use below reports the
        // indicators as they are after the step before it.
        return std::pair<bool, bool>{gametest::NativeOf(off->get_gameObject())->active,
                                     gametest::NativeOf(on->get_gameObject())->active};
    };
    using Indicators = std::pair<bool, bool>; // off, on

    toggle->Start();
    EXPECT_EQ(shown(), (Indicators{true, false}));
    const int32_t before = NotificationScheduler::get_PromptCount();
    toggle->OnPressed();
    // The count rises by one because ShowPermissionPrompt counts its calls. The press alone
    // changes no setting; that waits for the answer.
    EXPECT_EQ(NotificationScheduler::get_PromptCount(), before + 1) << "off: the prompt is asked for";
    EXPECT_FALSE(scheduler->get_IsPermitted());
    prompt->OnAccept();
    // Nothing was called on the toggle since the press, so the indicators can only have changed
    // through the scheduler's notice of the new setting.
    EXPECT_EQ(shown(), (Indicators{false, true}));
    toggle->OnPressed();
    EXPECT_FALSE(scheduler->get_IsPermitted()) << "on: a press turns them off";
    EXPECT_EQ(shown(), (Indicators{true, false}));
    toggle->OnDestroy();
    scheduler->SetNotificationsEnabled(true, true);
    // Notifications are on now, yet the indicators keep the off state from before OnDestroy. A
    // toggle still listening would show {false, true}.
    EXPECT_EQ(shown(), (Indicators{true, false})) << "a destroyed toggle no longer follows";
    GameBehaviour::s_gameData = nullptr;
    GameBehaviour::s_mainCamera = nullptr;
}
} // namespace
