// TorvoEngine.iOS.LocalNotification, RemoteNotification and NotificationServices: handles over the
// native notification wrappers, with the fire date converted on the script side (seconds since
// 1 January 2001 UTC natively) and the received lists built from their counts.
#pragma once

#include "platform/runtime/Delegate.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/lib/Time.h"

namespace rt
{
struct IDictionary;
}

namespace TorvoEngine::iOS
{
// Passed to the platform unchanged: its calendar units, a calendar number (0 Gregorian .. 10 ISO 8601)
// and its user-notification type mask.
enum class CalendarUnit : int32_t
{
    Era = 2,
    Year = 4,
    Month = 8,
    Day = 16,
    Hour = 32,
    Minute = 64,
    Second = 128,
    Week = 256,
    Weekday = 512,
    WeekdayOrdinal = 1024,
    Quarter = 2048
};
enum class CalendarIdentifier : int32_t
{
    GregorianCalendar = 0,
    BuddhistCalendar = 1,
    ChineseCalendar = 2,
    HebrewCalendar = 3,
    IslamicCalendar = 4,
    IslamicCivilCalendar = 5,
    JapaneseCalendar = 6,
    RepublicOfChinaCalendar = 7,
    PersianCalendar = 8,
    IndianCalendar = 9,
    ISO8601Calendar = 10
};
enum class NotificationType : int32_t
{
    None = 0,
    Badge = 1,
    Sound = 2,
    Alert = 4
};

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
    rt::String* get_timeZone();
    void set_timeZone(rt::String* value);
    CalendarUnit get_repeatInterval();
    void set_repeatInterval(CalendarUnit value);
    CalendarIdentifier get_repeatCalendar();
    void set_repeatCalendar(CalendarIdentifier value);
    rt::String* get_alertAction();
    void set_alertAction(rt::String* value);
    bool get_hasAction();
    void set_hasAction(bool value);
    rt::String* get_alertLaunchImage();
    void set_alertLaunchImage(rt::String* value);
    rt::String* get_soundName();
    void set_soundName(rt::String* value);
    static rt::String* get_defaultSoundName();
    rt::IDictionary* get_userInfo();
    void set_userInfo(rt::IDictionary* value);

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
    bool get_hasAction();
    int32_t get_applicationIconBadgeNumber();
    rt::String* get_soundName();
    rt::IDictionary* get_userInfo();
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
    static void PresentLocalNotificationNow(LocalNotification* notification);
    static void CancelLocalNotification(LocalNotification* notification);
    static void CancelAllLocalNotifications();
    static rt::Array<LocalNotification*>* get_scheduledLocalNotifications();
    static void ClearLocalNotifications();
    static void ClearRemoteNotifications();
    static void RegisterForNotifications(NotificationType types, bool registerForRemote);
    static void RegisterForNotifications(NotificationType types) { RegisterForNotifications(types, true); }
    static void UnregisterForRemoteNotifications();
    // Null before a registration succeeded.
    static rt::Array<uint8_t>* get_deviceToken();
    static rt::String* get_registrationError();
};

// The banner and the interstitial of the platform's ads: destroyed through their handles; the native ad
// code fires their callback lists by name (each callback once, in the order of addition).
struct AdCallback : rt::TypedDelegate<void()>
{
};

struct ADBannerView : rt::Object
{
    void* m_NativeHandle;
    static inline AdCallback* onBannerWasClicked = nullptr;
    static inline AdCallback* onBannerWasLoaded = nullptr;
    static inline AdCallback* onBannerFailedToLoad = nullptr;

    void Finalize();
    static void add_onBannerWasClicked(AdCallback* c) { rt::EventAdd(onBannerWasClicked, c); }
    static void remove_onBannerWasClicked(AdCallback* c) { rt::EventRemove(onBannerWasClicked, c); }
    static void add_onBannerWasLoaded(AdCallback* c) { rt::EventAdd(onBannerWasLoaded, c); }
    static void remove_onBannerWasLoaded(AdCallback* c) { rt::EventRemove(onBannerWasLoaded, c); }
    static void add_onBannerFailedToLoad(AdCallback* c) { rt::EventAdd(onBannerFailedToLoad, c); }
    static void remove_onBannerFailedToLoad(AdCallback* c) { rt::EventRemove(onBannerFailedToLoad, c); }
    static void FireBannerWasClicked();
    static void FireBannerWasLoaded();
    static void FireBannerFailedToLoad();
};

struct ADInterstitialAd : rt::Object
{
    void* m_NativeHandle;
    static inline AdCallback* onInterstitialWasLoaded = nullptr;
    static inline AdCallback* onInterstitialWasViewed = nullptr;

    void Finalize();
    static void add_onInterstitialWasLoaded(AdCallback* c) { rt::EventAdd(onInterstitialWasLoaded, c); }
    static void remove_onInterstitialWasLoaded(AdCallback* c) { rt::EventRemove(onInterstitialWasLoaded, c); }
    static void add_onInterstitialWasViewed(AdCallback* c) { rt::EventAdd(onInterstitialWasViewed, c); }
    static void remove_onInterstitialWasViewed(AdCallback* c) { rt::EventRemove(onInterstitialWasViewed, c); }
    static void FireInterstitialWasLoaded();
    static void FireInterstitialWasViewed();
};

// The device model generation of this device.
struct Device : rt::Object
{
    static int32_t get_generation();
};

void RegisterNotificationClasses(rt::Image* image);
} // namespace TorvoEngine::iOS

namespace TorvoEngine
{
// The debug switch of the Java bridge: nothing on this platform.
struct AndroidJNIHelper : rt::Object
{
    static void set_debug(bool value);
};
} // namespace TorvoEngine
