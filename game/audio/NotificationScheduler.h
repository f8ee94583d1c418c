// The game's local notifications: a singleton with the player's stored permission, the callbacks told
// the permission answer, and the scheduling of one notification by number at a local wall time through
// the game's notification service (LocalNotifications), which it switches on with the permission. While
// notifications are allowed it schedules four reminders to come back (numbers 2 to 5, at 12:00 local time 3,
// 7, 14 and 28 days from today, whatever daylight saving does in between); the permission switch toggles or
// sets the stored answer; the permission prompt counts its calls and shows on the first (never answered) and
// the tenth (still off).
#pragma once

#include "game/core/Singleton.h"
#include "game/services/LocalNotifications.h"
#include "game/ui/DialogWindow.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/List.h"
#include "platform/runtime/lib/Time.h"

struct PermissionAnswerCallback : rt::TypedDelegate<void(bool)>
{
};

// One scheduled notification as the scheduler handed it on.
struct ScheduledNotification : rt::Object
{
    rt::String* m_title;
    rt::String* m_body;
    rt::DateTime m_fireDate;
    int32_t m_number;
};

struct NotificationScheduler : Singleton<NotificationScheduler>
{
    PermissionAnswerCallback* m_permissionAnswered;

    // The progress flag of the player's permission and the count of permission-prompt calls.
    static constexpr const char* kPermissionKey = "NotificationsPermitted";
    static constexpr const char* kPromptCountKey = "NotificationPromptCount";
    // The localisation keys of a reminder's title and text: these prefixes and its number.
    static constexpr const char* kReminderTitlePrefix = "reminder_title_";
    static constexpr const char* kReminderTextPrefix = "reminder_text_";
    // Raised with the new setting by SetNotificationsEnabled.
    PermissionAnswerCallback* m_enabledChanged;
    // The notification service, fetched when the reminders are first enabled.
    LocalNotifications* m_service;
    bool m_subscribed; // the two service handlers are attached
    // The sound every notification asks for, the analytics event of an opened one and its parameters.
    static constexpr const char* kSoundName = "notification";
    static constexpr const char* kOpenedEvent = "NotificationOpened";
    // Every notification scheduled in this run, oldest first (null before the first).
    static inline rt::List<ScheduledNotification*>* s_scheduled = nullptr;
    // The scheduling of a screen test (null: the notification service's).
    static inline void (*s_post)(ScheduledNotification* notification) = nullptr;
    // The withdrawal of the notifications of a number (the notification service's while `s_post` is its,
    // nothing when posting was replaced and this was not): a notification scheduled again replaces the old
    // one there too.
    static inline void (*s_withdraw)(int32_t number) = nullptr;

    void Ctor() { Singleton<NotificationScheduler>::Ctor(); }
    void Awake();
    // The reminders again when notifications are allowed.
    void Start();
    bool get_IsPermitted();
    static bool get_HasAnswered();
    static int32_t get_PromptCount();
    // The permission prompt's count is stored (it was shown or asked for at least once).
    static bool HasStoredPrompt();
    void add_EnabledChanged(PermissionAnswerCallback* handler) { rt::EventAdd(m_enabledChanged, handler); }
    void remove_EnabledChanged(PermissionAnswerCallback* handler)
    {
        rt::EventRemove(m_enabledChanged, handler);
    }
    // Fetches and switches on the notification service, listens to it, cancels number 0 and schedules
    // the four reminders anew from today.
    void EnableReminders();
    // Stops listening to the service and cancels number 0 (the reminders stay scheduled).
    void DisableReminders();
    void OnDestroy();
    // A notification the player opened: reported to analytics with its text and number.
    void OnNotificationEvent(ReceivedNotification* notification);
    // The notifications delivered while the game ran.
    void OnNotificationListEvent(rt::List<ReceivedNotification*>* notifications);
    // The text as the platform's default encoding gives it back in UTF-8.
    static rt::String* EncodeText(rt::String* text);
    // Reminder `index` at 12:00 local time `days` from today, with its localised title and text.
    static void ScheduleReminder(int32_t index, int32_t days);
    // The local date-time of 12:00 `days` after the day of `now`.
    static rt::DateTime ReminderDate(rt::DateTime now, int32_t days);
    // The new setting: `value` when given, else the opposite of the stored answer (on when never
    // answered); stored, the reminders scheduled, or withdrawn and the service switched off, then
    // EnabledChanged.
    void SetNotificationsEnabled(bool hasValue, bool value);
    // Counts the call; unless forced, true only for the first call when never answered and for the tenth
    // while notifications are off: then the game data's prompt dialog opens in front of the main camera.
    bool ShowPermissionPrompt(rt::String* reason, bool force);
    void add_PermissionAnswered(PermissionAnswerCallback* handler) { rt::EventAdd(m_permissionAnswered, handler); }
    void remove_PermissionAnswered(PermissionAnswerCallback* handler)
    {
        rt::EventRemove(m_permissionAnswered, handler);
    }
    // The player's answer: stored, then told to the waiting callbacks.
    void AnswerPermission(bool granted);
    // With notifications permitted, the service fetched and both texts non-empty: '%' becomes ' ' in
    // both, and notification number a + b is scheduled at exactly the date-time.
    static void Schedule(rt::String* title, rt::String* body, rt::DateTime date, int32_t a, int32_t b);
    static void Cancel(int32_t a, int32_t b);

    static constexpr const char* kPromptEvent = "NotificationPromptShown";

    static void RegisterClass(rt::Image* image);
};

// The permission prompt: its answers set the permission (accept, decline) or leave it (later), close the
// dialog, and are reported with the prefab's reason and the prompt count; a closed prompt goes.
struct NotificationPromptDialog : DialogWindow
{
    rt::String* m_reason;

    void Ctor() { DialogWindow::Ctor(); }
    void Awake();
    void OnDestroy();
    void OnAccept();
    void OnDecline();
    void OnLater();
    void OnClosed();

private:
    void Report(const char* event);
};

// The settings screen's on/off switch of notifications: its indicators follow the setting; a press turns
// allowed notifications off, or asks for the permission (forced) while they are off.
struct NotificationToggle : TorvoEngine::MonoBehaviour
{
    static constexpr const char* kOffIndicatorName = "Off";
    static constexpr const char* kOnIndicatorName = "On";
    static constexpr const char* kPromptReason = "settings";

    TorvoEngine::GameObject* m_offIndicator;
    TorvoEngine::GameObject* m_onIndicator;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Start();
    void OnDestroy();
    void UpdateIndicator(bool on);
    void OnPressed();
};
