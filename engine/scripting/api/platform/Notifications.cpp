#include "engine/scripting/api/platform/Notifications.h"

#include "engine/scripting/api/core/InternalCalls.h"
#include "platform/runtime/ClassBuilder.h"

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

void RemoteNotification::Destroy()
{
    Call<Id::RemoteNotification_Destroy>(this);
}

rt::String* RemoteNotification::get_alertBody()
{
    return Call<Id::RemoteNotification_get_alertBody>(this);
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

void RegisterNotificationClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    constexpr uint32_t P = MethodAttr::Private;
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
        .method<&L::set_applicationIconBadgeNumber>("set_applicationIconBadgeNumber");
    using R = RemoteNotification;
    ClassBuilder<R>(image, "TorvoEngine.iOS", "RemoteNotification", Sealed)
        .field("m_NativeHandle", &R::m_NativeHandle, FieldAttr::Private)
        .finalizer<&R::Finalize>()
        .method<&R::Destroy>("Destroy", P)
        .method<&R::get_alertBody>("get_alertBody");
    using N = NotificationServices;
    ClassBuilder<N>(image, "TorvoEngine.iOS", "NotificationServices", Sealed)
        .method<&N::get_localNotificationCount>("get_localNotificationCount", S)
        .method<&N::GetLocalNotification>("GetLocalNotification", S)
        .method<&N::get_receivedLocalNotifications>("get_receivedLocalNotifications", S)
        .method<&N::get_remoteNotificationCount>("get_remoteNotificationCount", S)
        .method<&N::GetRemoteNotification>("GetRemoteNotification", S)
        .method<&N::get_receivedRemoteNotifications>("get_receivedRemoteNotifications", S)
        .method<&N::ScheduleLocalNotification>("ScheduleLocalNotification", S)
        .method<&N::CancelAllLocalNotifications>("CancelAllLocalNotifications", S);
}
} // namespace TorvoEngine::iOS
