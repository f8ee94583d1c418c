// TorvoEngine.iOS.LocalNotification, RemoteNotification and NotificationServices: handles over the
// native notification wrappers, with the fire date converted on the script side (seconds since
// 1 January 2001 UTC natively) and the received lists built from their counts.
#pragma once

#include "platform/runtime/Runtime.h"
#include "platform/runtime/lib/Time.h"

namespace TorvoEngine::iOS
{
struct LocalNotification : rt::Object
{
    void* m_NativeHandle;
    // 1 January 2001 00:00:00 UTC in ticks.
    static inline int64_t referenceDateTicks = 0;

    static void StaticCtor();
    void Ctor() { InitWrapper(); }
    void Finalize() { Destroy(); }
    void InitWrapper();
    void Destroy();

    // The fire instant as a UTC date-time, so that writing it back changes nothing.
    rt::DateTime get_fireDate();
    // Converted to UTC first (an unspecified kind counts as local).
    void set_fireDate(rt::DateTime value);
    double GetFireDate();
    void SetFireDate(double seconds);
    rt::String* get_alertBody();
    void set_alertBody(rt::String* value);
    int32_t get_applicationIconBadgeNumber();
    void set_applicationIconBadgeNumber(int32_t value);

    // Conversions between the native seconds and date-time ticks.
    static rt::DateTime FireDateFromSeconds(double seconds);
    static double SecondsFromFireDate(rt::DateTime value);
};

struct RemoteNotification : rt::Object
{
    void* m_NativeHandle;

    void Finalize() { Destroy(); }
    void Destroy();
    rt::String* get_alertBody();
};

struct NotificationServices : rt::Object
{
    static int32_t get_localNotificationCount();
    static LocalNotification* GetLocalNotification(int32_t index);
    // Read once, filled in ascending order; empty (not null) when nothing was received.
    static rt::Array<LocalNotification*>* get_receivedLocalNotifications();
    static int32_t get_remoteNotificationCount();
    static RemoteNotification* GetRemoteNotification(int32_t index);
    static rt::Array<RemoteNotification*>* get_receivedRemoteNotifications();
    static void ScheduleLocalNotification(LocalNotification* notification);
    static void CancelAllLocalNotifications();
};

void RegisterNotificationClasses(rt::Image* image);
} // namespace TorvoEngine::iOS
