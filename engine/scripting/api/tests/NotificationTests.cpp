// Local notifications' fire date against a recording wrapper: the reference date, tick exactness, the
// round trip in a zone east of UTC, and the received lists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/platform/Notifications.h"

namespace
{
using TorvoEngine::icall::Id;
using TorvoEngine::iOS::LocalNotification;
using TorvoEngine::iOS::NotificationServices;

// The recorded fire date, in seconds from the start of 2001 in UTC. The date bodies ignore which
// notification calls them, so all notifications made here share this one value.
double g_fireSeconds = 0.0;

// Has to run before a LocalNotification is created, because construction goes through InitWrapper.
// The two zero counts serve the test of the empty lists.
void RegisterWrapperBodies()
{
    // The handle only has to be a non-null address; the date bodies reach the variable directly
    // and not through it.
    TorvoEngine::icall::Register<Id::LocalNotification_InitWrapper>(
        [](LocalNotification* self) { self->m_NativeHandle = &g_fireSeconds; });
    TorvoEngine::icall::Register<Id::LocalNotification_Destroy>([](LocalNotification* self)
                                                                { self->m_NativeHandle = nullptr; });
    TorvoEngine::icall::Register<Id::LocalNotification_GetFireDate>([](LocalNotification*)
                                                                    { return g_fireSeconds; });
    TorvoEngine::icall::Register<Id::LocalNotification_SetFireDate>([](LocalNotification*, double s)
                                                                    { g_fireSeconds = s; });
    TorvoEngine::icall::Register<Id::NotificationServices_get_localNotificationCount>([] { return 0; });
    TorvoEngine::icall::Register<Id::NotificationServices_get_remoteNotificationCount>([] { return 0; });
}

// Runs the test body with the process's zone set to UTC+2, then restores it.
class EastZone
{
public:
    EastZone()
    {
        // The pointer refers to the environment's own storage, which setenv may change, so the
        // text is copied into m_Old before TZ is replaced.
        const char* old = std::getenv("TZ");
        m_Had = old != nullptr;
        if (m_Had)
            m_Old = old;
        // POSIX zone strings count hours west of UTC as positive, so -2 means two hours ahead.
        // tzset makes the C library take up the new value.
        setenv("TZ", "EET-2", 1);
        tzset();
    }
    ~EastZone()
    {
        if (m_Had)
            setenv("TZ", m_Old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Tells an unset TZ from one set to an empty text, so that the destructor can put back either
    // state.
    bool m_Had = false;
    std::string m_Old;
};

TEST(LocalNotifications, FireDateIsExactAndRoundTripsInAZoneEastOfUtc)
{
    RegisterWrapperBodies();
    LocalNotification* n = rt::NewObject<LocalNotification>();
    const int64_t reference = rt::DateTime::Create(2001, 1, 1, 0, 0, 0, 0, rt::DateTimeKind::Utc).get_Ticks();
    EXPECT_EQ(reference, 631139040000000000LL);
    n->set_fireDate(rt::DateTime::Create(2001, 1, 1, 0, 0, 0, 0, rt::DateTimeKind::Utc));
    EXPECT_EQ(g_fireSeconds, 0.0);
    g_fireSeconds = 1.5;
    // A tick is 100 nanoseconds, so 1.5 s is 15,000,000 ticks after the reference.
    EXPECT_EQ(n->get_fireDate().get_Ticks(), reference + 15000000);

    // Built after the UTC checks and kept to the end of the test, so that the conversions below
    // all run in the shifted zone.
    EastZone zone;
    // 12:00 on a winter day in the zone is 10:00 UTC.
    n->set_fireDate(rt::DateTime::Create(2026, 1, 15, 12, 0, 0, 0, rt::DateTimeKind::Local));
    const rt::DateTime read = n->get_fireDate();
    EXPECT_EQ(read.get_Hour(), 10);
    EXPECT_EQ(read.get_Kind(), rt::DateTimeKind::Utc);
    const double stored = g_fireSeconds;
    // The date read back is marked as UTC, so writing it must not apply the zone again; a second
    // shift would move the stored value by 7200 seconds.
    n->set_fireDate(read);
    EXPECT_EQ(g_fireSeconds, stored);
    EXPECT_EQ(n->get_fireDate().get_Ticks(), read.get_Ticks());
}

TEST(LocalNotifications, EmptyReceivedListsAreEmptyArrays)
{
    RegisterWrapperBodies();
    rt::Array<LocalNotification*>* local = NotificationServices::get_receivedLocalNotifications();
    // A count of 0 gives an array of length 0 and not null, so scripts can loop over it unchecked.
    // ASSERT stops the test before a null array would be dereferenced.
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->Length(), 0);
    ASSERT_NE(NotificationServices::get_receivedRemoteNotifications(), nullptr);
    EXPECT_EQ(NotificationServices::get_receivedRemoteNotifications()->Length(), 0);
}
} // namespace
