// The notification scheduler over the engine's local-notification services, against bodies that keep
// every native record they made: each scheduled notification reaches the platform with its fields and
// leaves no native record behind.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/platform/Notifications.h"
#include "game/audio/NotificationScheduler.h"
#include "game/core/tests/GameTestNative.h"
#include "game/liveops/tests/LiveOpsTestSetup.h"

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
} // namespace
