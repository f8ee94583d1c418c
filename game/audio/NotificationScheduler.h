// The game's local notifications: a singleton with the player's stored permission, the callbacks told
// the permission answer, and the scheduling of one notification by number at a local wall time through
// the platform's notification services.
#pragma once

#include "game/core/Singleton.h"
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

    // The progress flag of the player's permission.
    static constexpr const char* kPermissionKey = "NotificationsPermitted";
    // Every notification scheduled in this run, oldest first (null before the first).
    static inline rt::List<ScheduledNotification*>* s_scheduled = nullptr;
    // The platform's scheduling (the engine's local-notification services unless replaced).
    static inline void (*s_post)(ScheduledNotification* notification) = nullptr;

    void Ctor() { Singleton<NotificationScheduler>::Ctor(); }
    void Awake();
    bool get_IsPermitted();
    void add_PermissionAnswered(PermissionAnswerCallback* handler) { rt::EventAdd(m_permissionAnswered, handler); }
    void remove_PermissionAnswered(PermissionAnswerCallback* handler)
    {
        rt::EventRemove(m_permissionAnswered, handler);
    }
    // The player's answer: stored, then told to the waiting callbacks.
    void AnswerPermission(bool granted);
    // With notifications permitted and both texts non-empty: '%' becomes ' ' in both, and notification
    // number a + b is scheduled at the date-time.
    static void Schedule(rt::String* title, rt::String* body, rt::DateTime date, int32_t a, int32_t b);
    static void Cancel(int32_t a, int32_t b);

    static void RegisterClass(rt::Image* image);
};
