/*
 * Keeps what the platform reports about notifications in one process-wide record and answers
 * queries from it. FillNotificationServiceHooks points the controller's callbacks at the Add and
 * Set functions, which append to the lists or store the token or error. Readers poll a count, copy
 * entries out by index and then clear the list; reading alone removes nothing. The handle
 * functions work separately on a single notification and turn into defaults or no-ops when the
 * handle holds none. Nothing here locks, so callbacks and readers must share one thread.
 */
#include "Classes/Notifications.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include "Classes/DeviceSettings.h"
#include "Classes/TorvoAppController.h"

namespace
{
// The lists own their entries through unique_ptr, and callers are given copies, so clearing a list
// cannot invalidate a handle or record already handed out.
struct Received
{
    std::vector<std::unique_ptr<LocalNotificationHandle>> local;
    std::vector<std::unique_ptr<RemoteNotificationData>> remote;
    std::optional<std::string> deviceToken;
    std::string registrationError;
};

// Created on first use and never deleted, so the record needs no static initialisation order and
// stays usable while other statics are destroyed at exit.
Received& Lists()
{
    static Received* lists = new Received;
    return *lists;
}

// The script-side calendar numbers and the platform's identifiers.
constexpr int32_t kCalendarCount = 11;
// The position in this table is the calendar number, so entries must keep their order and
// kCalendarCount must match the length.
const char* const kCalendarIdentifiers[kCalendarCount] = {
    "gregorian", "buddhist", "chinese", "hebrew", "islamic", "islamic-civil",
    "japanese",  "roc",      "persian", "indian", "iso8601",
};

// Numbers 7 to 10 name calendars only from system version 4.0 on.
bool SystemHasLaterCalendars()
{
    // strtod stops at the second dot, so "4.3.1" is read as 4.3. A missing version counts as an
    // older system.
    const char* version = DeviceSystemVersion();
    return version != nullptr && std::strtod(version, nullptr) >= 4.0;
}

// Number 7 gives "roc" on system 4.0 but null on 3.2, while 0 to 6 answer on both. Null also
// covers numbers outside the table, so callers must test the result.
const char* CalendarIdentifier(int32_t number)
{
    if (number < 0 || number >= kCalendarCount)
        return nullptr;
    if (number >= 7 && !SystemHasLaterCalendars())
        return nullptr;
    return kCalendarIdentifiers[number];
}

// Searches through CalendarIdentifier rather than the table, so an identifier the running system
// does not offer is not matched either. Such a text gives 0, the same answer as "gregorian".
int32_t CalendarNumber(const std::string& identifier)
{
    for (int32_t i = 0; i < kCalendarCount; ++i)
        if (const char* id = CalendarIdentifier(i); id != nullptr && identifier == id)
            return i;
    return 0;
}
} // namespace

// 0.0 stands for an empty handle and an unset date alike, and is also the value of a date exactly
// at the reference time; callers cannot tell these apart.
double LocalNotificationHandle::GetFireDate() const
{
    return notification && notification->fireDate ? *notification->fireDate : 0.0;
}

void LocalNotificationHandle::SetFireDate(double secondsSinceReference)
{
    if (notification)
        notification->fireDate = secondsSinceReference;
}

std::optional<std::string> LocalNotificationHandle::GetAlertBody() const
{
    return notification ? notification->alertBody : std::nullopt;
}

void LocalNotificationHandle::SetAlertBody(const std::optional<std::string>& text)
{
    if (notification)
        notification->alertBody = text;
}

int32_t LocalNotificationHandle::GetApplicationIconBadgeNumber() const
{
    return notification ? notification->applicationIconBadgeNumber : 0;
}

void LocalNotificationHandle::SetApplicationIconBadgeNumber(int32_t number)
{
    if (notification)
        notification->applicationIconBadgeNumber = number;
}

int32_t LocalNotificationHandle::GetRepeatCalendar() const
{
    // An empty handle takes the same path as an unset calendar: both use the first table entry and
    // so answer 0.
    const std::string identifier = notification && notification->repeatCalendar
                                       ? *notification->repeatCalendar
                                       : kCalendarIdentifiers[0];
    return CalendarNumber(identifier);
}

void LocalNotificationHandle::SetRepeatCalendar(int32_t number)
{
    if (!notification || number < 0 || number >= kCalendarCount)
        return;
    // On a system before 4.0 a number such as 8 passes the range test above but has no identifier
    // here, so the previous calendar stays set.
    if (const char* identifier = CalendarIdentifier(number))
        notification->repeatCalendar = identifier;
}

// The caller owns the result and releases it with DestroyLocalNotificationHandle. The emplace
// matters: without it the setters would silently drop their values and scheduling would do
// nothing.
LocalNotificationHandle* CreateLocalNotificationHandle()
{
    auto* handle = new LocalNotificationHandle;
    handle->notification.emplace();
    return handle;
}

LocalNotificationHandle* CopyLocalNotificationHandle(const LocalNotificationHandle& handle)
{
    return new LocalNotificationHandle(handle);
}

void DestroyLocalNotificationHandle(LocalNotificationHandle* handle)
{
    delete handle;
}

void ScheduleLocalNotificationHandle(const LocalNotificationHandle& handle)
{
    if (handle.notification)
        ak::ScheduleLocalNotification(*handle.notification);
}

void PresentLocalNotificationHandleNow(const LocalNotificationHandle& handle)
{
    if (handle.notification)
        ak::PresentLocalNotificationNow(*handle.notification);
}

void CancelLocalNotificationHandle(const LocalNotificationHandle& handle)
{
    if (handle.notification)
        ak::CancelLocalNotification(*handle.notification);
}

void CancelAllScheduledLocalNotifications()
{
    ak::CancelAllLocalNotifications();
}

void AddReceivedLocalNotification(const ak::Value& notification)
{
    auto handle = std::make_unique<LocalNotificationHandle>();
    handle->notification = ak::LocalNotification::FromValue(notification);
    Lists().local.push_back(std::move(handle));
}

// Flattens a payload into one record. For {"aps": {"alert": "Hi", "badge": 3}, "id": 7} the record
// gets alertBody "Hi", badge 3 and a userInfo dictionary holding only "id". Fields the payload
// does not mention keep the defaults of RemoteNotificationData.
void AddReceivedRemoteNotification(const ak::Value& payload)
{
    auto record = std::make_unique<RemoteNotificationData>();
    const std::vector<std::string>& keys = payload.Keys();
    const std::vector<ak::Value>& values = payload.Items();
    for (size_t i = 0; i < keys.size() && i < values.size(); ++i)
    {
        const ak::Value& value = values[i];
        if (keys[i] != "aps")
        {
            // The dictionary is made at the first key besides "aps", so a payload with nothing
            // else leaves userInfo unset instead of empty.
            if (!record->userInfo)
                record->userInfo = ak::Value::Dictionary();
            record->userInfo->Set(keys[i], value);
            continue;
        }
        if (const ak::Value* alert = value.Find("alert"))
        {
            // The alert is either the text itself or a dictionary with the text under "body". Only
            // the dictionary form can change hasAction, through "show-view"; a plain text leaves
            // it true.
            if (alert->IsString())
                record->alertBody = alert->AsString();
            else
            {
                if (const ak::Value* body = alert->Find("body"); body != nullptr && body->IsString())
                    record->alertBody = body->AsString();
                if (const ak::Value* show = alert->Find("show-view"))
                    record->hasAction = show->AsBool();
            }
        }
        if (const ak::Value* badge = value.Find("badge"))
            record->badge = static_cast<int32_t>(badge->AsInteger());
        if (const ak::Value* sound = value.Find("sound"); sound != nullptr && sound->IsString())
            record->soundName = sound->AsString();
    }
    Lists().remote.push_back(std::move(record));
}

void SetDeviceToken(const std::string& tokenBytes)
{
    Lists().deviceToken = tokenBytes;
}

void SetRegistrationError(const std::string& description)
{
    // GetRegistrationError reads an empty string as no error, so a failure without a description
    // needs a substitute text to be noticed.
    Lists().registrationError = description.empty() ? std::string("unknown error") : description;
}

int32_t GetLocalNotificationCount()
{
    return static_cast<int32_t>(Lists().local.size());
}

LocalNotificationHandle* CopyReceivedLocalNotification(int32_t index)
{
    // The bounds check of at() throws std::out_of_range for a bad index; a negative one becomes a
    // huge size_t and is caught the same way.
    return CopyLocalNotificationHandle(*Lists().local.at(static_cast<size_t>(index)));
}

void ClearLocalNotifications()
{
    Lists().local.clear();
}

int32_t GetRemoteNotificationCount()
{
    return static_cast<int32_t>(Lists().remote.size());
}

RemoteNotificationData* CopyReceivedRemoteNotification(int32_t index)
{
    return new RemoteNotificationData(*Lists().remote.at(static_cast<size_t>(index)));
}

void ClearRemoteNotifications()
{
    Lists().remote.clear();
}

// With remote false, the token and error of an earlier remote registration stay untouched.
void RegisterForNotifications(uint32_t types, bool remote)
{
    ak::RegisterUserNotificationTypes(types);
    if (!remote)
        return;
    // Cleared before the request goes out, so an old result cannot pass for the new one and a
    // callback arriving during the call is not wiped afterwards.
    Lists().registrationError.clear();
    Lists().deviceToken.reset();
    ak::RegisterForRemoteNotifications();
}

void UnregisterForRemoteNotifications()
{
    Lists().registrationError.clear();
    Lists().deviceToken.reset();
    ak::UnregisterForRemoteNotifications();
}

// Points into the shared record, so the pointer must not be kept across a new remote registration,
// an unregistration or a newly stored token.
const std::string* GetDeviceToken()
{
    return Lists().deviceToken ? &*Lists().deviceToken : nullptr;
}

// The text belongs to the shared record and is valid only until the stored error next changes.
const char* GetRegistrationError()
{
    return Lists().registrationError.empty() ? nullptr : Lists().registrationError.c_str();
}

void FillNotificationServiceHooks(ShellServiceHooks& hooks)
{
    hooks.serviceReceivedLocalNotification = &AddReceivedLocalNotification;
    hooks.serviceReceivedRemoteNotification = &AddReceivedRemoteNotification;
    hooks.serviceRegisteredDeviceToken = &SetDeviceToken;
    hooks.serviceFailedToRegister = &SetRegistrationError;
}

void ResetNotificationServicesForTests()
{
    Received& lists = Lists();
    lists.local.clear();
    lists.remote.clear();
    lists.deviceToken.reset();
    lists.registrationError.clear();
}
