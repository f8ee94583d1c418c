#include "engine/scripting/api/platform/Notifications.h"

#include "engine/scripting/api/core/InternalCalls.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Collections.h"

namespace TorvoEngine::iOS
{
using icall::Call;
using icall::Id;

void LocalNotification::StaticCtor()
{
    referenceDateTicks = rt::DateTime::Create(2001, 1, 1, 0, 0, 0, 0, rt::DateTimeKind::Utc).get_Ticks();
}

namespace
{
int64_t ReferenceTicks()
{
    if (LocalNotification::referenceDateTicks == 0)
        LocalNotification::StaticCtor();
    return LocalNotification::referenceDateTicks;
}
} // namespace

rt::DateTime LocalNotification::FireDateFromSeconds(double seconds)
{
    return rt::DateTime::FromTicks(ReferenceTicks() + static_cast<int64_t>(seconds * 10000000.0),
                                   rt::DateTimeKind::Utc);
}

double LocalNotification::SecondsFromFireDate(rt::DateTime value)
{
    const rt::DateTime utc = value.ToUniversalTime();
    return static_cast<double>(utc.get_Ticks() - ReferenceTicks()) / 10000000.0;
}

void LocalNotification::InitWrapper()
{
    Call<Id::LocalNotification_InitWrapper>(this);
}

void LocalNotification::Destroy()
{
    Call<Id::LocalNotification_Destroy>(this);
}

rt::DateTime LocalNotification::get_fireDate()
{
    return FireDateFromSeconds(GetFireDate());
}

void LocalNotification::set_fireDate(rt::DateTime value)
{
    SetFireDate(SecondsFromFireDate(value));
}

double LocalNotification::GetFireDate()
{
    return Call<Id::LocalNotification_GetFireDate>(this);
}

void LocalNotification::SetFireDate(double seconds)
{
    Call<Id::LocalNotification_SetFireDate>(this, seconds);
}

rt::String* LocalNotification::get_alertBody()
{
    return Call<Id::LocalNotification_get_alertBody>(this);
}

void LocalNotification::set_alertBody(rt::String* value)
{
    Call<Id::LocalNotification_set_alertBody>(this, value);
}

int32_t LocalNotification::get_applicationIconBadgeNumber()
{
    return Call<Id::LocalNotification_get_applicationIconBadgeNumber>(this);
}

void LocalNotification::set_applicationIconBadgeNumber(int32_t value)
{
    Call<Id::LocalNotification_set_applicationIconBadgeNumber>(this, value);
}

rt::String* LocalNotification::get_timeZone()
{
    return Call<Id::LocalNotification_get_timeZone>(this);
}
void LocalNotification::set_timeZone(rt::String* value)
{
    Call<Id::LocalNotification_set_timeZone>(this, value);
}
CalendarUnit LocalNotification::get_repeatInterval()
{
    return static_cast<CalendarUnit>(Call<Id::LocalNotification_get_repeatInterval>(this));
}
void LocalNotification::set_repeatInterval(CalendarUnit value)
{
    Call<Id::LocalNotification_set_repeatInterval>(this, static_cast<int32_t>(value));
}
CalendarIdentifier LocalNotification::get_repeatCalendar()
{
    return static_cast<CalendarIdentifier>(Call<Id::LocalNotification_get_repeatCalendar>(this));
}
void LocalNotification::set_repeatCalendar(CalendarIdentifier value)
{
    Call<Id::LocalNotification_set_repeatCalendar>(this, static_cast<int32_t>(value));
}
rt::String* LocalNotification::get_alertAction()
{
    return Call<Id::LocalNotification_get_alertAction>(this);
}
void LocalNotification::set_alertAction(rt::String* value)
{
    Call<Id::LocalNotification_set_alertAction>(this, value);
}
bool LocalNotification::get_hasAction()
{
    return Call<Id::LocalNotification_get_hasAction>(this);
}
void LocalNotification::set_hasAction(bool value)
{
    Call<Id::LocalNotification_set_hasAction>(this, value);
}
rt::String* LocalNotification::get_alertLaunchImage()
{
    return Call<Id::LocalNotification_get_alertLaunchImage>(this);
}
void LocalNotification::set_alertLaunchImage(rt::String* value)
{
    Call<Id::LocalNotification_set_alertLaunchImage>(this, value);
}
rt::String* LocalNotification::get_soundName()
{
    return Call<Id::LocalNotification_get_soundName>(this);
}
void LocalNotification::set_soundName(rt::String* value)
{
    Call<Id::LocalNotification_set_soundName>(this, value);
}
rt::String* LocalNotification::get_defaultSoundName()
{
    return Call<Id::LocalNotification_get_defaultSoundName>();
}
rt::IDictionary* LocalNotification::get_userInfo()
{
    return static_cast<rt::IDictionary*>(Call<Id::LocalNotification_get_userInfo>(this));
}
void LocalNotification::set_userInfo(rt::IDictionary* value)
{
    Call<Id::LocalNotification_set_userInfo>(this, value);
}

void RemoteNotification::Destroy()
{
    Call<Id::RemoteNotification_Destroy>(this);
}

rt::String* RemoteNotification::get_alertBody()
{
    return Call<Id::RemoteNotification_get_alertBody>(this);
}

bool RemoteNotification::get_hasAction()
{
    return Call<Id::RemoteNotification_get_hasAction>(this);
}
int32_t RemoteNotification::get_applicationIconBadgeNumber()
{
    return Call<Id::RemoteNotification_get_applicationIconBadgeNumber>(this);
}
rt::String* RemoteNotification::get_soundName()
{
    return Call<Id::RemoteNotification_get_soundName>(this);
}
rt::IDictionary* RemoteNotification::get_userInfo()
{
    return static_cast<rt::IDictionary*>(Call<Id::RemoteNotification_get_userInfo>(this));
}

int32_t NotificationServices::get_localNotificationCount()
{
    return Call<Id::NotificationServices_get_localNotificationCount>();
}

LocalNotification* NotificationServices::GetLocalNotification(int32_t index)
{
    return Call<Id::NotificationServices_GetLocalNotification>(index);
}

rt::Array<LocalNotification*>* NotificationServices::get_receivedLocalNotifications()
{
    const int32_t count = get_localNotificationCount();
    auto* out = rt::NewArray<LocalNotification*>(count);
    for (int32_t i = 0; i < count; ++i)
        (*out)[i] = GetLocalNotification(i);
    return out;
}

int32_t NotificationServices::get_remoteNotificationCount()
{
    return Call<Id::NotificationServices_get_remoteNotificationCount>();
}

RemoteNotification* NotificationServices::GetRemoteNotification(int32_t index)
{
    return Call<Id::NotificationServices_GetRemoteNotification>(index);
}

rt::Array<RemoteNotification*>* NotificationServices::get_receivedRemoteNotifications()
{
    const int32_t count = get_remoteNotificationCount();
    auto* out = rt::NewArray<RemoteNotification*>(count);
    for (int32_t i = 0; i < count; ++i)
        (*out)[i] = GetRemoteNotification(i);
    return out;
}

void NotificationServices::ScheduleLocalNotification(LocalNotification* notification)
{
    if (notification == nullptr)
        rt::RaiseNullReferenceException();
    Call<Id::NotificationServices_ScheduleLocalNotification>(notification);
}

void NotificationServices::CancelAllLocalNotifications()
{
    Call<Id::NotificationServices_CancelAllLocalNotifications>();
}

void NotificationServices::PresentLocalNotificationNow(LocalNotification* notification)
{
    if (notification == nullptr)
        rt::RaiseNullReferenceException();
    Call<Id::NotificationServices_PresentLocalNotificationNow>(notification);
}

void NotificationServices::CancelLocalNotification(LocalNotification* notification)
{
    if (notification == nullptr)
        rt::RaiseNullReferenceException();
    Call<Id::NotificationServices_CancelLocalNotification>(notification);
}

rt::Array<LocalNotification*>* NotificationServices::get_scheduledLocalNotifications()
{
    return Call<Id::NotificationServices_get_scheduledLocalNotifications>();
}

void NotificationServices::ClearLocalNotifications()
{
    Call<Id::NotificationServices_ClearLocalNotifications>();
}

void NotificationServices::ClearRemoteNotifications()
{
    Call<Id::NotificationServices_ClearRemoteNotifications>();
}

void NotificationServices::RegisterForNotifications(NotificationType types, bool registerForRemote)
{
    Call<Id::NotificationServices_RegisterForNotifications>(static_cast<int32_t>(types), registerForRemote);
}

void NotificationServices::UnregisterForRemoteNotifications()
{
    Call<Id::NotificationServices_UnregisterForRemoteNotifications>();
}

rt::Array<uint8_t>* NotificationServices::get_deviceToken()
{
    return Call<Id::NotificationServices_get_deviceToken>();
}

rt::String* NotificationServices::get_registrationError()
{
    return Call<Id::NotificationServices_get_registrationError>();
}

namespace
{
void FireList(AdCallback* list)
{
    // The chain is immutable: a callback added while it runs waits for the next firing.
    if (list != nullptr)
        list->Invoke();
}
} // namespace

void ADBannerView::Finalize()
{
    try
    {
        Call<Id::ADBannerView_Native_DestroyBanner>(m_NativeHandle);
    }
    catch (...)
    {
    }
    m_NativeHandle = nullptr;
}
void ADBannerView::FireBannerWasClicked()
{
    FireList(onBannerWasClicked);
}
void ADBannerView::FireBannerWasLoaded()
{
    FireList(onBannerWasLoaded);
}
void ADBannerView::FireBannerFailedToLoad()
{
    FireList(onBannerFailedToLoad);
}

void ADInterstitialAd::Finalize()
{
    try
    {
        Call<Id::ADInterstitialAd_Native_DestroyInterstitial>(m_NativeHandle);
    }
    catch (...)
    {
    }
    m_NativeHandle = nullptr;
}
void ADInterstitialAd::FireInterstitialWasLoaded()
{
    FireList(onInterstitialWasLoaded);
}
void ADInterstitialAd::FireInterstitialWasViewed()
{
    FireList(onInterstitialWasViewed);
}

int32_t Device::get_generation()
{
    return Call<Id::Device_get_generation>();
}

void RegisterNotificationClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    constexpr uint32_t P = MethodAttr::Private;
    constexpr uint32_t PS = MethodAttr::Private | MethodAttr::Static;
    constexpr uint32_t Sealed = TypeAttr::Public | TypeAttr::Sealed;
    using L = LocalNotification;
    ClassBuilder<L>(image, "TorvoEngine.iOS", "LocalNotification", Sealed)
        .field("m_NativeHandle", &L::m_NativeHandle, FieldAttr::Private)
        .staticField("referenceDateTicks", &L::referenceDateTicks, FieldAttr::Private)
        .staticConstructor(&L::StaticCtor)
        .constructor<&L::Ctor>()
        .finalizer<&L::Finalize>()
        .method<&L::InitWrapper>("InitWrapper", P)
        .method<&L::Destroy>("Destroy", P)
        .method<&L::get_fireDate>("get_fireDate")
        .method<&L::set_fireDate>("set_fireDate")
        .method<&L::GetFireDate>("GetFireDate", P)
        .method<&L::SetFireDate>("SetFireDate", P)
        .method<&L::get_alertBody>("get_alertBody")
        .method<&L::set_alertBody>("set_alertBody")
        .method<&L::get_applicationIconBadgeNumber>("get_applicationIconBadgeNumber")
        .method<&L::set_applicationIconBadgeNumber>("set_applicationIconBadgeNumber")
        .method<&L::get_timeZone>("get_timeZone")
        .method<&L::set_timeZone>("set_timeZone")
        .method<&L::get_repeatInterval>("get_repeatInterval")
        .method<&L::set_repeatInterval>("set_repeatInterval")
        .method<&L::get_repeatCalendar>("get_repeatCalendar")
        .method<&L::set_repeatCalendar>("set_repeatCalendar")
        .method<&L::get_alertAction>("get_alertAction")
        .method<&L::set_alertAction>("set_alertAction")
        .method<&L::get_hasAction>("get_hasAction")
        .method<&L::set_hasAction>("set_hasAction")
        .method<&L::get_alertLaunchImage>("get_alertLaunchImage")
        .method<&L::set_alertLaunchImage>("set_alertLaunchImage")
        .method<&L::get_soundName>("get_soundName")
        .method<&L::set_soundName>("set_soundName")
        .method<&L::get_defaultSoundName>("get_defaultSoundName", S)
        .method<&L::get_userInfo>("get_userInfo")
        .method<&L::set_userInfo>("set_userInfo");
    using R = RemoteNotification;
    ClassBuilder<R>(image, "TorvoEngine.iOS", "RemoteNotification", Sealed)
        .field("m_NativeHandle", &R::m_NativeHandle, FieldAttr::Private)
        .finalizer<&R::Finalize>()
        .method<&R::Destroy>("Destroy", P)
        .method<&R::get_alertBody>("get_alertBody")
        .method<&R::get_hasAction>("get_hasAction")
        .method<&R::get_applicationIconBadgeNumber>("get_applicationIconBadgeNumber")
        .method<&R::get_soundName>("get_soundName")
        .method<&R::get_userInfo>("get_userInfo");
    using N = NotificationServices;
    ClassBuilder<N>(image, "TorvoEngine.iOS", "NotificationServices", Sealed)
        .method<&N::get_localNotificationCount>("get_localNotificationCount", S)
        .method<&N::GetLocalNotification>("GetLocalNotification", S)
        .method<&N::get_receivedLocalNotifications>("get_receivedLocalNotifications", S)
        .method<&N::get_remoteNotificationCount>("get_remoteNotificationCount", S)
        .method<&N::GetRemoteNotification>("GetRemoteNotification", S)
        .method<&N::get_receivedRemoteNotifications>("get_receivedRemoteNotifications", S)
        .method<&N::ScheduleLocalNotification>("ScheduleLocalNotification", S)
        .method<&N::CancelAllLocalNotifications>("CancelAllLocalNotifications", S)
        .method<&N::PresentLocalNotificationNow>("PresentLocalNotificationNow", S)
        .method<&N::CancelLocalNotification>("CancelLocalNotification", S)
        .method<&N::get_scheduledLocalNotifications>("get_scheduledLocalNotifications", S)
        .method<&N::ClearLocalNotifications>("ClearLocalNotifications", S)
        .method<&N::ClearRemoteNotifications>("ClearRemoteNotifications", S)
        .method<static_cast<void (*)(NotificationType, bool)>(&N::RegisterForNotifications)>(
            "RegisterForNotifications", S)
        .method<&N::UnregisterForRemoteNotifications>("UnregisterForRemoteNotifications", S)
        .method<&N::get_deviceToken>("get_deviceToken", S)
        .method<&N::get_registrationError>("get_registrationError", S);
    ClassBuilder<CalendarUnit>(image, "TorvoEngine.iOS", "CalendarUnit")
        .value("Era", CalendarUnit::Era)
        .value("Year", CalendarUnit::Year)
        .value("Month", CalendarUnit::Month)
        .value("Day", CalendarUnit::Day)
        .value("Hour", CalendarUnit::Hour)
        .value("Minute", CalendarUnit::Minute)
        .value("Second", CalendarUnit::Second)
        .value("Week", CalendarUnit::Week)
        .value("Weekday", CalendarUnit::Weekday)
        .value("WeekdayOrdinal", CalendarUnit::WeekdayOrdinal)
        .value("Quarter", CalendarUnit::Quarter);
    ClassBuilder<CalendarIdentifier>(image, "TorvoEngine.iOS", "CalendarIdentifier")
        .value("GregorianCalendar", CalendarIdentifier::GregorianCalendar)
        .value("BuddhistCalendar", CalendarIdentifier::BuddhistCalendar)
        .value("ChineseCalendar", CalendarIdentifier::ChineseCalendar)
        .value("HebrewCalendar", CalendarIdentifier::HebrewCalendar)
        .value("IslamicCalendar", CalendarIdentifier::IslamicCalendar)
        .value("IslamicCivilCalendar", CalendarIdentifier::IslamicCivilCalendar)
        .value("JapaneseCalendar", CalendarIdentifier::JapaneseCalendar)
        .value("RepublicOfChinaCalendar", CalendarIdentifier::RepublicOfChinaCalendar)
        .value("PersianCalendar", CalendarIdentifier::PersianCalendar)
        .value("IndianCalendar", CalendarIdentifier::IndianCalendar)
        .value("ISO8601Calendar", CalendarIdentifier::ISO8601Calendar);
    ClassBuilder<NotificationType>(image, "TorvoEngine.iOS", "NotificationType")
        .value("None", NotificationType::None)
        .value("Badge", NotificationType::Badge)
        .value("Sound", NotificationType::Sound)
        .value("Alert", NotificationType::Alert);
    RegisterDelegate<AdCallback>(image, "TorvoEngine.iOS", "AdCallback");
    using B = ADBannerView;
    ClassBuilder<B>(image, "TorvoEngine.iOS", "ADBannerView", Sealed)
        .field("m_NativeHandle", &B::m_NativeHandle, FieldAttr::Private)
        .staticField("onBannerWasClicked", &B::onBannerWasClicked, FieldAttr::Private)
        .staticField("onBannerWasLoaded", &B::onBannerWasLoaded, FieldAttr::Private)
        .staticField("onBannerFailedToLoad", &B::onBannerFailedToLoad, FieldAttr::Private)
        .finalizer<&B::Finalize>()
        .method<&B::add_onBannerWasClicked>("add_onBannerWasClicked", S)
        .method<&B::remove_onBannerWasClicked>("remove_onBannerWasClicked", S)
        .method<&B::add_onBannerWasLoaded>("add_onBannerWasLoaded", S)
        .method<&B::remove_onBannerWasLoaded>("remove_onBannerWasLoaded", S)
        .method<&B::add_onBannerFailedToLoad>("add_onBannerFailedToLoad", S)
        .method<&B::remove_onBannerFailedToLoad>("remove_onBannerFailedToLoad", S)
        .method<&B::FireBannerWasClicked>("FireBannerWasClicked", PS)
        .method<&B::FireBannerWasLoaded>("FireBannerWasLoaded", PS)
        .method<&B::FireBannerFailedToLoad>("FireBannerFailedToLoad", PS);
    using I = ADInterstitialAd;
    ClassBuilder<I>(image, "TorvoEngine.iOS", "ADInterstitialAd", Sealed)
        .field("m_NativeHandle", &I::m_NativeHandle, FieldAttr::Private)
        .staticField("onInterstitialWasLoaded", &I::onInterstitialWasLoaded, FieldAttr::Private)
        .staticField("onInterstitialWasViewed", &I::onInterstitialWasViewed, FieldAttr::Private)
        .finalizer<&I::Finalize>()
        .method<&I::add_onInterstitialWasLoaded>("add_onInterstitialWasLoaded", S)
        .method<&I::remove_onInterstitialWasLoaded>("remove_onInterstitialWasLoaded", S)
        .method<&I::add_onInterstitialWasViewed>("add_onInterstitialWasViewed", S)
        .method<&I::remove_onInterstitialWasViewed>("remove_onInterstitialWasViewed", S)
        .method<&I::FireInterstitialWasLoaded>("FireInterstitialWasLoaded", PS)
        .method<&I::FireInterstitialWasViewed>("FireInterstitialWasViewed", PS);
    ClassBuilder<Device>(image, "TorvoEngine.iOS", "Device", Sealed)
        .method<&Device::get_generation>("get_generation", S);
    ClassBuilder<TorvoEngine::AndroidJNIHelper>(image, "TorvoEngine", "AndroidJNIHelper", Sealed)
        .method<&TorvoEngine::AndroidJNIHelper::set_debug>("set_debug", S);
}
} // namespace TorvoEngine::iOS

namespace TorvoEngine
{
void AndroidJNIHelper::set_debug(bool value)
{
    icall::Call<icall::Id::AndroidJNIHelper_set_debug>(value);
}
} // namespace TorvoEngine
