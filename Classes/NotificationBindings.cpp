#include "Classes/NotificationBindings.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Classes/DeviceState.h"
#include "Classes/NotificationUserInfo.h"
#include "Classes/Notifications.h"
#include "Classes/Torvo/AdViews.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingManager.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/platform/Notifications.h"
#include "platform/appkit/Foundation.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/lib/Collections.h"

namespace
{
namespace icall = TorvoEngine::icall;
using icall::Id;
using TorvoEngine::iOS::LocalNotification;
using TorvoEngine::iOS::RemoteNotification;

// The bodies take the handle as the script side keeps it: set from construction until Destroy. A call
// after Destroy (handle 0) answers the neutral value instead of touching freed memory.
LocalNotificationHandle* LocalOf(LocalNotification* self)
{
    return self != nullptr ? static_cast<LocalNotificationHandle*>(self->m_NativeHandle) : nullptr;
}

RemoteNotificationData* RemoteOf(RemoteNotification* self)
{
    return self != nullptr ? static_cast<RemoteNotificationData*>(self->m_NativeHandle) : nullptr;
}

rt::String* TextOrNull(const std::optional<std::string>& text)
{
    return text ? rt::StringNewWithLength(text->data(), text->size()) : nullptr;
}

std::optional<std::string> OptionalText(rt::String* value)
{
    return value != nullptr ? std::optional<std::string>(rt::StringToUtf8(value)) : std::nullopt;
}

// The platform notification a handle holds, or null (handle 0, or a platform without the class).
ak::LocalNotification* NotificationOf(LocalNotification* self)
{
    LocalNotificationHandle* handle = LocalOf(self);
    return handle != nullptr && handle->notification ? &*handle->notification : nullptr;
}

// The text fields: read null when unset, a null argument clears.
template <Id Get, Id Set> void RegisterTextField(std::optional<std::string> ak::LocalNotification::*field)
{
    static std::optional<std::string> ak::LocalNotification::*s_Field = nullptr;
    s_Field = field;
    icall::Register<Get>(
        [](LocalNotification* self) -> rt::String*
        {
            const ak::LocalNotification* n = NotificationOf(self);
            return n != nullptr ? TextOrNull(n->*s_Field) : nullptr;
        });
    icall::Register<Set>(
        [](LocalNotification* self, rt::String* value)
        {
            if (ak::LocalNotification* n = NotificationOf(self))
                n->*s_Field = OptionalText(value);
        });
}

// A new script object of the class in the common table (the registered C++ class when the table has
// none), its handle set without running the script constructor.
template <class T> T* NewWithHandle(ScriptingClassPtr common, void* handle)
{
    T* object = common != nullptr ? reinterpret_cast<T*>(Scripting::ObjectNew(common)) : nullptr;
    if (object == nullptr)
        object = rt::New<T>();
    object->m_NativeHandle = handle;
    return object;
}

void CheckIndex(int32_t index, int32_t count)
{
    if (index < 0 || index >= count)
        Scripting::RaiseTorvoException("Index out of bounds.");
}

void RegisterLocal()
{
    icall::Register<Id::LocalNotification_InitWrapper>(
        [](LocalNotification* self)
        {
            if (self == nullptr)
                Scripting::RaiseNullException("GetRef");
            DestroyLocalNotificationHandle(LocalOf(self));
            self->m_NativeHandle = CreateLocalNotificationHandle();
        });
    icall::Register<Id::LocalNotification_Destroy>(
        [](LocalNotification* self)
        {
            if (LocalNotificationHandle* handle = LocalOf(self))
            {
                self->m_NativeHandle = nullptr;
                DestroyLocalNotificationHandle(handle);
            }
        });
    icall::Register<Id::LocalNotification_GetFireDate>(
        [](LocalNotification* self)
        {
            const LocalNotificationHandle* handle = LocalOf(self);
            return handle != nullptr ? handle->GetFireDate() : 0.0;
        });
    icall::Register<Id::LocalNotification_SetFireDate>(
        [](LocalNotification* self, double seconds)
        {
            if (LocalNotificationHandle* handle = LocalOf(self))
                handle->SetFireDate(seconds);
        });
    icall::Register<Id::LocalNotification_get_alertBody>(
        [](LocalNotification* self)
        {
            const LocalNotificationHandle* handle = LocalOf(self);
            return handle != nullptr ? TextOrNull(handle->GetAlertBody()) : nullptr;
        });
    icall::Register<Id::LocalNotification_set_alertBody>(
        [](LocalNotification* self, rt::String* value)
        {
            if (LocalNotificationHandle* handle = LocalOf(self))
                handle->SetAlertBody(value != nullptr ? std::optional<std::string>(rt::StringToUtf8(value))
                                                      : std::nullopt);
        });
    icall::Register<Id::LocalNotification_get_applicationIconBadgeNumber>(
        [](LocalNotification* self)
        {
            const LocalNotificationHandle* handle = LocalOf(self);
            return handle != nullptr ? handle->GetApplicationIconBadgeNumber() : 0;
        });
    icall::Register<Id::LocalNotification_set_applicationIconBadgeNumber>(
        [](LocalNotification* self, int32_t value)
        {
            if (LocalNotificationHandle* handle = LocalOf(self))
                handle->SetApplicationIconBadgeNumber(value);
        });
    RegisterTextField<Id::LocalNotification_get_timeZone, Id::LocalNotification_set_timeZone>(
        &ak::LocalNotification::timeZone);
    RegisterTextField<Id::LocalNotification_get_alertAction, Id::LocalNotification_set_alertAction>(
        &ak::LocalNotification::alertAction);
    RegisterTextField<Id::LocalNotification_get_alertLaunchImage, Id::LocalNotification_set_alertLaunchImage>(
        &ak::LocalNotification::alertLaunchImage);
    RegisterTextField<Id::LocalNotification_get_soundName, Id::LocalNotification_set_soundName>(
        &ak::LocalNotification::soundName);
    icall::Register<Id::LocalNotification_get_repeatInterval>(
        [](LocalNotification* self)
        {
            const ak::LocalNotification* n = NotificationOf(self);
            return n != nullptr ? static_cast<int32_t>(n->repeatInterval) : 0;
        });
    icall::Register<Id::LocalNotification_set_repeatInterval>(
        [](LocalNotification* self, int32_t value)
        {
            if (ak::LocalNotification* n = NotificationOf(self))
                n->repeatInterval = value;
        });
    icall::Register<Id::LocalNotification_get_repeatCalendar>(
        [](LocalNotification* self)
        {
            const LocalNotificationHandle* handle = LocalOf(self);
            return handle != nullptr ? handle->GetRepeatCalendar() : 0;
        });
    icall::Register<Id::LocalNotification_set_repeatCalendar>(
        [](LocalNotification* self, int32_t value)
        {
            if (LocalNotificationHandle* handle = LocalOf(self))
                handle->SetRepeatCalendar(value);
        });
    icall::Register<Id::LocalNotification_get_hasAction>(
        [](LocalNotification* self)
        {
            const ak::LocalNotification* n = NotificationOf(self);
            return n != nullptr && n->hasAction;
        });
    icall::Register<Id::LocalNotification_set_hasAction>(
        [](LocalNotification* self, bool value)
        {
            if (ak::LocalNotification* n = NotificationOf(self))
                n->hasAction = value;
        });
    icall::Register<Id::LocalNotification_get_defaultSoundName>(
        [] { return rt::StringNew(ak::kLocalNotificationDefaultSoundName); });
    icall::Register<Id::LocalNotification_get_userInfo>(
        [](LocalNotification* self) -> rt::Object*
        {
            const ak::LocalNotification* n = NotificationOf(self);
            return n != nullptr ? reinterpret_cast<rt::Object*>(UserInfoToScript(n->userInfo)) : nullptr;
        });
    icall::Register<Id::LocalNotification_set_userInfo>(
        [](LocalNotification* self, rt::Object* value)
        {
            // Converted first: a value the platform cannot hold raises and changes nothing.
            ak::Value info = ScriptValueToPlatform(value);
            if (ak::LocalNotification* n = NotificationOf(self))
                n->userInfo = std::move(info);
        });
}

void RegisterRemote()
{
    icall::Register<Id::RemoteNotification_Destroy>(
        [](RemoteNotification* self)
        {
            if (RemoteNotificationData* record = RemoteOf(self))
            {
                self->m_NativeHandle = nullptr;
                delete record;
            }
        });
    icall::Register<Id::RemoteNotification_get_alertBody>(
        [](RemoteNotification* self) -> rt::String*
        {
            const RemoteNotificationData* record = RemoteOf(self);
            if (record == nullptr || record->alertBody.empty())
                return nullptr;
            return rt::StringNewWithLength(record->alertBody.data(), record->alertBody.size());
        });
    icall::Register<Id::RemoteNotification_get_hasAction>(
        [](RemoteNotification* self)
        {
            const RemoteNotificationData* record = RemoteOf(self);
            return record != nullptr && record->hasAction;
        });
    icall::Register<Id::RemoteNotification_get_applicationIconBadgeNumber>(
        [](RemoteNotification* self)
        {
            const RemoteNotificationData* record = RemoteOf(self);
            return record != nullptr ? record->badge : 0;
        });
    icall::Register<Id::RemoteNotification_get_soundName>(
        [](RemoteNotification* self) -> rt::String*
        {
            const RemoteNotificationData* record = RemoteOf(self);
            if (record == nullptr || record->soundName.empty())
                return nullptr;
            return rt::StringNewWithLength(record->soundName.data(), record->soundName.size());
        });
    icall::Register<Id::RemoteNotification_get_userInfo>(
        [](RemoteNotification* self) -> rt::Object*
        {
            const RemoteNotificationData* record = RemoteOf(self);
            if (record == nullptr)
                return nullptr;
            return reinterpret_cast<rt::Object*>(
                UserInfoToScript(record->userInfo ? *record->userInfo : ak::Value()));
        });
}

void RegisterServices()
{
    icall::Register<Id::NotificationServices_get_localNotificationCount>(
        [] { return GetLocalNotificationCount(); });
    icall::Register<Id::NotificationServices_GetLocalNotification>(
        [](int32_t index)
        {
            CheckIndex(index, GetLocalNotificationCount());
            return NewWithHandle<LocalNotification>(GetCommonScriptingClasses().localNotification,
                                                    CopyReceivedLocalNotification(index));
        });
    icall::Register<Id::NotificationServices_get_remoteNotificationCount>(
        [] { return GetRemoteNotificationCount(); });
    icall::Register<Id::NotificationServices_GetRemoteNotification>(
        [](int32_t index)
        {
            CheckIndex(index, GetRemoteNotificationCount());
            return NewWithHandle<RemoteNotification>(GetCommonScriptingClasses().remoteNotification,
                                                     CopyReceivedRemoteNotification(index));
        });
    icall::Register<Id::NotificationServices_ScheduleLocalNotification>(
        [](LocalNotification* notification)
        {
            if (notification == nullptr)
                Scripting::RaiseNullException("(null)");
            if (const LocalNotificationHandle* handle = LocalOf(notification))
                ScheduleLocalNotificationHandle(*handle);
        });
    icall::Register<Id::NotificationServices_CancelAllLocalNotifications>(
        [] { CancelAllScheduledLocalNotifications(); });
    icall::Register<Id::NotificationServices_PresentLocalNotificationNow>(
        [](LocalNotification* notification)
        {
            if (notification == nullptr)
                Scripting::RaiseNullException("(null)");
            if (const LocalNotificationHandle* handle = LocalOf(notification))
                PresentLocalNotificationHandleNow(*handle);
        });
    icall::Register<Id::NotificationServices_CancelLocalNotification>(
        [](LocalNotification* notification)
        {
            if (notification == nullptr)
                Scripting::RaiseNullException("(null)");
            if (const LocalNotificationHandle* handle = LocalOf(notification))
                CancelLocalNotificationHandle(*handle);
        });
    icall::Register<Id::NotificationServices_get_scheduledLocalNotifications>(
        []
        {
            const std::vector<ak::LocalNotification> scheduled = ak::ScheduledLocalNotifications();
            auto* out = rt::NewArray<LocalNotification*>(static_cast<int32_t>(scheduled.size()));
            for (size_t i = 0; i < scheduled.size(); ++i)
            {
                LocalNotificationHandle* handle = CreateLocalNotificationHandle();
                handle->notification = scheduled[i];
                (*out)[static_cast<int32_t>(i)] =
                    NewWithHandle<LocalNotification>(GetCommonScriptingClasses().localNotification, handle);
            }
            return out;
        });
    icall::Register<Id::NotificationServices_ClearLocalNotifications>([] { ClearLocalNotifications(); });
    icall::Register<Id::NotificationServices_ClearRemoteNotifications>([] { ClearRemoteNotifications(); });
    icall::Register<Id::NotificationServices_RegisterForNotifications>(
        [](int32_t types, bool remote) { RegisterForNotifications(static_cast<uint32_t>(types), remote); });
    icall::Register<Id::NotificationServices_UnregisterForRemoteNotifications>(
        [] { UnregisterForRemoteNotifications(); });
    icall::Register<Id::NotificationServices_get_deviceToken>(
        []() -> rt::Array<uint8_t>*
        {
            const std::string* token = GetDeviceToken();
            if (token == nullptr)
                return nullptr;
            auto* bytes = rt::NewArray<uint8_t>(static_cast<int32_t>(token->size()));
            for (size_t i = 0; i < token->size(); ++i)
                (*bytes)[static_cast<int32_t>(i)] = static_cast<uint8_t>((*token)[i]);
            return bytes;
        });
    icall::Register<Id::NotificationServices_get_registrationError>(
        []() -> rt::String*
        {
            const char* error = GetRegistrationError();
            return error != nullptr && *error != 0 ? rt::StringNew(error) : nullptr;
        });
}

// The script side may let go of an ad on its finalizer thread: the reference is given back on the main
// thread, where the ad views live.
template <class T> void ReleaseOnMain(void* handle)
{
    auto* reference = static_cast<std::shared_ptr<T>*>(handle);
    if (reference == nullptr)
        return;
    if (ak::IsMainThread())
        delete reference;
    else
        ak::DispatchMainAsync([reference] { delete reference; });
}

void RegisterDevice()
{
    icall::Register<Id::ADBannerView_Native_DestroyBanner>([](void* handle)
                                                           { ReleaseOnMain<TorvoADBanner>(handle); });
    icall::Register<Id::ADInterstitialAd_Native_DestroyInterstitial>(
        [](void* handle) { ReleaseOnMain<TorvoInterstitialAd>(handle); });
    icall::Register<Id::Device_get_generation>(
        [] { return static_cast<int32_t>(GetDeviceGenerationForScripts()); });
    // The Java bridge does not exist on this platform.
    icall::Register<Id::AndroidJNIHelper_set_debug>([](bool) {});
}
} // namespace

void RegisterNotificationBindings()
{
    RegisterLocal();
    RegisterRemote();
    RegisterServices();
    RegisterDevice();
}

void* RetainBannerForScript(std::shared_ptr<TorvoADBanner> banner)
{
    return new std::shared_ptr<TorvoADBanner>(std::move(banner));
}

void* RetainInterstitialForScript(std::shared_ptr<TorvoInterstitialAd> interstitial)
{
    return new std::shared_ptr<TorvoInterstitialAd>(std::move(interstitial));
}

void InstallNotificationBindings()
{
    static std::once_flag once;
    std::call_once(once, [] { AddInternalCallRegistrationList(&RegisterNotificationBindings); });
}
