#include "game/audio/NotificationScheduler.h"

#include "engine/scripting/api/platform/Notifications.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
rt::String* WithoutPercent(rt::String* text)
{
    std::string s = rt::StringToUtf8(text);
    for (char& c : s)
        if (c == '%')
            c = ' ';
    return rt::StringNew(s.c_str());
}

void PostToPlatform(ScheduledNotification* entry)
{
    auto* notification = rt::NewObject<TorvoEngine::iOS::LocalNotification>();
    notification->set_fireDate(entry->m_fireDate);
    notification->set_alertAction(entry->m_title);
    notification->set_alertBody(entry->m_body);
    notification->set_applicationIconBadgeNumber(entry->m_number);
    TorvoEngine::iOS::NotificationServices::ScheduleLocalNotification(notification);
    // The platform keeps its own copy; the native record goes now, since no finalizer may run before the
    // process ends.
    notification->Destroy();
}
} // namespace

void NotificationScheduler::Awake()
{
    SetAsPersistentInstance();
}

bool NotificationScheduler::get_IsPermitted()
{
    return GameProgress::GetBool(RT_STR(kPermissionKey), false, GameProgress::kLocal, nullptr);
}

void NotificationScheduler::AnswerPermission(bool granted)
{
    GameProgress::SetBool(RT_STR(kPermissionKey), granted, GameProgress::kLocal);
    if (PermissionAnswerCallback* answered = m_permissionAnswered)
        answered->Invoke(granted);
}

void NotificationScheduler::Schedule(rt::String* title, rt::String* body, rt::DateTime date, int32_t a, int32_t b)
{
    NotificationScheduler* scheduler = get_Instance();
    if (scheduler == nullptr || !scheduler->get_IsPermitted() || rt::StringLength(title) == 0 ||
        rt::StringLength(body) == 0)
        return;
    auto* entry = rt::NewObject<ScheduledNotification>();
    entry->m_title = WithoutPercent(title);
    entry->m_body = WithoutPercent(body);
    entry->m_fireDate = date;
    entry->m_number = a + b;
    if (s_scheduled == nullptr)
        s_scheduled = rt::NewObject<rt::List<ScheduledNotification*>>();
    Cancel(a, b);
    s_scheduled->Add(entry);
    (s_post != nullptr ? s_post : &PostToPlatform)(entry);
}

void NotificationScheduler::Cancel(int32_t a, int32_t b)
{
    if (s_scheduled == nullptr)
        return;
    for (int32_t i = s_scheduled->get_Count() - 1; i >= 0; --i)
        if (s_scheduled->get_Item(i)->m_number == a + b)
            s_scheduled->RemoveAt(i);
}

void NotificationScheduler::RegisterClass(rt::Image* image)
{
    using N = NotificationScheduler;
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::RegisterDelegate<PermissionAnswerCallback>(image, game::kGameNamespace, "PermissionAnswerCallback");
    rt::ClassBuilder<ScheduledNotification>(image, game::kGameNamespace, "ScheduledNotification",
                                            rt::TypeAttr::Public)
        .field("m_title", &ScheduledNotification::m_title, rt::FieldAttr::Public)
        .field("m_body", &ScheduledNotification::m_body, rt::FieldAttr::Public)
        .field("m_fireDate", &ScheduledNotification::m_fireDate, rt::FieldAttr::Public)
        .field("m_number", &ScheduledNotification::m_number, rt::FieldAttr::Public);
    rt::ClassOf<Singleton<N>>();
    rt::ClassBuilder<N, Singleton<N>>(image, game::kGameNamespace, "NotificationScheduler", rt::TypeAttr::Public)
        .field("m_permissionAnswered", &N::m_permissionAnswered, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .staticField("s_scheduled", &N::s_scheduled, rt::FieldAttr::Private)
        .constructor<&N::Ctor>()
        .method<&N::Awake>("Awake")
        .method<&N::get_IsPermitted>("get_IsPermitted")
        .method<&N::add_PermissionAnswered>("add_PermissionAnswered")
        .method<&N::remove_PermissionAnswered>("remove_PermissionAnswered")
        .method<&N::AnswerPermission>("AnswerPermission")
        .method<&N::Schedule>("Schedule", St)
        .method<&N::Cancel>("Cancel", St);
}
