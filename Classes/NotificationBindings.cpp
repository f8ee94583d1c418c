#include "Classes/NotificationBindings.h"

#include <mutex>
#include <optional>
#include <string>

#include "Classes/Notifications.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingManager.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/platform/Notifications.h"
#include "platform/runtime/Runtime.h"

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
}
} // namespace

void RegisterNotificationBindings()
{
    RegisterLocal();
    RegisterRemote();
    RegisterServices();
}

void InstallNotificationBindings()
{
    static std::once_flag once;
    std::call_once(once, [] { AddInternalCallRegistrationList(&RegisterNotificationBindings); });
}
