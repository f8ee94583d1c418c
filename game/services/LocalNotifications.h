// The game's notification service: one-shot and repeating local notifications by a delay in seconds, the
// notifications asked for while the player switched notifications off kept in the pending file (and
// scheduled again when switched on: a date that passed fires 2 s later), the icon badge, the permission
// and remote registrations with the device token handed on as text, and a per-frame poll of what the
// device delivered, raised as events (with a separate event for the notification the application
// delegate kept at launch). `LocalNotifications` is the platform-neutral face (events, the singleton,
// the date-based wrappers); `LocalNotificationsIOS` carries the platform's bodies over the engine's
// notification classes. The reminder policy is the caller's (NotificationScheduler).
// Also here: `PlatformServices`, the bridge of the native remote-notification plug-in, and `ScriptUtil`.
#pragma once

#include <string>
#include <vector>

#include "engine/scripting/api/core/Behaviour.h"
#include "game/services/PendingNotifications.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/lib/Collections.h"
#include "platform/runtime/lib/Time.h"

namespace TorvoEngine::iOS
{
struct LocalNotification;
}

struct ReceivedNotification : rt::Object
{
    rt::String* m_title;
    rt::String* m_body;
    int32_t m_id;
    rt::Dictionary<rt::String*, rt::String*>* m_userInfo;
    rt::String* m_sound;
    void Ctor(rt::String* title, rt::String* body, int32_t id, rt::Dictionary<rt::String*, rt::String*>* userInfo,
              rt::String* sound)
    {
        m_title = title;
        m_body = body;
        m_id = id;
        m_userInfo = userInfo;
        m_sound = sound;
    }
};

// The notification service's settings asset (built-in resources, "NotificationSettings"); without one a
// default instance stands in. Read here: the device token's text form (0 Base64, 1 hexadecimal) and
// whether switching notifications on registers for remote notifications too.
struct NotificationSettings : TorvoEngine::ScriptableObject
{
    rt::List<rt::Object*>* m_entries;
    int32_t m_tokenFormat;
    int32_t m_reminderHour;
    bool m_alerts;
    bool m_sounds;
    int32_t m_badgeLimit;
    bool m_quietHours;
    bool m_registerForRemote;
    bool m_launchEvents;
    bool m_countRemoteIds;
    bool m_verbose;
    rt::String* m_soundName;
    bool m_collectReceived;

    static constexpr const char* kResourcePath = "NotificationSettings";
    static inline NotificationSettings* s_settings = nullptr;

    void Ctor();
    static NotificationSettings* Get();
    int32_t get_TokenFormat() { return m_tokenFormat; }
    void set_TokenFormat(int32_t value)
    {
        if (value != m_tokenFormat)
            m_tokenFormat = value;
    }
    bool get_RegisterForRemote() { return m_registerForRemote; }
    void set_RegisterForRemote(bool value)
    {
        if (value != m_registerForRemote)
            m_registerForRemote = value;
    }
    static void RegisterClass(rt::Image* image);
};

struct DeviceTokenHandler : rt::TypedDelegate<void(rt::String*, rt::String*)>
{
};
struct LaunchNotificationHandler : rt::TypedDelegate<void(ReceivedNotification*)>
{
};
struct NotificationsReceivedHandler : rt::TypedDelegate<void(rt::List<ReceivedNotification*>*)>
{
};

struct LocalNotifications : TorvoEngine::MonoBehaviour
{
    DeviceTokenHandler* m_deviceTokenReceived;
    LaunchNotificationHandler* m_launchNotification;
    NotificationsReceivedHandler* m_notificationsReceived;
    bool m_collectReceived;
    bool m_awaitingToken;
    int32_t m_nextRemoteId;
    bool m_countRemoteIds;
    bool m_enabled;
    // Native: the pending records (std::vector<notify::PendingRecord>), null for none.
    void* m_pending;

    static inline LocalNotifications* s_instance = nullptr;
    static constexpr const char* kIdKey = "_UT_ID";
    static constexpr const char* kObjectName = "LocalNotifications";
    static constexpr const char* kEnabledPreference = "notificationsEnabled";
    static constexpr const char* kBadgePreference = "notificationsBadge";
    static constexpr const char* kPendingFileName = "/pending_notifications.bin";
    static constexpr const char* kProviderLabel = "apns";
    static constexpr const char* kSeparator = "\n";
    static constexpr const char* kSoundSuffix = ".caf";
    // Alert, badge and sound.
    static constexpr int32_t kNotificationTypes = 7;

    void Ctor() { MonoBehaviour::Ctor(); }
    static LocalNotifications* Instance();
    static void EnsureInstance();
    void OnDestroy();

    void ScheduleAt(rt::DateTime fireDate, rt::String* action, rt::String* body, int32_t id,
                    rt::Dictionary<rt::String*, rt::String*>* userInfo, rt::String* sound);
    // At exactly `fireDate` (a local wall time stays that wall time, whatever the zone does until then).
    void ScheduleAtDate(rt::DateTime fireDate, rt::String* action, rt::String* body, int32_t id,
                        rt::Dictionary<rt::String*, rt::String*>* userInfo, rt::String* sound);
    void ScheduleRepeatingAt(rt::DateTime fireDate, int32_t intervalSeconds, rt::String* action, rt::String* body,
                             int32_t id, rt::Dictionary<rt::String*, rt::String*>* userInfo, rt::String* sound);
    void add_DeviceTokenReceived(DeviceTokenHandler* h) { rt::EventAdd(m_deviceTokenReceived, h); }
    void remove_DeviceTokenReceived(DeviceTokenHandler* h) { rt::EventRemove(m_deviceTokenReceived, h); }
    void add_LaunchNotification(LaunchNotificationHandler* h) { rt::EventAdd(m_launchNotification, h); }
    void remove_LaunchNotification(LaunchNotificationHandler* h) { rt::EventRemove(m_launchNotification, h); }
    void add_NotificationsReceived(NotificationsReceivedHandler* h) { rt::EventAdd(m_notificationsReceived, h); }
    void remove_NotificationsReceived(NotificationsReceivedHandler* h)
    {
        rt::EventRemove(m_notificationsReceived, h);
    }

    // The service's operations (the platform's bodies).
    bool Initialize(bool collectReceived, int32_t firstRemoteId, bool countRemoteIds);
    void PresentNow(rt::String* action, rt::String* body, int32_t id, rt::Dictionary<rt::String*, rt::String*>* userInfo,
                    rt::String* sound);
    void Schedule(int32_t delaySeconds, rt::String* action, rt::String* body, int32_t id,
                  rt::Dictionary<rt::String*, rt::String*>* userInfo, rt::String* sound);
    void ScheduleRepeating(int32_t delaySeconds, int32_t intervalSeconds, rt::String* action, rt::String* body,
                           int32_t id, rt::Dictionary<rt::String*, rt::String*>* userInfo, rt::String* sound);
    bool IsEnabled() { return m_enabled; }
    void SetEnabled(bool value);
    void Cancel(int32_t id);
    void DismissReceived(int32_t id);
    void CancelAll();
    void ClearReceived();
    int32_t GetBadge();
    void SetBadge(int32_t value);
    void Update();

    // Helpers.
    static std::string FormatDeviceToken(const std::string& bytes, int32_t format);
    static void SplitTitle(const std::string& text, std::string* title, std::string* body);
    static std::string StripSoundSuffix(const std::string& name);
    static std::string PendingPath();
    std::vector<notify::PendingRecord>* Pending();
    void LoadPending();
    void SavePending();
    TorvoEngine::iOS::LocalNotification* BuildNotification(rt::String* action, rt::String* body, int32_t id,
                                                           rt::Dictionary<rt::String*, rt::String*>* userInfo,
                                                           rt::String* sound);
    void Submit(TorvoEngine::iOS::LocalNotification* notification, int32_t repeatUnit);
    static rt::DateTime NextFireDate(int32_t unit);
    // A delivered repeating notification is scheduled again one unit from now; the delivered one goes.
    static void RescheduleIfRepeating(TorvoEngine::iOS::LocalNotification* notification);

    static void RegisterClass(rt::Image* image);
};

struct LocalNotificationsIOS : LocalNotifications
{
    void Ctor() { LocalNotifications::Ctor(); }
    static void RegisterClass(rt::Image* image);
};

struct TextHandler : rt::TypedDelegate<void(rt::String*)>
{
};

// The bridge of the native remote-notification plug-in: on first use it hands the plug-in its two
// callbacks; the device token (upper-case hexadecimal from the plug-in) and each notification's JSON text
// are raised to the subscribers.
struct PlatformServices : rt::Object
{
    static inline TextHandler* s_deviceTokenReceived = nullptr;
    static inline TextHandler* s_remoteNotificationReceived = nullptr;
    static inline bool s_initialized = false;

    static void InitializeStatics();
    static void add_DeviceTokenReceived(TextHandler* h);
    static void remove_DeviceTokenReceived(TextHandler* h) { rt::EventRemove(s_deviceTokenReceived, h); }
    static void add_RemoteNotificationReceived(TextHandler* h);
    static void remove_RemoteNotificationReceived(TextHandler* h)
    {
        rt::EventRemove(s_remoteNotificationReceived, h);
    }
    // Null when the platform has delivered no token in this process.
    static rt::String* GetDeviceToken();
    static void OnDeviceToken(rt::String* text);
    static void OnRemoteNotification(rt::String* text);
    static void RegisterClass(rt::Image* image);
};

struct ScriptUtil : rt::Object
{
    // (date - now) in whole seconds, truncated towards zero (now: the local time).
    static int32_t SecondsUntil(rt::DateTime date);
    static int32_t SecondsBetween(rt::DateTime date, rt::DateTime now);
    static int32_t MinutesToSeconds(int32_t n) { return int32_t(uint32_t(n) * 60u); }
    static int32_t HoursToSeconds(int32_t n) { return int32_t(uint32_t(n) * 3600u); }
    static int32_t DaysToSeconds(int32_t n) { return int32_t(uint32_t(n) * 86400u); }
    static int32_t WeeksToSeconds(int32_t n) { return int32_t(uint32_t(n) * 604800u); }
    static void RegisterClass(rt::Image* image);
};
