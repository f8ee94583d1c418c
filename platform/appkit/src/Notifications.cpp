/*
 * Keeps scheduled local notifications, the registered types and the outcome of remote registration
 * in one mutex-guarded state, and hands deliveries to the application. Scheduling only stores a
 * copy; nothing fires until DeliverDueLocalNotifications is called, which compares fire dates with
 * CurrentReferenceDate. That date is anchored once to the wall clock and then follows the media
 * clock. Remote registration answers the delegate later on the main queue, from whatever token or
 * error was set beforehand. Locks are released before application code runs, so a delegate can
 * call back in.
 */
#include "platform/appkit/Notifications.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "platform/appkit/Foundation.h"
#include "platform/appkit/UIKit.h"

namespace ak
{
const char* const kLocalNotificationDefaultSoundName = "UILocalNotificationDefaultSoundName";

namespace
{
// 2001-01-01 00:00:00 UTC in Unix seconds.
constexpr double kReferenceDateUnixSeconds = 978307200.0;

struct NotificationState
{
    std::mutex mutex;
    bool dateOriginSet = false;
    double dateOrigin = 0;  // the date at clockOrigin
    double clockOrigin = 0; // CurrentMediaTime when the origin was taken
    std::vector<LocalNotification> scheduled;
    uint32_t userTypes = 0;
    bool remoteRegistered = false;
    std::optional<std::string> token;
    std::optional<std::string> error;
};

NotificationState& State()
{
    // Allocated and never freed, so the state stays usable while other static objects are being
    // destroyed.
    static NotificationState* s = new NotificationState;
    return *s;
}

void SetOptional(Value& dict, const char* key, const std::optional<std::string>& text)
{
    if (text)
        dict.Set(key, Value(*text));
}

// An absent key and a value that is not a string give the same result, so malformed text fields
// are ignored rather than refused.
std::optional<std::string> OptionalText(const Value& dict, const char* key)
{
    const Value* v = dict.Find(key);
    if (v == nullptr || !v->IsString())
        return std::nullopt;
    return v->AsString();
}

void Deliver(const LocalNotification& notification)
{
    Application::Shared().ReceiveLocalNotification(notification.ToValue());
}
} // namespace

// The system clock is read once and later calls add only media clock progress, so dates follow
// that clock even if the wall clock is changed. With an origin of 1000 taken at clock 50, a call
// at clock 53.5 returns 1003.5.
double CurrentReferenceDate()
{
    NotificationState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    const double clock = CurrentMediaTime();
    if (!s.dateOriginSet)
    {
        const double unix =
            std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        s.dateOrigin = unix - kReferenceDateUnixSeconds;
        s.clockOrigin = clock;
        s.dateOriginSet = true;
    }
    return s.dateOrigin + (clock - s.clockOrigin);
}

void SetReferenceDateForTests(double secondsSinceReference)
{
    NotificationState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Date and clock are stored as a pair: the given date holds at this moment and time runs on
    // from it.
    s.dateOrigin = secondsSinceReference;
    s.clockOrigin = CurrentMediaTime();
    s.dateOriginSet = true;
}

// Unset optional fields leave their key out instead of writing an empty value, so FromValue can
// tell an unset text from an empty one.
Value LocalNotification::ToValue() const
{
    Value v = Value::Dictionary();
    if (fireDate)
        v.Set("fireDate", Value(*fireDate));
    SetOptional(v, "timeZone", timeZone);
    v.Set("repeatInterval", Value(repeatInterval));
    SetOptional(v, "repeatCalendar", repeatCalendar);
    SetOptional(v, "alertBody", alertBody);
    SetOptional(v, "alertAction", alertAction);
    v.Set("hasAction", Value(hasAction));
    SetOptional(v, "alertLaunchImage", alertLaunchImage);
    v.Set("applicationIconBadgeNumber", Value(applicationIconBadgeNumber));
    SetOptional(v, "soundName", soundName);
    if (!userInfo.IsNone())
        v.Set("userInfo", userInfo);
    return v;
}

LocalNotification LocalNotification::FromValue(const Value& value)
{
    // Starts from a default notification, so a field whose key is missing keeps its default.
    LocalNotification n;
    if (const Value* date = value.Find("fireDate"); date != nullptr && date->IsNumber())
        n.fireDate = date->AsReal();
    n.timeZone = OptionalText(value, "timeZone");
    if (const Value* interval = value.Find("repeatInterval"))
        n.repeatInterval = interval->AsInteger();
    n.repeatCalendar = OptionalText(value, "repeatCalendar");
    n.alertBody = OptionalText(value, "alertBody");
    n.alertAction = OptionalText(value, "alertAction");
    if (const Value* action = value.Find("hasAction"))
        n.hasAction = action->AsBool();
    n.alertLaunchImage = OptionalText(value, "alertLaunchImage");
    if (const Value* badge = value.Find("applicationIconBadgeNumber"))
        n.applicationIconBadgeNumber = static_cast<int32_t>(badge->AsInteger());
    n.soundName = OptionalText(value, "soundName");
    // Taken over whole, whatever its kind; ToValue leaves the key out when it is None.
    if (const Value* info = value.Find("userInfo"))
        n.userInfo = *info;
    return n;
}

// Compares every field that ToValue writes. CancelLocalNotification depends on this, as
// notifications carry no separate identity: a field added to the type belongs here too, or
// cancelling could remove the wrong entry.
bool LocalNotification::operator==(const LocalNotification& o) const
{
    return fireDate == o.fireDate && timeZone == o.timeZone && repeatInterval == o.repeatInterval &&
           repeatCalendar == o.repeatCalendar && alertBody == o.alertBody && alertAction == o.alertAction &&
           hasAction == o.hasAction && alertLaunchImage == o.alertLaunchImage &&
           applicationIconBadgeNumber == o.applicationIconBadgeNumber && soundName == o.soundName &&
           userInfo == o.userInfo;
}

void ScheduleLocalNotification(const LocalNotification& notification)
{
    NotificationState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.scheduled.push_back(notification);
}

void PresentLocalNotificationNow(const LocalNotification& notification)
{
    // Goes straight to the application and leaves the schedule alone, whatever the fire date.
    Deliver(notification);
}

void CancelLocalNotification(const LocalNotification& notification)
{
    NotificationState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Removes only the first equal entry. If the same notification was scheduled twice, one
    // remains; if none matches, nothing happens.
    auto it = std::find(s.scheduled.begin(), s.scheduled.end(), notification);
    if (it != s.scheduled.end())
        s.scheduled.erase(it);
}

void CancelAllLocalNotifications()
{
    NotificationState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.scheduled.clear();
}

std::vector<LocalNotification> ScheduledLocalNotifications()
{
    NotificationState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.scheduled;
}

int DeliverDueLocalNotifications()
{
    NotificationState& s = State();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // With nothing scheduled the date is not even read, so this call does not fix the date
        // origin.
        if (s.scheduled.empty())
            return 0;
    }
    // Read between the two locked blocks, because CurrentReferenceDate takes the same mutex and
    // would deadlock inside either of them.
    const double now = CurrentReferenceDate();
    std::vector<LocalNotification> due;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Entries still in the future move to the front and stay scheduled; those without a date
        // count as due. At 100, dates of 150, none, 100 and 90 keep 150 and take the other three.
        auto it = std::stable_partition(s.scheduled.begin(), s.scheduled.end(),
                                        [&](const LocalNotification& n)
                                        { return n.fireDate && *n.fireDate > now; });
        // Due entries leave the schedule before any is delivered, so a delegate that calls this
        // function again does not receive them twice.
        due.assign(std::make_move_iterator(it), std::make_move_iterator(s.scheduled.end()));
        s.scheduled.erase(it, s.scheduled.end());
    }
    // Earliest first, with a missing date counted as 0; equal dates keep their scheduling order.
    // The three above are delivered as none, 90, 100.
    std::stable_sort(due.begin(), due.end(),
                     [](const LocalNotification& a, const LocalNotification& b)
                     { return a.fireDate.value_or(0) < b.fireDate.value_or(0); });
    // Delivered outside the lock: the delegate may schedule again.
    for (const LocalNotification& n : due)
        Deliver(n);
    return static_cast<int>(due.size());
}

void RegisterUserNotificationTypes(uint32_t types)
{
    NotificationState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.userTypes = types;
}

uint32_t RegisteredUserNotificationTypes()
{
    NotificationState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.userTypes;
}

void RegisterForRemoteNotifications()
{
    std::optional<std::string> token, error;
    {
        NotificationState& s = State();
        std::lock_guard<std::mutex> lock(s.mutex);
        // Copied now, so a token or error set before the answer arrives does not alter it.
        token = s.token;
        error = s.error;
        // Already true when this call returns, before the delegate has heard anything. An attempt
        // without a token also clears an earlier registration.
        s.remoteRegistered = token.has_value();
    }
    // The service answers later, never inside the asking call.
    DispatchMainAsync(
        [token, error]
        {
            Application& app = Application::Shared();
            // Looked up when the answer is given, so a delegate installed after the request still
            // receives it.
            ApplicationDelegate* delegate = app.Delegate();
            if (delegate == nullptr)
                return;
            if (token)
                delegate->DidRegisterForRemoteNotifications(app, *token);
            else
                delegate->DidFailToRegisterForRemoteNotifications(app, error.value_or(std::string()));
        });
}

void UnregisterForRemoteNotifications()
{
    NotificationState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.remoteRegistered = false;
}

bool IsRegisteredForRemoteNotifications()
{
    NotificationState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.remoteRegistered;
}

void SetPushServiceTokenForTests(const std::string& tokenBytes)
{
    NotificationState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Token and error exclude each other, so setting one clears the other. The registered flag
    // changes only at the next registration.
    s.token = tokenBytes;
    s.error.reset();
}

void SetPushServiceErrorForTests(const std::string& description)
{
    NotificationState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.error = description;
    s.token.reset();
}

void DeliverPushPayload(const Value& payload, const std::function<void(int32_t)>& fetchCompletion)
{
    Application::Shared().ReceiveRemoteNotification(payload, fetchCompletion);
}

void ResetNotificationsForTests()
{
    NotificationState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.scheduled.clear();
    s.userTypes = 0;
    s.remoteRegistered = false;
    s.token.reset();
    s.error.reset();
    // The stored origin may stay, since the next CurrentReferenceDate call replaces both of its
    // halves.
    s.dateOriginSet = false;
}
} // namespace ak
