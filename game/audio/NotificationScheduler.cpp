/*
 * Stores the player's answer about notifications, schedules four dated reminders from it, and runs
 * the prompt and toggle that change it. Pressing the toggle either switches off through
 * SetNotificationsEnabled or opens a prompt, whose accept and decline handlers call the same
 * method. That method stores the answer, enables or disables the reminders and then tells the
 * EnabledChanged listeners, among them the toggle. Schedule and Cancel are static and share the
 * list s_scheduled; posting goes to the local service unless s_post replaces it.
 */
#include "game/audio/NotificationScheduler.h"

#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/BuildConfig.h"
#include "game/services/AnalyticsEvents.h"
#include "game/ui/GameData.h"
#include "game/ui/LocalizationManager.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
// Replaces byte by byte, which cannot damage UTF-8 text because the bytes of multi-byte characters
// are all 0x80 or above. "50% off" becomes "50  off", with two spaces and the same length.
rt::String* WithoutPercent(rt::String* text)
{
    std::string s = rt::StringToUtf8(text);
    for (char& c : s)
        if (c == '%')
            c = ' ';
    return rt::StringNew(s.c_str());
}

} // namespace

void NotificationScheduler::Awake()
{
    SetAsPersistentInstance();
}

// Reminder dates count from the current day, so starting again with permission pushes them back:
// the new schedule replaces entries with the same numbers.
void NotificationScheduler::Start()
{
    if (get_IsPermitted())
        EnableReminders();
}

// Tests that the key exists, not its value, so a stored refusal counts as an answer too.
bool NotificationScheduler::get_HasAnswered()
{
    return GameProgress::HasKey(RT_STR(kPermissionKey), GameProgress::kLocal, nullptr);
}

bool NotificationScheduler::HasStoredPrompt()
{
    return GameProgress::HasKey(RT_STR(kPromptCountKey), GameProgress::kLocal, nullptr);
}

int32_t NotificationScheduler::get_PromptCount()
{
    return GameProgress::GetInt(RT_STR(kPromptCountKey), 0, GameProgress::kLocal, nullptr);
}

namespace
{
constexpr int32_t kReminders[][2] = {{2, 3}, {3, 7}, {4, 14}, {5, 28}}; // number, days

// The key is the prefix followed by the number, so the key for reminder 2 ends in 2. Without a
// localization manager or entry the key itself is returned, which is not empty and so still passes
// the length check in Schedule.
rt::String* LocalizedText(const char* prefix, int32_t index)
{
    rt::String* key = rt::StringNew((std::string(prefix) + std::to_string(index)).c_str());
    if (LocalizationManager* localization = LocalizationManager::get_Instance())
        if (LocalizationEntry* entry = localization->GetEntry(key, nullptr); entry != nullptr)
            return entry->m_text;
    return key;
}
} // namespace

// Can be called repeatedly: m_subscribed keeps the two handlers from being added twice, and
// Schedule replaces reminders with equal numbers. The permission must already be stored, since
// Schedule drops everything without it. If Initialize fails, nothing is subscribed or scheduled
// here.
void NotificationScheduler::EnableReminders()
{
    m_service = LocalNotifications::Instance();
    if (!m_service->Initialize(true, 0, false))
        return;
    m_service->SetEnabled(true);
    if (!m_subscribed)
    {
        m_service->add_LaunchNotification(
            rt::NewDelegate<LaunchNotificationHandler, &NotificationScheduler::OnNotificationEvent>(this));
        m_service->add_NotificationsReceived(
            rt::NewDelegate<NotificationsReceivedHandler, &NotificationScheduler::OnNotificationListEvent>(
                this));
        m_subscribed = true;
    }
    Cancel(0, 0);
    for (const auto& reminder : kReminders)
        ScheduleReminder(reminder[0], reminder[1]);
}

void NotificationScheduler::DisableReminders()
{
    // The handlers are removed only when they were added and the service still passes the engine's
    // truth test; the flag is cleared either way so that a later enable subscribes again.
    if (m_subscribed && TorvoEngine::Object::op_Implicit(m_service))
    {
        m_service->remove_LaunchNotification(
            rt::NewDelegate<LaunchNotificationHandler, &NotificationScheduler::OnNotificationEvent>(this));
        m_service->remove_NotificationsReceived(
            rt::NewDelegate<NotificationsReceivedHandler, &NotificationScheduler::OnNotificationListEvent>(
                this));
    }
    m_subscribed = false;
    Cancel(0, 0);
}

// m_service is set only by EnableReminders, so an object destroyed without ever enabling has
// nothing to undo.
void NotificationScheduler::OnDestroy()
{
    if (TorvoEngine::Object::op_Implicit(m_service))
        DisableReminders();
}

void NotificationScheduler::OnNotificationEvent(ReceivedNotification* notification)
{
    if (notification == nullptr)
        return;
    auto* parameters = rt::NewObject<AnalyticsParameters>();
    parameters->set_Item(RT_STR("text"),
                         notification->m_body != nullptr ? notification->m_body : rt::StringEmpty());
    parameters->set_Item(RT_STR("id"), rt::StringNew(std::to_string(notification->m_id).c_str()));
    AnalyticsEvents::LogEvent(RT_STR(kOpenedEvent), parameters);
}

void NotificationScheduler::OnNotificationListEvent(rt::List<ReceivedNotification*>* notifications)
{
    // Nothing to do with them yet: the list is walked as a copy, since the service may reuse it.
    if (notifications == nullptr)
        return;
    std::vector<ReceivedNotification*> copy;
    for (int32_t i = 0; i < notifications->get_Count(); ++i)
        copy.push_back(notifications->get_Item(i));
    (void)copy;
}

rt::String* NotificationScheduler::EncodeText(rt::String* text)
{
    // The platform's default encoding is UTF-8: the round trip keeps the text.
    return rt::StringNew(rt::StringToUtf8(text).c_str());
}

// get_Date drops the time of day, so with days 3 both 09:00 and 23:00 on 10 March give 13 March at
// 12:00.
rt::DateTime NotificationScheduler::ReminderDate(rt::DateTime now, int32_t days)
{
    // Calendar arithmetic on the local wall clock: 12:00 stays 12:00 across a daylight-saving change
    // (the platform turns the local time into an instant through the system's zone data).
    return rt::DateTime::SpecifyKind(now.get_Date(), rt::DateTimeKind::Local).AddDays(days).AddHours(12);
}

void NotificationScheduler::ScheduleReminder(int32_t index, int32_t days)
{
    Schedule(LocalizedText(kReminderTitlePrefix, index), LocalizedText(kReminderTextPrefix, index),
             ReminderDate(rt::DateTime::get_Now(), days), index, 0);
}

// With hasValue the given value wins; without it the call toggles the stored answer and value is
// ignored. An unanswered state toggles to true.
void NotificationScheduler::SetNotificationsEnabled(bool hasValue, bool value)
{
    bool enabled = get_HasAnswered() ? !get_IsPermitted() : true;
    if (hasValue)
        enabled = value;
    // Stored before EnableReminders runs, because Schedule reads this key and would otherwise
    // refuse the reminders.
    GameProgress::SetBool(RT_STR(kPermissionKey), enabled, GameProgress::kLocal);
    if (enabled)
        EnableReminders();
    else if (TorvoEngine::Object::op_Implicit(m_service) || s_post != nullptr)
    {
        // Cancel drops list entries of one number only, so the reminder numbers 2 to 5 are
        // withdrawn one by one below, before the service is switched off.
        DisableReminders();
        // Switched off by the player: the reminders go, and the service stops.
        for (const auto& reminder : kReminders)
            Cancel(reminder[0], 0);
        if (TorvoEngine::Object::op_Implicit(m_service))
            m_service->SetEnabled(false);
    }
    if (PermissionAnswerCallback* changed = m_enabledChanged)
        changed->Invoke(enabled);
}

// Every call raises the stored count, even one that shows nothing. Unforced, the prompt is due on
// the first call if no answer is stored, and on the tenth (count is 9, so count + 1 is 10) if
// permission is still not given; other unforced calls return false.
bool NotificationScheduler::ShowPermissionPrompt(rt::String* reason, bool force)
{
    const int32_t count = get_PromptCount();
    GameProgress::SetInt(RT_STR(kPromptCountKey), count + 1, GameProgress::kLocal);
    const bool due = (count == 0 && !get_HasAnswered()) || (count + 1 == 10 && !get_IsPermitted());
    if (!force && !due)
        return false;
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    TorvoEngine::Camera* camera = GameBehaviour::get_MainCamera();
    // These are needed even for a forced prompt; without them the call returns false though the
    // count has already gone up.
    if (data == nullptr || !TorvoEngine::Object::op_Implicit(camera) ||
        !TorvoEngine::Object::op_Implicit(data->m_notificationPromptPrefab))
        return false;
    // Placed one unit further along the world z axis than the camera, unrotated.
    auto* prompt = rt::As<TorvoEngine::GameObject>(TorvoEngine::Object::Instantiate(
        data->m_notificationPromptPrefab,
        camera->get_transform()->get_position() + TorvoEngine::Vector3{0.0f, 0.0f, 1.0f},
        TorvoEngine::Quaternion{0, 0, 0, 1}));
    if (auto* dialog = prompt != nullptr ? prompt->GetComponent<NotificationPromptDialog>() : nullptr;
        TorvoEngine::Object::op_Implicit(dialog))
    {
        dialog->m_reason = reason;
        dialog->Open();
    }
    if (BuildConfig::IsInstantiated() && BuildConfig::get_Instance()->get_IsAnalyticsEnabled())
    {
        auto* parameters = rt::NewObject<AnalyticsParameters>();
        parameters->set_Item(RT_STR("reason"), reason != nullptr ? reason : rt::StringEmpty());
        // Uses the raised count, the same number Report reads back through get_PromptCount unless
        // another prompt call came between.
        parameters->set_Item(RT_STR("count"), rt::StringNew(std::to_string(count + 1).c_str()));
        AnalyticsEvents::LogEvent(RT_STR(kPromptEvent), parameters);
    }
    return true;
}

void NotificationPromptDialog::Report(const char* event)
{
    if (!BuildConfig::IsInstantiated() || !BuildConfig::get_Instance()->get_IsAnalyticsEnabled())
        return;
    auto* parameters = rt::NewObject<AnalyticsParameters>();
    parameters->set_Item(RT_STR("reason"), m_reason != nullptr ? m_reason : rt::StringEmpty());
    parameters->set_Item(RT_STR("count"),
                         rt::StringNew(std::to_string(NotificationScheduler::get_PromptCount()).c_str()));
    AnalyticsEvents::LogEvent(rt::StringNew(event), parameters);
}

void NotificationPromptDialog::Awake()
{
    DialogWindow::Awake();
    add_Closed(rt::NewDelegate<DialogNotification, &NotificationPromptDialog::OnClosed>(this));
}

void NotificationPromptDialog::OnDestroy()
{
    remove_Closed(rt::NewDelegate<DialogNotification, &NotificationPromptDialog::OnClosed>(this));
}

// The answer is applied before the window closes. Without a scheduler the window still closes and
// the choice can be reported, but it is not stored.
void NotificationPromptDialog::OnAccept()
{
    if (NotificationScheduler::IsInstantiated())
        NotificationScheduler::get_Instance()->SetNotificationsEnabled(true, true);
    Close();
    Report("NotificationPromptAccepted");
}

void NotificationPromptDialog::OnDecline()
{
    if (NotificationScheduler::IsInstantiated())
        NotificationScheduler::get_Instance()->SetNotificationsEnabled(true, false);
    Close();
    Report("NotificationPromptDeclined");
}

// Stores no answer, so get_HasAnswered stays as it was and the tenth prompt call can still be due.
void NotificationPromptDialog::OnLater()
{
    Close();
    Report("NotificationPromptLater");
}

// Runs through the Closed event hooked up in Awake, so the button handlers need only call Close.
void NotificationPromptDialog::OnClosed()
{
    TorvoEngine::Object::Destroy(get_gameObject());
}

namespace
{
TorvoEngine::GameObject* Indicator(TorvoEngine::Transform* parent, const char* name)
{
    TorvoEngine::Transform* child = parent->FindChild(rt::StringNew(name));
    return TorvoEngine::Object::op_Implicit(child) ? child->get_gameObject() : nullptr;
}
} // namespace

// Both indicators are hidden first and stay hidden when no scheduler exists. The event reports
// only later changes, so the stored answer is applied once by hand after subscribing.
void NotificationToggle::Start()
{
    m_offIndicator = Indicator(get_transform(), kOffIndicatorName);
    m_onIndicator = Indicator(get_transform(), kOnIndicatorName);
    for (TorvoEngine::GameObject* indicator : {m_offIndicator, m_onIndicator})
        if (TorvoEngine::Object::op_Implicit(indicator))
            indicator->SetActive(false);
    if (!NotificationScheduler::IsInstantiated())
        return;
    NotificationScheduler* scheduler = NotificationScheduler::get_Instance();
    scheduler->add_EnabledChanged(
        rt::NewDelegate<PermissionAnswerCallback, &NotificationToggle::UpdateIndicator>(this));
    UpdateIndicator(scheduler->get_IsPermitted());
}

void NotificationToggle::OnDestroy()
{
    if (NotificationScheduler::IsInstantiated())
        NotificationScheduler::get_Instance()->remove_EnabledChanged(
            rt::NewDelegate<PermissionAnswerCallback, &NotificationToggle::UpdateIndicator>(this));
}

void NotificationToggle::UpdateIndicator(bool on)
{
    if (TorvoEngine::Object::op_Implicit(m_onIndicator))
        m_onIndicator->SetActive(on);
    if (TorvoEngine::Object::op_Implicit(m_offIndicator))
        m_offIndicator->SetActive(!on);
}

void NotificationToggle::OnPressed()
{
    if (!NotificationScheduler::IsInstantiated())
        return;
    NotificationScheduler* scheduler = NotificationScheduler::get_Instance();
    // Permission being true means the key is stored, so a call with hasValue false toggles to
    // false. Switching on goes through the prompt instead, forced so that the count cannot
    // suppress it.
    if (scheduler->get_IsPermitted())
        scheduler->SetNotificationsEnabled(false, false);
    else
        scheduler->ShowPermissionPrompt(rt::StringNew(kPromptReason), true);
}

// An unanswered state reads as false, so Schedule adds nothing before consent.
bool NotificationScheduler::get_IsPermitted()
{
    return GameProgress::GetBool(RT_STR(kPermissionKey), false, GameProgress::kLocal, nullptr);
}

// Only stores the answer and tells the PermissionAnswered listeners; it neither schedules
// reminders nor invokes m_enabledChanged, as SetNotificationsEnabled does.
void NotificationScheduler::AnswerPermission(bool granted)
{
    GameProgress::SetBool(RT_STR(kPermissionKey), granted, GameProgress::kLocal);
    if (PermissionAnswerCallback* answered = m_permissionAnswered)
        answered->Invoke(granted);
}

// Does nothing without a scheduler, permission, a title, a body or a way to post. The numbers a
// and b count only as their sum: 2 and 0 give number 2, and 1 and 1 would replace that same
// notification.
void NotificationScheduler::Schedule(rt::String* title, rt::String* body, rt::DateTime date, int32_t a, int32_t b)
{
    NotificationScheduler* scheduler = get_Instance();
    if (scheduler == nullptr || !scheduler->get_IsPermitted() || rt::StringLength(title) == 0 ||
        rt::StringLength(body) == 0)
        return;
    LocalNotifications* service = scheduler->m_service;
    if (s_post == nullptr && !TorvoEngine::Object::op_Implicit(service))
        return;
    auto* entry = rt::NewObject<ScheduledNotification>();
    entry->m_title = WithoutPercent(EncodeText(title));
    entry->m_body = WithoutPercent(EncodeText(body));
    entry->m_fireDate = date;
    entry->m_number = a + b;
    if (s_scheduled == nullptr)
        s_scheduled = rt::NewObject<rt::List<ScheduledNotification*>>();
    // Must come before Add and the posting: afterwards it would remove the new entry and could
    // withdraw the notification just posted. It also keeps at most one list entry per number.
    Cancel(a, b);
    s_scheduled->Add(entry);
    if (s_post != nullptr)
        s_post(entry);
    else
        service->ScheduleAtDate(entry->m_fireDate, entry->m_title, entry->m_body, entry->m_number, nullptr,
                                RT_STR(kSoundName));
}

// When s_post is set but s_withdraw is not, only the list is changed and the service is left
// alone. An existing list is cleaned in every case.
void NotificationScheduler::Cancel(int32_t a, int32_t b)
{
    // The withdrawal goes where the posting goes: the service's unless posting was replaced.
    if (s_withdraw != nullptr)
        s_withdraw(a + b);
    else if (NotificationScheduler* scheduler = get_Instance();
             s_post == nullptr && scheduler != nullptr &&
             TorvoEngine::Object::op_Implicit(scheduler->m_service))
        scheduler->m_service->Cancel(a + b);
    if (s_scheduled == nullptr)
        return;
    // Runs backwards because RemoveAt moves later entries down, and a forward loop would skip one
    // after each removal.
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
        .TORVO_RT_FIELD(ScheduledNotification, m_title, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(ScheduledNotification, m_body, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(ScheduledNotification, m_fireDate, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(ScheduledNotification, m_number, rt::FieldAttr::Public);
    rt::ClassOf<Singleton<N>>();
    rt::ClassBuilder<N, Singleton<N>>(image, game::kGameNamespace, "NotificationScheduler",
                                      rt::TypeAttr::Public)
        .TORVO_RT_FIELD(N, m_permissionAnswered,
               rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_STATIC_FIELD(N, s_scheduled, rt::FieldAttr::Private)
        .constructor<&N::Ctor>()
        .TORVO_RT_METHOD(N, Awake)
        .TORVO_RT_METHOD(N, get_IsPermitted)
        .TORVO_RT_METHOD(N, add_PermissionAnswered)
        .TORVO_RT_METHOD(N, remove_PermissionAnswered)
        .TORVO_RT_METHOD(N, AnswerPermission)
        .TORVO_RT_METHOD(N, Schedule, St)
        .TORVO_RT_METHOD(N, Cancel, St)
        .TORVO_RT_FIELD(N, m_enabledChanged,
               rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_METHOD(N, Start)
        .TORVO_RT_METHOD(N, get_HasAnswered, St)
        .TORVO_RT_METHOD(N, get_PromptCount, St)
        .TORVO_RT_METHOD(N, add_EnabledChanged)
        .TORVO_RT_METHOD(N, remove_EnabledChanged)
        .TORVO_RT_METHOD(N, EnableReminders)
        .TORVO_RT_METHOD(N, DisableReminders)
        .TORVO_RT_FIELD(N, m_service, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(N, m_subscribed, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_METHOD(N, OnDestroy)
        .TORVO_RT_METHOD(N, OnNotificationEvent)
        .TORVO_RT_METHOD(N, OnNotificationListEvent)
        .TORVO_RT_METHOD(N, ScheduleReminder, St)
        .TORVO_RT_METHOD(N, SetNotificationsEnabled)
        .TORVO_RT_METHOD(N, ShowPermissionPrompt);
    using D = NotificationPromptDialog;
    rt::ClassBuilder<D, DialogWindow>(image, game::kGameNamespace, "NotificationPromptDialog",
                                      rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(D, m_reason, rt::FieldAttr::Public)
        .constructor<&D::Ctor>()
        .TORVO_RT_METHOD(D, Awake)
        .TORVO_RT_METHOD(D, OnDestroy)
        .TORVO_RT_METHOD(D, OnAccept)
        .TORVO_RT_METHOD(D, OnDecline)
        .TORVO_RT_METHOD(D, OnLater)
        .TORVO_RT_METHOD(D, OnClosed);
    using T = NotificationToggle;
    rt::ClassBuilder<T, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "NotificationToggle",
                                                    rt::TypeAttr::Public)
        .TORVO_RT_FIELD(T, m_offIndicator, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(T, m_onIndicator, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&T::Ctor>()
        .TORVO_RT_METHOD(T, Start)
        .TORVO_RT_METHOD(T, OnDestroy)
        .TORVO_RT_METHOD(T, UpdateIndicator)
        .TORVO_RT_METHOD(T, OnPressed);
}
