#pragma once
// The engine's native side of the script-side notification classes: local-notification handles over the
// platform's notifications, the notifications the application received (kept until the scripts clear
// them), the remote-notification device token and registration error, and the registration calls. The
// application controller feeds it from the platform delegate's callbacks. Main thread only.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/appkit/Notifications.h"

// A heap holder of one platform local notification (empty when the platform lacks the class).
struct LocalNotificationHandle
{
    std::optional<ak::LocalNotification> notification;

    double GetFireDate() const;
    void SetFireDate(double secondsSinceReference);
    // Unset text answers null (nullopt); setting null clears.
    std::optional<std::string> GetAlertBody() const;
    void SetAlertBody(const std::optional<std::string>& text);
    int32_t GetApplicationIconBadgeNumber() const;
    void SetApplicationIconBadgeNumber(int32_t number);
    // The repeat calendar as the script-side calendar number (0 Gregorian .. 10 ISO 8601): the current
    // calendar's (Gregorian) when none is set, 0 for an identifier without a number.
    int32_t GetRepeatCalendar() const;
    // Numbers of 11 and up, and numbers without an identifier on this system, change nothing.
    void SetRepeatCalendar(int32_t number);
};

LocalNotificationHandle* CreateLocalNotificationHandle();
LocalNotificationHandle* CopyLocalNotificationHandle(const LocalNotificationHandle& handle);
void DestroyLocalNotificationHandle(LocalNotificationHandle* handle);
// The application's schedule; an empty handle does nothing.
void ScheduleLocalNotificationHandle(const LocalNotificationHandle& handle);
void PresentLocalNotificationHandleNow(const LocalNotificationHandle& handle);
void CancelLocalNotificationHandle(const LocalNotificationHandle& handle);
void CancelAllScheduledLocalNotifications();

// One received remote notification.
struct RemoteNotificationData
{
    std::string alertBody;
    bool hasAction = true;
    int32_t badge = 0;
    std::string soundName;
    std::optional<ak::Value> userInfo; // the payload's keys other than "aps"
};

// Fed by the application controller.
void AddReceivedLocalNotification(const ak::Value& notification);
void AddReceivedRemoteNotification(const ak::Value& payload);
void SetDeviceToken(const std::string& tokenBytes);
// Stores the description, or "unknown error" when it is empty.
void SetRegistrationError(const std::string& description);

int32_t GetLocalNotificationCount();
// A new handle with a copy of the received entry; the caller checks the index.
LocalNotificationHandle* CopyReceivedLocalNotification(int32_t index);
void ClearLocalNotifications();
int32_t GetRemoteNotificationCount();
RemoteNotificationData* CopyReceivedRemoteNotification(int32_t index);
void ClearRemoteNotifications();

// Registers the notification types and, when asked, for remote notifications (clearing the token and the
// error first).
void RegisterForNotifications(uint32_t types, bool remote);
void UnregisterForRemoteNotifications();
// Null when there is none.
const std::string* GetDeviceToken();
// Null when there is none.
const char* GetRegistrationError();

// Points the application controller's notification callbacks at the lists above (the player's start-up).
struct ShellServiceHooks;
void FillNotificationServiceHooks(ShellServiceHooks& hooks);
void ResetNotificationServicesForTests();
