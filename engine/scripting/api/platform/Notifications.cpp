/*
 * Gives scripts their iOS notification, banner and interstitial ad and device classes. The
 * accessors are thin internal calls into the native side, and the work done here is converting
 * fire dates, gathering received notifications into arrays, refusing null notifications and
 * running the ad callback chains. A fire date crosses the boundary as a double of seconds since
 * the start of 2001 UTC, while scripts see a DateTime. RegisterNotificationClasses at the end
 * describes the types to the script runtime by name, so a method added above also needs an entry
 * there before scripts can find it.
 */
#include "engine/scripting/api/platform/Notifications.h"

#include "engine/scripting/api/core/InternalCalls.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Collections.h"

namespace TorvoEngine::iOS
{
using icall::Call;
using icall::Id;

// Computes the shared zero point of the fire date conversions. It depends on nothing but
// constants, so running it again stores the same number; both the runtime (through the
// registration below) and ReferenceTicks may run it.
void LocalNotification::StaticCtor()
{
    // A tick is 100 ns counted from the start of year 1. 730485 days lie before 2001, so this
    // gives 730485 * 864000000000 = 631139040000000000. The Utc kind matches the kind
    // FireDateFromSeconds gives its results.
    referenceDateTicks = rt::DateTime::Create(2001, 1, 1, 0, 0, 0, 0, rt::DateTimeKind::Utc).get_Ticks();
}

namespace
{
// The way the conversions read the reference date: it fills the field on first use, so they are
// correct even when C++ calls them before the runtime has run the static constructor.
int64_t ReferenceTicks()
{
    // Zero can mean "not yet computed" because the real reference date is far from tick 0.
    if (LocalNotification::referenceDateTicks == 0)
        LocalNotification::StaticCtor();
    return LocalNotification::referenceDateTicks;
}
} // namespace

// Adds the seconds to the reference date and gives a UTC time. For example 86400 becomes
// 864000000000 ticks and so 2 January 2001 00:00 UTC; negative seconds give dates before 2001.
rt::DateTime LocalNotification::FireDateFromSeconds(double seconds)
{
    // The product is taken as a double and the cast cuts towards zero, so a part smaller than one
    // tick (100 ns) is dropped: 1.5 seconds is exactly 15000000 ticks, while 0.00000005 seconds is
    // half a tick and adds nothing.
    return rt::DateTime::FromTicks(ReferenceTicks() + static_cast<int64_t>(seconds * 10000000.0),
                                   rt::DateTimeKind::Utc);
}

// The inverse of FireDateFromSeconds. The subtraction is done on whole ticks and only the
// difference becomes a double, which keeps more precision than converting both large tick counts
// first.
double LocalNotification::SecondsFromFireDate(rt::DateTime value)
{
    // Ticks carry no time zone, so a local time must be moved to UTC before the subtraction. 02:00
    // on 1 January 2001 in a zone two hours ahead of UTC gives 0 seconds; without this step it
    // would give 7200.
    const rt::DateTime utc = value.ToUniversalTime();
    return static_cast<double>(utc.get_Ticks() - ReferenceTicks()) / 10000000.0;
}

// Passes the managed object itself, not a handle, so the native side can reach the wrapper it is
// to set up.
void LocalNotification::InitWrapper()
{
    Call<Id::LocalNotification_InitWrapper>(this);
}

// Releases through the managed object, as InitWrapper sets up through it. Scripts see it as
// private.
void LocalNotification::Destroy()
{
    Call<Id::LocalNotification_Destroy>(this);
}

// The result is always in UTC, whatever kind of time was set: a script that sets a local time
// reads back the same moment expressed in UTC.
rt::DateTime LocalNotification::get_fireDate()
{
    return FireDateFromSeconds(GetFireDate());
}

// The conversion comes first, so the native setter receives plain seconds and never a DateTime. A
// change of unit or zero point must be made in both conversion helpers together, or dates will not
// read back as they were set.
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

// No copy of the text is kept here: each read is a new internal call, so a caller that needs the
// value several times does better to hold on to it.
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
// The unit crosses as a plain integer and the cast checks nothing, so a number without a matching
// enumerator reaches the script unchanged. The numeric values of CalendarUnit are therefore part
// of the agreement with the native side.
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
// As with the repeat interval, the enumerator's number is what the native side receives, so
// renumbering CalendarIdentifier would select other calendars.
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
// Static, unlike the other sound accessors: the name belongs to no particular notification, so no
// object is passed.
rt::String* LocalNotification::get_defaultSoundName()
{
    return Call<Id::LocalNotification_get_defaultSoundName>();
}
rt::IDictionary* LocalNotification::get_userInfo()
{
    // A static_cast makes no check at run time, so the native side must answer with a dictionary
    // or null; another kind of object would be used as a dictionary all the same.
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
// Read-only for scripts: a remote notification has no setter for this or its other properties. The
// cast is unchecked, as in the local notification's getter.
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

// Builds a new array on each call from the count and the indexed getter. With a count of 3 it asks
// for indexes 0, 1 and 2 and keeps that order; with none received the array is empty, not null.
rt::Array<LocalNotification*>* NotificationServices::get_receivedLocalNotifications()
{
    // The count is read once and sizes both the array and the loop, so the writes stay inside the
    // array even if the native count changes meanwhile.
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

// Works as get_receivedLocalNotifications does, over the separate list of remote notifications.
// Changes to the caller's array do not alter the native list; ClearRemoteNotifications is the call
// for that.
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
    // The null test stands before the internal call, so a script gets an ordinary managed
    // exception and the native scheduler is not entered with null.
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
    // Cancelling nothing counts as an error here, not as a request to do nothing;
    // CancelAllLocalNotifications is the call that takes no notification.
    if (notification == nullptr)
        rt::RaiseNullReferenceException();
    Call<Id::NotificationServices_CancelLocalNotification>(notification);
}

// Unlike the received notifications, this list comes back as a finished array from one internal
// call, with no separate count and index steps.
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

// The types cross as their integer value, and whether to register for remote notifications is a
// separate flag, not one of the types.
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
// Runs one ad event's callbacks. Null means that nobody subscribed, which is the normal state
// before the first add. The pointer arrives by value, so the test and the call use the same chain
// even if the static field is replaced in between. Nothing is caught here, so an exception that
// leaves Invoke also leaves the Fire method.
void FireList(AdCallback* list)
{
    // The chain is immutable: a callback added while it runs waits for the next firing.
    if (list != nullptr)
        list->Invoke();
}
} // namespace

void ADBannerView::Finalize()
{
    // An exception must not leave the finalizer, so whatever the native destroy raises is
    // swallowed, and control reaches the clearing of the handle either way.
    try
    {
        Call<Id::ADBannerView_Native_DestroyBanner>(m_NativeHandle);
    }
    catch (...)
    {
    }
    // Cleared only after the native call, which needs the old value; afterwards the object no
    // longer points at the destroyed banner.
    m_NativeHandle = nullptr;
}
// The callback chain is a static field shared by all banners, and the callbacks get no argument,
// so a subscriber is not told which banner was clicked.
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

// Follows the same pattern as the banner's finalizer: destroy, swallow any exception, then drop
// the handle.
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
// The interstitial's chains are its own static fields, so subscribers to banner events are not run
// by this.
void ADInterstitialAd::FireInterstitialWasLoaded()
{
    FireList(onInterstitialWasLoaded);
}
void ADInterstitialAd::FireInterstitialWasViewed()
{
    FireList(onInterstitialWasViewed);
}

// Gives the raw number; no enumeration for it is registered below, so scripts receive an int.
int32_t Device::get_generation()
{
    return Call<Id::Device_get_generation>();
}

// Describes each class, field, method and enumerator to the runtime in the given image. The macros
// take the C++ member names, so renaming a member here also changes the name scripts bind to.
void RegisterNotificationClasses(rt::Image* image)
{
    using namespace rt;
    // Flag sets for the entries that need something other than the macro's default: public static,
    // private, and private static. A static C++ method needs one of the static sets.
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    constexpr uint32_t P = MethodAttr::Private;
    constexpr uint32_t PS = MethodAttr::Private | MethodAttr::Static;
    constexpr uint32_t Sealed = TypeAttr::Public | TypeAttr::Sealed;
    using L = LocalNotification;
    // The static constructor entry lets the runtime fill referenceDateTicks itself. The
    // seconds-based GetFireDate and SetFireDate are private, which leaves scripts only the
    // DateTime property.
    ClassBuilder<L>(image, "TorvoEngine.iOS", "LocalNotification", Sealed)
        .TORVO_RT_FIELD(L, m_NativeHandle, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(L, referenceDateTicks, FieldAttr::Private)
        .staticConstructor(&L::StaticCtor)
        .constructor<&L::Ctor>()
        .finalizer<&L::Finalize>()
        .TORVO_RT_METHOD(L, InitWrapper, P)
        .TORVO_RT_METHOD(L, Destroy, P)
        .TORVO_RT_METHOD(L, get_fireDate)
        .TORVO_RT_METHOD(L, set_fireDate)
        .TORVO_RT_METHOD(L, GetFireDate, P)
        .TORVO_RT_METHOD(L, SetFireDate, P)
        .TORVO_RT_METHOD(L, get_alertBody)
        .TORVO_RT_METHOD(L, set_alertBody)
        .TORVO_RT_METHOD(L, get_applicationIconBadgeNumber)
        .TORVO_RT_METHOD(L, set_applicationIconBadgeNumber)
        .TORVO_RT_METHOD(L, get_timeZone)
        .TORVO_RT_METHOD(L, set_timeZone)
        .TORVO_RT_METHOD(L, get_repeatInterval)
        .TORVO_RT_METHOD(L, set_repeatInterval)
        .TORVO_RT_METHOD(L, get_repeatCalendar)
        .TORVO_RT_METHOD(L, set_repeatCalendar)
        .TORVO_RT_METHOD(L, get_alertAction)
        .TORVO_RT_METHOD(L, set_alertAction)
        .TORVO_RT_METHOD(L, get_hasAction)
        .TORVO_RT_METHOD(L, set_hasAction)
        .TORVO_RT_METHOD(L, get_alertLaunchImage)
        .TORVO_RT_METHOD(L, set_alertLaunchImage)
        .TORVO_RT_METHOD(L, get_soundName)
        .TORVO_RT_METHOD(L, set_soundName)
        .TORVO_RT_METHOD(L, get_defaultSoundName, S)
        .TORVO_RT_METHOD(L, get_userInfo)
        .TORVO_RT_METHOD(L, set_userInfo);
    using R = RemoteNotification;
    // No constructor is registered, only a finalizer and getters.
    ClassBuilder<R>(image, "TorvoEngine.iOS", "RemoteNotification", Sealed)
        .TORVO_RT_FIELD(R, m_NativeHandle, FieldAttr::Private)
        .finalizer<&R::Finalize>()
        .TORVO_RT_METHOD(R, Destroy, P)
        .TORVO_RT_METHOD(R, get_alertBody)
        .TORVO_RT_METHOD(R, get_hasAction)
        .TORVO_RT_METHOD(R, get_applicationIconBadgeNumber)
        .TORVO_RT_METHOD(R, get_soundName)
        .TORVO_RT_METHOD(R, get_userInfo);
    using N = NotificationServices;
    // Holds no fields: its methods are all static and the state lives on the native side.
    // RegisterForNotifications uses the overload macro, whose explicit function type picks the
    // version with two parameters.
    ClassBuilder<N>(image, "TorvoEngine.iOS", "NotificationServices", Sealed)
        .TORVO_RT_METHOD(N, get_localNotificationCount, S)
        .TORVO_RT_METHOD(N, GetLocalNotification, S)
        .TORVO_RT_METHOD(N, get_receivedLocalNotifications, S)
        .TORVO_RT_METHOD(N, get_remoteNotificationCount, S)
        .TORVO_RT_METHOD(N, GetRemoteNotification, S)
        .TORVO_RT_METHOD(N, get_receivedRemoteNotifications, S)
        .TORVO_RT_METHOD(N, ScheduleLocalNotification, S)
        .TORVO_RT_METHOD(N, CancelAllLocalNotifications, S)
        .TORVO_RT_METHOD(N, PresentLocalNotificationNow, S)
        .TORVO_RT_METHOD(N, CancelLocalNotification, S)
        .TORVO_RT_METHOD(N, get_scheduledLocalNotifications, S)
        .TORVO_RT_METHOD(N, ClearLocalNotifications, S)
        .TORVO_RT_METHOD(N, ClearRemoteNotifications, S)
        .TORVO_RT_OVERLOAD(N, RegisterForNotifications, (void (*)(NotificationType, bool)), S)
        .TORVO_RT_METHOD(N, UnregisterForRemoteNotifications, S)
        .TORVO_RT_METHOD(N, get_deviceToken, S)
        .TORVO_RT_METHOD(N, get_registrationError, S);
    // The strings are the names scripts see, while the numbers come from the C++ enumerators, so
    // both sides share one set of values.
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
    // Registers the delegate type of the ad classes' static callback fields.
    RegisterDelegate<AdCallback>(image, "TorvoEngine.iOS", "AdCallback");
    using B = ADBannerView;
    // Scripts subscribe through the public add and remove methods; the fields and the Fire methods
    // are private, so a script cannot replace a chain or raise an event through ordinary access.
    ClassBuilder<B>(image, "TorvoEngine.iOS", "ADBannerView", Sealed)
        .TORVO_RT_FIELD(B, m_NativeHandle, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(B, onBannerWasClicked, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(B, onBannerWasLoaded, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(B, onBannerFailedToLoad, FieldAttr::Private)
        .finalizer<&B::Finalize>()
        .TORVO_RT_METHOD(B, add_onBannerWasClicked, S)
        .TORVO_RT_METHOD(B, remove_onBannerWasClicked, S)
        .TORVO_RT_METHOD(B, add_onBannerWasLoaded, S)
        .TORVO_RT_METHOD(B, remove_onBannerWasLoaded, S)
        .TORVO_RT_METHOD(B, add_onBannerFailedToLoad, S)
        .TORVO_RT_METHOD(B, remove_onBannerFailedToLoad, S)
        .TORVO_RT_METHOD(B, FireBannerWasClicked, PS)
        .TORVO_RT_METHOD(B, FireBannerWasLoaded, PS)
        .TORVO_RT_METHOD(B, FireBannerFailedToLoad, PS);
    using I = ADInterstitialAd;
    ClassBuilder<I>(image, "TorvoEngine.iOS", "ADInterstitialAd", Sealed)
        .TORVO_RT_FIELD(I, m_NativeHandle, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(I, onInterstitialWasLoaded, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(I, onInterstitialWasViewed, FieldAttr::Private)
        .finalizer<&I::Finalize>()
        .TORVO_RT_METHOD(I, add_onInterstitialWasLoaded, S)
        .TORVO_RT_METHOD(I, remove_onInterstitialWasLoaded, S)
        .TORVO_RT_METHOD(I, add_onInterstitialWasViewed, S)
        .TORVO_RT_METHOD(I, remove_onInterstitialWasViewed, S)
        .TORVO_RT_METHOD(I, FireInterstitialWasLoaded, PS)
        .TORVO_RT_METHOD(I, FireInterstitialWasViewed, PS);
    ClassBuilder<Device>(image, "TorvoEngine.iOS", "Device", Sealed)
        .TORVO_RT_METHOD(Device, get_generation, S);
    // Registered under "TorvoEngine", not "TorvoEngine.iOS", to match its C++ namespace; hence the
    // full qualification here and the separate namespace block for its method below.
    ClassBuilder<TorvoEngine::AndroidJNIHelper>(image, "TorvoEngine", "AndroidJNIHelper", Sealed)
        .TORVO_RT_METHOD(TorvoEngine::AndroidJNIHelper, set_debug, S);
}
} // namespace TorvoEngine::iOS

namespace TorvoEngine
{
// Only this setter is registered, so scripts can switch the flag but not read it back.
void AndroidJNIHelper::set_debug(bool value)
{
    icall::Call<icall::Id::AndroidJNIHelper_set_debug>(value);
}
} // namespace TorvoEngine
