#pragma once
// Local notifications and the push service of the application platform. Local notifications are kept in
// the application's schedule and delivered to the application delegate once the platform's date has
// reached their fire date (checked on every run-loop turn; on the headless back end the date moves with
// the virtual clock). The push service hands out a device token or a registration error and delivers
// payloads when a test says.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/Value.h"

namespace ak
{
// Seconds since 2001-01-01 00:00:00 UTC: the system date when the platform first read it plus the time
// the platform's clock (the virtual clock when headless) has run since.
double CurrentReferenceDate();
// Test hook: the date that the platform's clock reading of now stands for (seconds since 2001-01-01 UTC).
void SetReferenceDateForTests(double secondsSinceReference);

// One local notification; text fields that are unset are absent (nullopt).
struct LocalNotification
{
    std::optional<double> fireDate;
    std::optional<std::string> timeZone;
    int64_t repeatInterval = 0;
    std::optional<std::string> repeatCalendar; // a calendar identifier
    std::optional<std::string> alertBody;
    std::optional<std::string> alertAction;
    bool hasAction = true;
    std::optional<std::string> alertLaunchImage;
    int32_t applicationIconBadgeNumber = 0;
    std::optional<std::string> soundName;
    Value userInfo; // a dictionary or None

    // As the delegate receives it: a dictionary with the fields that are set.
    Value ToValue() const;
    static LocalNotification FromValue(const Value& value);
    bool operator==(const LocalNotification& other) const;
};

// The name of the platform's default notification sound.
extern const char* const kLocalNotificationDefaultSoundName;

// The application's schedule of local notifications (main thread).
void ScheduleLocalNotification(const LocalNotification& notification);
// Delivers at once to the application delegate.
void PresentLocalNotificationNow(const LocalNotification& notification);
// Removes the first scheduled notification equal to this one.
void CancelLocalNotification(const LocalNotification& notification);
void CancelAllLocalNotifications();
std::vector<LocalNotification> ScheduledLocalNotifications();
// Removes the due notifications from the schedule and delivers them in fire-date order; a notification
// without a fire date is due at once. Answers how many were delivered. Run on every run-loop turn.
int DeliverDueLocalNotifications();

// Remote notifications.
void RegisterUserNotificationTypes(uint32_t types);
uint32_t RegisteredUserNotificationTypes();
// Asks the push service for a token: the delegate hears of the token or of the error on a later run-loop
// turn, as the test set them up (no token and no error set: the registration fails with an empty error).
void RegisterForRemoteNotifications();
void UnregisterForRemoteNotifications();
bool IsRegisteredForRemoteNotifications();

// Test hooks of the push service.
void SetPushServiceTokenForTests(const std::string& tokenBytes);
void SetPushServiceErrorForTests(const std::string& description);
// Delivers a payload to the delegate as a received remote notification; with a completion, as one that
// may start a background fetch, whose result the delegate hands to the completion.
void DeliverPushPayload(const Value& payload, const std::function<void(int32_t)>& fetchCompletion = nullptr);
// Forgets the schedule, registrations and test set-up.
void ResetNotificationsForTests();
} // namespace ak
