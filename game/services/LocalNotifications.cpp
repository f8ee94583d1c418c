/*
 * Schedules, cancels and delivers the game's notifications through the engine's iOS services, with
 * a list saved to a file taking the platform's place while notifications are off. Every
 * notification built here carries its id as text in its user information, and cancelling,
 * dismissing and delivery find it again by that entry. The scheduling calls build a notification
 * and hand it to Submit, which gives it to the platform or to the pending list; SetEnabled moves
 * the whole set from one to the other. Update polls for the device token and for delivered
 * notifications and passes them to the listeners. Initialize has to run first, as it loads the
 * pending list that SetEnabled may schedule. A separate static bridge turns the native plug-in's
 * callbacks into events.
 */
#include "game/services/LocalNotifications.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/platform/Notifications.h"
#include "game/core/GameConstants.h"
#include "game/services/CloudRecords.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;
namespace iOS = TorvoEngine::iOS;

// The native remote-notification plug-in's entries (the application's own code; absent where the
// plug-in is not linked, such as the game's unit tests).
extern "C" __attribute__((weak)) void TazelNotificationsRegister(void (*onToken)(char*), void (*onPayload)(char*));
// The caller owns the returned text and releases it with free, as GetDeviceToken does. Being weak,
// these entries have a null address when not linked, so each is tested before it is called.
extern "C" __attribute__((weak)) char* TazelNotificationsGetDeviceToken();
// The application delegate's kept launch notification (true once for the kept id or alert body).
extern "C" __attribute__((weak)) int WasLaunchedFromLocalNotification(int id);
extern "C" __attribute__((weak)) int WasLaunchedFromRemoteNotification(const char* alertBody);
// The icon badge and the user-notification registration of the game's native plug-ins.
extern "C" __attribute__((weak)) int GetBadgeNumber();
extern "C" __attribute__((weak)) void SetBadgeNumber(int number);
extern "C" __attribute__((weak)) void ResetBadgeNumber();
// An answer of 0 makes SetEnabled fall back on the engine's own registration.
extern "C" __attribute__((weak)) int RegisterUserNotificationSettings(int alsoRemote);

namespace
{
rt::String* NText(const std::string& text)
{
    // Passing c_str ends the managed string at the first NUL byte of the text.
    return rt::StringNew(text.c_str());
}

void NLog(const std::string& text)
{
    TE::Debug::Log(NText("Notifications: " + text));
}

void NWarn(const std::string& text)
{
    TE::Debug::LogWarning(NText("Notifications: " + text));
}

rt::Hashtable* ToPlatformInfo(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    auto* table = rt::NewObject<rt::Hashtable>();
    // set_Item replaces where an add would raise, so of two pairs with the same key the later one
    // wins.
    for (const auto& [key, value] : pairs)
        table->set_Item(NText(key), NText(value));
    return table;
}

// Every entry whose key and value are both texts.
std::vector<std::pair<std::string, std::string>> ToPairs(rt::IDictionary* info)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    // Only a Hashtable is read; an info object of another dictionary type yields no pairs.
    auto* table = rt::As<rt::Hashtable>(reinterpret_cast<rt::Object*>(info));
    if (table == nullptr)
        return pairs;
    rt::ArrayList* keys = table->get_Keys();
    for (int32_t i = 0; i < keys->get_Count(); ++i)
    {
        auto* key = rt::As<rt::String>(keys->get_Item(i));
        auto* value = key != nullptr ? rt::As<rt::String>(table->get_Item(key)) : nullptr;
        if (key != nullptr && value != nullptr)
            pairs.emplace_back(rt::StringToUtf8(key), rt::StringToUtf8(value));
    }
    return pairs;
}

// Packs a date into one number for the pending file, with 0 kept for "no date". Kind 2 is local
// time: its UTC ticks go along, and DateOf reads them back as UTC before converting to local time,
// so the moment survives a change of time zone.
int64_t BinaryOf(rt::DateTime date)
{
    if (date.get_Ticks() == 0)
        return 0;
    const int32_t kind = int32_t(date.get_Kind());
    return notify::DateToBinary(date.get_Ticks(), kind, kind == 2 ? date.ToUniversalTime().get_Ticks() : 0);
}

rt::DateTime DateOf(int64_t binary)
{
    // The minimum date stands for "none" here, so SetEnabled tests the stored number for 0 and not
    // the date made from it.
    if (binary == 0)
        return rt::DateTime::get_MinValue();
    int64_t ticks = 0;
    int32_t kind = 0;
    notify::DateFromBinary(binary, &ticks, &kind);
    if (kind == 2)
        return rt::DateTime::FromTicks(ticks, rt::DateTimeKind::Utc).ToLocalTime();
    return rt::DateTime::FromTicks(ticks, rt::DateTimeKind(kind));
}

// Takes a copy of what the pending file needs; the notification itself stays the caller's to
// destroy.
notify::PendingRecord ToPendingRecord(iOS::LocalNotification* n, rt::DateTime now)
{
    notify::PendingRecord record;
    record.action = rt::StringToUtf8(n->get_alertAction());
    record.body = rt::StringToUtf8(n->get_alertBody());
    record.repeatInterval = int32_t(n->get_repeatInterval());
    record.sound = rt::StringToUtf8(n->get_soundName());
    record.userInfo = ToPairs(n->get_userInfo());
    const rt::DateTime fire = n->get_fireDate();
    // Only a date still to come is stored. A daily notification that first fired yesterday gets 0,
    // and SetEnabled then works out its next date from the repeat unit. Both sides are compared in
    // UTC because their kinds may differ.
    record.fireDate = fire.ToUniversalTime().get_Ticks() > now.ToUniversalTime().get_Ticks() ? BinaryOf(fire) : 0;
    return record;
}

// found tells a missing id entry from one whose text is empty, since both return an empty string.
std::string IdOf(rt::IDictionary* info, bool* found)
{
    for (const auto& [key, value] : ToPairs(info))
        if (key == LocalNotifications::kIdKey)
        {
            *found = true;
            return value;
        }
    *found = false;
    return {};
}
} // namespace

// The service object.

LocalNotifications* LocalNotifications::Instance()
{
    EnsureInstance();
    return s_instance;
}

// The iOS class is the one added because its base is registered as abstract. The holder outlives
// scene loads, and with it the listeners and the pending list.
void LocalNotifications::EnsureInstance()
{
    if (!TE::Object::RtIsNull(s_instance))
        return;
    auto* holder = rt::NewObject<TE::GameObject>(rt::StringNew(kObjectName));
    s_instance = holder->AddComponent<LocalNotificationsIOS>();
    TE::Object::DontDestroyOnLoad(holder);
}

void LocalNotifications::OnDestroy()
{
    // Only the current instance clears the pointer, so destroying a second component leaves the
    // live one reachable.
    if (s_instance == this)
        s_instance = nullptr;
    // The list is a plain C++ allocation behind an untyped field, so nothing else would free it.
    // The pending file stays as it is.
    delete static_cast<std::vector<notify::PendingRecord>*>(m_pending);
    m_pending = nullptr;
}

// Goes by way of whole seconds: a date 90.7 s ahead becomes a delay of 90 s from now.
// ScheduleAtDate hands the date over unchanged instead.
void LocalNotifications::ScheduleAt(rt::DateTime fireDate, rt::String* action, rt::String* body, int32_t id,
                                    rt::Dictionary<rt::String*, rt::String*>* userInfo, rt::String* sound)
{
    Schedule(ScriptUtil::SecondsUntil(fireDate), action, body, id, userInfo, sound);
}

void LocalNotifications::ScheduleAtDate(rt::DateTime fireDate, rt::String* action, rt::String* body,
                                        int32_t id, rt::Dictionary<rt::String*, rt::String*>* userInfo,
                                        rt::String* sound)
{
    iOS::LocalNotification* n = BuildNotification(action, body, id, userInfo, sound);
    n->set_fireDate(fireDate);
    Submit(n, 0);
}

void LocalNotifications::ScheduleRepeatingAt(rt::DateTime fireDate, int32_t intervalSeconds, rt::String* action,
                                             rt::String* body, int32_t id,
                                             rt::Dictionary<rt::String*, rt::String*>* userInfo, rt::String* sound)
{
    ScheduleRepeating(ScriptUtil::SecondsUntil(fireDate), intervalSeconds, action, body, id, userInfo, sound);
}

// Null means that nothing is pending, the same as an empty list; both occur.
std::vector<notify::PendingRecord>* LocalNotifications::Pending()
{
    return static_cast<std::vector<notify::PendingRecord>*>(m_pending);
}

std::string LocalNotifications::PendingPath()
{
    // No separator is put between the two parts, so one of them has to supply it.
    return rt::StringToUtf8(TE::Application::get_persistentDataPath()) + kPendingFileName;
}

// Replaces the list in memory by the one in the file. Without a file the list stays null, which is
// the normal case while notifications are on.
void LocalNotifications::LoadPending()
{
    delete Pending();
    m_pending = nullptr;
    std::ifstream in(PendingPath(), std::ios::binary);
    if (!in)
        return;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto* records = new std::vector<notify::PendingRecord>();
    std::string error;
    // Damage is not fatal: the records already read into the vector stay in use, and the next save
    // writes just those.
    if (!notify::ReadPending(bytes.data(), bytes.size(), *records, &error))
        NLog("the pending file is damaged (" + error + "): " + std::to_string(records->size()) + " records kept");
    m_pending = records;
}

void LocalNotifications::SavePending()
{
    std::vector<notify::PendingRecord>* records = Pending();
    // Nothing pending is stored as no file at all, so callers drop the list and call this to
    // delete the file.
    if (records == nullptr || records->empty())
    {
        std::remove(PendingPath().c_str());
        return;
    }
    const std::vector<uint8_t> bytes = notify::WritePending(*records);
    // The whole list is written each time, replacing the old contents. A failed open shows up in
    // the test below too, as writing to an unopened stream leaves it failed.
    std::ofstream out(PendingPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out)
        NLog("the pending file could not be written");
}

// Builds everything but the fire date and the repeat unit, which the caller sets. The result has a
// native record that the caller must let go of, through Submit or Destroy.
iOS::LocalNotification* LocalNotifications::BuildNotification(rt::String* action, rt::String* body, int32_t id,
                                                              rt::Dictionary<rt::String*, rt::String*>* userInfo,
                                                              rt::String* sound)
{
    // A caller's user information that already holds the id key fails the build: nothing is scheduled.
    if (userInfo != nullptr && userInfo->ContainsKey(rt::StringNew(kIdKey)))
        rt::RaiseArgumentException("userInfo", "An item with the same key has already been added.");
    // Keeps an id from being scheduled twice. It stands after the key check so that a refused call
    // leaves the earlier notification of this id in place.
    Cancel(id);
    auto* n = rt::NewObject<iOS::LocalNotification>();
    n->set_alertAction(action);
    // The action doubles as a title in front of the body. Update takes the two apart again with
    // SplitTitle, which cuts at the first line feed, so kSeparator has to match that.
    if (rt::StringLength(action) == 0)
        n->set_alertBody(body);
    else
        n->set_alertBody(NText(rt::StringToUtf8(action) + kSeparator + rt::StringToUtf8(body)));
    n->set_hasAction(true);
    n->set_applicationIconBadgeNumber(1);
    // StripSoundSuffix reverses this on delivery: the default sound is reported as an empty name,
    // and another one loses its suffix.
    n->set_soundName(rt::StringLength(sound) == 0 ? iOS::LocalNotification::get_defaultSoundName()
                                                 : NText(rt::StringToUtf8(sound) + kSoundSuffix));
    std::vector<std::pair<std::string, std::string>> pairs;
    if (userInfo != nullptr)
        for (auto pair : *userInfo)
            pairs.emplace_back(rt::StringToUtf8(pair.Key), rt::StringToUtf8(pair.Value));
    // The id travels as text next to the caller's own pairs; Update leaves it out of the
    // information it hands to listeners.
    pairs.emplace_back(kIdKey, std::to_string(id));
    n->set_userInfo(reinterpret_cast<rt::IDictionary*>(ToPlatformInfo(pairs)));
    return n;
}

// Takes over the notification and destroys its native record, so callers must not touch n
// afterwards.
void LocalNotifications::Submit(iOS::LocalNotification* n, int32_t repeatUnit)
{
    // Set before the branch because ToPendingRecord reads the interval from n.
    n->set_repeatInterval(iOS::CalendarUnit(repeatUnit));
    if (m_enabled)
        iOS::NotificationServices::ScheduleLocalNotification(n);
    else
    {
        if (m_pending == nullptr)
            m_pending = new std::vector<notify::PendingRecord>();
        // Saved at once, so a notification scheduled while switched off survives the end of the
        // process.
        Pending()->push_back(ToPendingRecord(n, rt::DateTime::get_Now()));
        SavePending();
    }
    // The platform keeps its own copy; no finalizer runs before the process ends, so the native record
    // goes now.
    n->Destroy();
}

void LocalNotifications::PresentNow(rt::String* action, rt::String* body, int32_t id,
                                    rt::Dictionary<rt::String*, rt::String*>* userInfo, rt::String* sound)
{
    // While off the call is dropped, not made pending, and an earlier notification with this id is
    // not cancelled either.
    if (!m_enabled)
        return;
    iOS::LocalNotification* n = BuildNotification(action, body, id, userInfo, sound);
    iOS::NotificationServices::PresentLocalNotificationNow(n);
    n->Destroy();
}

void LocalNotifications::Schedule(int32_t delaySeconds, rt::String* action, rt::String* body, int32_t id,
                                  rt::Dictionary<rt::String*, rt::String*>* userInfo, rt::String* sound)
{
    iOS::LocalNotification* n = BuildNotification(action, body, id, userInfo, sound);
    n->set_fireDate(rt::DateTime::get_Now().AddSeconds(delaySeconds));
    Submit(n, 0);
}

void LocalNotifications::ScheduleRepeating(int32_t delaySeconds, int32_t intervalSeconds, rt::String* action,
                                           rt::String* body, int32_t id,
                                           rt::Dictionary<rt::String*, rt::String*>* userInfo, rt::String* sound)
{
    iOS::LocalNotification* n = BuildNotification(action, body, id, userInfo, sound);
    n->set_fireDate(rt::DateTime::get_Now().AddSeconds(delaySeconds));
    bool tooLong = false;
    // The delay rules only the first firing. The interval in seconds is turned into one calendar
    // unit, the only form of repetition handed to the platform; an interval that is too long is
    // warned about and still scheduled.
    const int32_t unit = notify::RepeatUnitFor(intervalSeconds, &tooLong);
    if (tooLong)
        NWarn("a repeat interval of " + std::to_string(intervalSeconds) + " s repeats once an era");
    Submit(n, unit);
}

// Counts from now and not from the date last fired: with unit 16, a call at 21:30 on Monday
// answers 21:30 on Tuesday.
rt::DateTime LocalNotifications::NextFireDate(int32_t unit)
{
    const rt::DateTime now = rt::DateTime::get_Now();
    switch (unit)
    {
    case 4: return now.AddYears(1);
    case 8: return now.AddMonths(1);
    case 16: return now.AddDays(1);
    case 32: return now.AddHours(1);
    case 64: return now.AddMinutes(1);
    case 128: return now.AddSeconds(1);
    case 256: return now.AddDays(7);
    case 2048: return now.AddMonths(3);
    // Units without a case end here, among them 0, which means no repetition.
    default:
        NWarn("no next date for the calendar unit " + std::to_string(unit));
        return rt::DateTime::get_MaxValue();
    }
}

void LocalNotifications::Cancel(int32_t id)
{
    const std::string idText = std::to_string(id);
    // A delivered one first, then a scheduled one, else every pending record of the id.
    const int32_t delivered = iOS::NotificationServices::get_localNotificationCount();
    for (int32_t i = 0; i < delivered; ++i)
    {
        iOS::LocalNotification* n = iOS::NotificationServices::GetLocalNotification(i);
        bool found = false;
        // IdOf stands on the left so that it has set found before found is read.
        const bool match = IdOf(n->get_userInfo(), &found) == idText && found;
        if (match)
            iOS::NotificationServices::CancelLocalNotification(n);
        // The cancel works on this record, so the record may go only after it.
        n->Destroy();
        if (match)
            return;
    }
    // Every copy read back holds a native record of its own: each goes once looked at.
    rt::Array<iOS::LocalNotification*>* scheduled = iOS::NotificationServices::get_scheduledLocalNotifications();
    bool cancelled = false;
    for (int32_t i = 0; scheduled != nullptr && i < scheduled->Length(); ++i)
    {
        iOS::LocalNotification* n = scheduled->Data()[i];
        bool found = false;
        // The first match alone is cancelled, but the loop runs on, as each remaining copy still
        // has to be destroyed.
        if (!cancelled && IdOf(n->get_userInfo(), &found) == idText && found)
        {
            iOS::NotificationServices::CancelLocalNotification(n);
            cancelled = true;
        }
        n->Destroy();
    }
    if (cancelled)
        return;
    std::vector<notify::PendingRecord>* records = Pending();
    if (records == nullptr)
        return;
    size_t removed = 0;
    // Backwards, so that an erase shifts only records already looked at: with matches at 0 and 2,
    // erasing 2 leaves 0 where it was. Testing before decrementing also makes an empty list end at
    // once in spite of the unsigned index.
    for (size_t i = records->size(); i-- > 0;)
        for (const auto& [key, value] : (*records)[i].userInfo)
            if (key == kIdKey && value == idText)
            {
                records->erase(records->begin() + std::ptrdiff_t(i));
                ++removed;
                // Has to leave the inner loop now, since the pairs it walks belonged to the record
                // just erased.
                break;
            }
    // The file is rewritten only after a change; removing the last record deletes it.
    if (removed > 0)
        SavePending();
}

// Takes a delivered notification away without ending its repetition. Cancelling stops the repeats
// as well, so a repeating one is first scheduled again as a copy with a new date. The caller still
// destroys n.
void LocalNotifications::RescheduleIfRepeating(iOS::LocalNotification* n)
{
    const int32_t unit = int32_t(n->get_repeatInterval());
    // 0 is no repetition and 2 the era unit; NextFireDate has no date for either, so such a
    // notification is simply cancelled.
    if (unit > 2)
    {
        auto* next = rt::NewObject<iOS::LocalNotification>();
        next->set_alertAction(n->get_alertAction());
        next->set_alertBody(n->get_alertBody());
        next->set_repeatInterval(iOS::CalendarUnit(unit));
        next->set_hasAction(n->get_hasAction());
        next->set_soundName(n->get_soundName());
        next->set_userInfo(n->get_userInfo());
        next->set_fireDate(NextFireDate(unit));
        iOS::NotificationServices::ScheduleLocalNotification(next);
        next->Destroy();
    }
    iOS::NotificationServices::CancelLocalNotification(n);
}

// Looks at delivered notifications only and stops at the first match. Unlike Cancel it keeps a
// repeating notification going, and it leaves the pending list alone.
void LocalNotifications::DismissReceived(int32_t id)
{
    const std::string idText = std::to_string(id);
    const int32_t count = iOS::NotificationServices::get_localNotificationCount();
    for (int32_t i = 0; i < count; ++i)
    {
        iOS::LocalNotification* n = iOS::NotificationServices::GetLocalNotification(i);
        bool found = false;
        const bool match = IdOf(n->get_userInfo(), &found) == idText && found;
        if (match)
            RescheduleIfRepeating(n);
        n->Destroy();
        if (match)
            return;
    }
}

void LocalNotifications::ClearReceived()
{
    const int32_t count = iOS::NotificationServices::get_localNotificationCount();
    // Runs before the platform's list is cleared, because the repeating ones are copied from that
    // list.
    for (int32_t i = 0; i < count; ++i)
    {
        iOS::LocalNotification* n = iOS::NotificationServices::GetLocalNotification(i);
        RescheduleIfRepeating(n);
        n->Destroy();
    }
    iOS::NotificationServices::ClearLocalNotifications();
    if (iOS::NotificationServices::get_remoteNotificationCount() > 0)
    {
        if (ResetBadgeNumber != nullptr)
            ResetBadgeNumber();
        iOS::NotificationServices::ClearRemoteNotifications();
    }
}

// The order matters: ClearReceived schedules repeating notifications anew, and the platform-wide
// cancel after it removes those too. The other way round they would stay alive.
void LocalNotifications::CancelAll()
{
    ClearReceived();
    iOS::NotificationServices::CancelAllLocalNotifications();
    delete Pending();
    m_pending = nullptr;
    // With the list gone this deletes the pending file, so nothing cancelled comes back at the
    // next start.
    SavePending();
}

int32_t LocalNotifications::GetBadge()
{
    const int32_t stored = TE::PlayerPrefs::GetInt(rt::StringNew(kBadgePreference), 0);
    const int32_t shown = GetBadgeNumber != nullptr ? GetBadgeNumber() : 0;
    // The larger number wins: 3 stored and 5 on the icon give 5. While notifications are off the
    // icon shows 0, so the stored value answers.
    return stored > shown ? stored : shown;
}

void LocalNotifications::SetBadge(int32_t value)
{
    // The icon changes only while notifications are on, but the preference is written either way,
    // so a badge set while off appears on switching on.
    if (m_enabled && SetBadgeNumber != nullptr)
        SetBadgeNumber(value);
    TE::PlayerPrefs::SetInt(rt::StringNew(kBadgePreference), value);
}

bool LocalNotifications::Initialize(bool collectReceived, int32_t firstRemoteId, bool countRemoteIds)
{
    // Must come before SetEnabled, which schedules the loaded records when it switches on and then
    // deletes the file. A missing preference counts as on.
    LoadPending();
    SetEnabled(TE::PlayerPrefs::GetInt(rt::StringNew(kEnabledPreference), 1) != 0);
    m_collectReceived = collectReceived;
    m_nextRemoteId = firstRemoteId;
    m_countRemoteIds = countRemoteIds;
    return true;
}

void LocalNotifications::SetEnabled(bool value)
{
    // Setting the current state again does nothing: no new registration, and no second pass over
    // the pending records.
    if (value == m_enabled)
        return;
    // Changed before the work below, because SetBadge at the end of switching on reads it to
    // decide whether the icon may change.
    m_enabled = value;
    TE::PlayerPrefs::SetInt(rt::StringNew(kEnabledPreference), value ? 1 : 0);
    if (!value)
    {
        // Everything still scheduled goes into the pending file (replacing what was pending before).
        std::vector<notify::PendingRecord> taken;
        // One moment serves for all records, so each is judged past or future against the same
        // clock.
        const rt::DateTime now = rt::DateTime::get_Now();
        rt::Array<iOS::LocalNotification*>* scheduled = iOS::NotificationServices::get_scheduledLocalNotifications();
        for (int32_t i = 0; scheduled != nullptr && i < scheduled->Length(); ++i)
        {
            taken.push_back(ToPendingRecord(scheduled->Data()[i], now));
            scheduled->Data()[i]->Destroy();
        }
        // Has to stand between collecting and storing: it empties the platform's schedule, but
        // also deletes the pending list and its file.
        CancelAll();
        iOS::NotificationServices::UnregisterForRemoteNotifications();
        if (!taken.empty())
        {
            m_pending = new std::vector<notify::PendingRecord>(std::move(taken));
            SavePending();
            NLog("notifications off: " + std::to_string(Pending()->size()) + " kept in the pending file");
        }
        // The icon shows no badge while off; the stored badge keeps its value for switching on.
        if (SetBadgeNumber != nullptr)
            SetBadgeNumber(0);
        return;
    }
    const bool remote = NotificationSettings::Get()->m_registerForRemote;
    // Update waits for a token only when remote notifications are asked for.
    m_awaitingToken = remote;
    // The native registration first; on systems without it (or without the plug-in) the engine's.
    if (RegisterUserNotificationSettings == nullptr || RegisterUserNotificationSettings(remote ? 1 : 0) == 0)
        iOS::NotificationServices::RegisterForNotifications(iOS::NotificationType(kNotificationTypes), remote);
    if (std::vector<notify::PendingRecord>* records = Pending())
    {
        const rt::DateTime now = rt::DateTime::get_Now();
        for (const notify::PendingRecord& record : *records)
        {
            auto* n = rt::NewObject<iOS::LocalNotification>();
            n->set_alertAction(NText(record.action));
            n->set_alertBody(NText(record.body));
            n->set_hasAction(true);
            n->set_soundName(NText(record.sound));
            n->set_userInfo(reinterpret_cast<rt::IDictionary*>(ToPlatformInfo(record.userInfo)));
            // Three cases: a record dated tomorrow keeps its date, one dated yesterday fires two
            // seconds from now, and one stored with 0 gets the next date of its repeat unit.
            const rt::DateTime fire = DateOf(record.fireDate);
            if (record.fireDate != 0 && fire.ToUniversalTime().get_Ticks() > now.ToUniversalTime().get_Ticks())
                n->set_fireDate(fire.ToLocalTime());
            else if (record.fireDate != 0)
                n->set_fireDate(now.AddSeconds(2)); // its date passed while notifications were off
            else
                n->set_fireDate(NextFireDate(record.repeatInterval));
            n->set_repeatInterval(iOS::CalendarUnit(record.repeatInterval));
            iOS::NotificationServices::ScheduleLocalNotification(n);
            n->Destroy();
        }
        NLog("notifications on: " + std::to_string(records->size()) + " pending scheduled");
        // The platform holds these now. Dropping the list and its file keeps the next start from
        // scheduling them a second time.
        delete records;
        m_pending = nullptr;
        SavePending();
    }
    // Brings the badge back after an off period: with 3 stored and 0 on the icon, the icon shows 3
    // again. If the icon already shows more, the preference is raised to match.
    SetBadge(GetBadge());
}

// Format 0 is Base64 and 1 is lower-case hexadecimal, two digits a byte, so the bytes 0a ff become
// "0aff". Any other number raises.
std::string LocalNotifications::FormatDeviceToken(const std::string& bytes, int32_t format)
{
    if (format == 0)
        return cloud::ToBase64(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    if (format != 1)
        rt::RaiseArgumentException("format", "unknown token format %d", format);
    std::string text;
    char digits[3];
    // The loop variable is unsigned on purpose: where char is signed, a byte of 0x80 or more would
    // be widened to a negative number and print as eight digits.
    for (unsigned char c : bytes)
    {
        std::snprintf(digits, sizeof digits, "%02x", c);
        text += digits;
    }
    return text;
}

// "Sale", a line feed and "Today only" give the title "Sale" and the body "Today only". Text
// without a line feed is all body, and any later line feeds stay in the body.
void LocalNotifications::SplitTitle(const std::string& text, std::string* title, std::string* body)
{
    const size_t feed = text.find('\n');
    if (feed == std::string::npos)
    {
        title->clear();
        *body = text;
        return;
    }
    *title = text.substr(0, feed);
    *body = text.substr(feed + 1);
}

std::string LocalNotifications::StripSoundSuffix(const std::string& name)
{
    if (name.empty() || name == rt::StringToUtf8(iOS::LocalNotification::get_defaultSoundName()))
        return {};
    std::string out = name;
    const std::string suffix = kSoundSuffix;
    // Removes the suffix wherever it occurs, not only at the end. Each round shortens the text,
    // which is what ends the loop, so kSoundSuffix must not be empty.
    for (size_t at; (at = out.find(suffix)) != std::string::npos;)
        out.erase(at, suffix.size());
    return out;
}

// Polls the platform, first for the outcome of a registration and then for delivered
// notifications. What it finds is copied into managed records, and each native record is destroyed
// once read.
void LocalNotifications::Update()
{
    if (m_awaitingToken)
    {
        rt::String* error = iOS::NotificationServices::get_registrationError();
        rt::Array<uint8_t>* token = iOS::NotificationServices::get_deviceToken();
        // An error ends the wait. A token ends it only when somebody listens, so one that arrives
        // early is kept for a listener added later.
        if (rt::StringLength(error) > 0)
        {
            m_awaitingToken = false;
            TE::Debug::LogError(NText("Notifications: registration failed: " + rt::StringToUtf8(error)));
        }
        else if (token != nullptr && token->Length() > 0 && m_deviceTokenReceived != nullptr)
        {
            m_awaitingToken = false;
            // The length is passed along because a token is raw bytes and may contain zeros.
            const std::string bytes(reinterpret_cast<const char*>(token->Data()), size_t(token->Length()));
            m_deviceTokenReceived->Invoke(NText(kProviderLabel), NText(FormatDeviceToken(bytes, NotificationSettings::Get()->m_tokenFormat)));
        }
    }
    const int32_t locals = iOS::NotificationServices::get_localNotificationCount();
    const int32_t remotes = iOS::NotificationServices::get_remoteNotificationCount();
    if (locals + remotes == 0)
        return;
    rt::List<ReceivedNotification*>* list = nullptr;
    if (m_collectReceived && m_notificationsReceived != nullptr)
        list = rt::NewList<ReceivedNotification*>();
    // Records are made only for someone to hear them.
    if (list == nullptr && m_launchNotification == nullptr)
        return;
    bool launchRaised = false;
    for (int32_t i = 0; i < locals; ++i)
    {
        iOS::LocalNotification* n = iOS::NotificationServices::GetLocalNotification(i);
        bool found = false;
        const std::string idText = IdOf(n->get_userInfo(), &found);
        auto* info = rt::NewDictionary<rt::String*, rt::String*>();
        for (const auto& [key, value] : ToPairs(n->get_userInfo()))
            if (key != kIdKey)
                info->set_Item(NText(key), NText(value));
        std::string title, body;
        SplitTitle(rt::StringToUtf8(n->get_alertBody()), &title, &body);
        // A notification without an id entry is reported as -1. One whose id text is no integer
        // raises instead.
        int32_t id = -1;
        if (found && !cloud::ParseInt32(idText, id))
            rt::RaiseFormatException("Input string was not in a correct format.");
        auto* received = rt::New<ReceivedNotification>();
        received->Ctor(NText(title), NText(body), id, info, NText(StripSoundSuffix(rt::StringToUtf8(n->get_soundName()))));
        n->Destroy();
        if (list != nullptr)
            NLog("delivered " + std::to_string(id) + ": " + title + " / " + body);
        if (m_launchNotification != nullptr && WasLaunchedFromLocalNotification != nullptr &&
            WasLaunchedFromLocalNotification(id) != 0)
        {
            launchRaised = true;
            m_launchNotification->Invoke(received);
            // Without a list the launch notification was all that was wanted from the local ones;
            // the remote ones are still looked through.
            if (list == nullptr)
                break;
        }
        if (list != nullptr)
            list->Add(received);
    }
    for (int32_t i = 0; i < remotes; ++i)
    {
        iOS::RemoteNotification* n = iOS::NotificationServices::GetRemoteNotification(i);
        auto* info = rt::NewDictionary<rt::String*, rt::String*>();
        for (const auto& [key, value] : ToPairs(n->get_userInfo()))
            info->set_Item(NText(key), NText(value));
        const std::string alert = rt::StringToUtf8(n->get_alertBody());
        std::string title, body;
        SplitTitle(alert, &title, &body);
        auto* received = rt::New<ReceivedNotification>();
        // Remote notifications bring no id, so they are numbered here. With counting on and a
        // first id of 100, two of them get 100 and 101; with it off both get 100.
        received->Ctor(NText(title), NText(body), m_nextRemoteId, info,
                       NText(StripSoundSuffix(rt::StringToUtf8(n->get_soundName()))));
        n->Destroy();
        // Matched by the whole alert text, before the title is split off, as there is no id to
        // compare.
        if (m_launchNotification != nullptr && WasLaunchedFromRemoteNotification != nullptr &&
            WasLaunchedFromRemoteNotification(alert.c_str()) != 0)
        {
            launchRaised = true;
            m_launchNotification->Invoke(received);
            if (list == nullptr)
                return;
        }
        if (m_countRemoteIds)
            ++m_nextRemoteId;
        if (list != nullptr)
            list->Add(received);
    }
    (void)launchRaised;
    // Without a list the delivered notifications stay with the platform for a later listener.
    if (list != nullptr && list->get_Count() > 0)
    {
        // Cleared before the listener runs, so even if it raises, the same notifications are not
        // delivered again by the next Update. Repeating ones are scheduled anew here.
        ClearReceived();
        m_notificationsReceived->Invoke(list);
    }
}

// The settings asset.

void NotificationSettings::Ctor()
{
    ScriptableObject::Ctor();
    m_entries = rt::NewList<rt::Object*>();
    // 1 selects hexadecimal in FormatDeviceToken. These values count when there is no settings
    // asset to load.
    m_tokenFormat = 1;
    m_alerts = true;
    m_sounds = true;
    m_soundName = rt::StringEmpty();
    m_collectReceived = true;
}

NotificationSettings* NotificationSettings::Get()
{
    // Loaded once; the instance is kept for later calls.
    if (s_settings != nullptr)
        return s_settings;
    s_settings = rt::As<NotificationSettings>(TE::Resources::Load(rt::StringNew(kResourcePath)));
    // Callers read fields from the result without a null test, so each failed step falls through
    // to another way of getting an instance.
    if (TE::Object::RtIsNull(s_settings))
    {
        s_settings = rt::As<NotificationSettings>(
            TE::ScriptableObject::CreateInstance(rt::ClassGetTypeObject(rt::ClassOf<NotificationSettings>())));
        if (TE::Object::RtIsNull(s_settings))
        {
            // No engine object could be made: a plain default instance still answers the defaults.
            s_settings = rt::New<NotificationSettings>();
            s_settings->Ctor();
        }
    }
    return s_settings;
}

void NotificationSettings::RegisterClass(rt::Image* image)
{
    using T = NotificationSettings;
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<T, TE::ScriptableObject>(image, game::kGameNamespace, "NotificationSettings", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(T, m_entries)
        .TORVO_RT_FIELD(T, m_tokenFormat)
        .TORVO_RT_FIELD(T, m_reminderHour)
        .TORVO_RT_FIELD(T, m_alerts)
        .TORVO_RT_FIELD(T, m_sounds)
        .TORVO_RT_FIELD(T, m_badgeLimit)
        .TORVO_RT_FIELD(T, m_quietHours)
        .TORVO_RT_FIELD(T, m_registerForRemote)
        .TORVO_RT_FIELD(T, m_launchEvents)
        .TORVO_RT_FIELD(T, m_countRemoteIds)
        .TORVO_RT_FIELD(T, m_verbose)
        .TORVO_RT_FIELD(T, m_soundName)
        .TORVO_RT_FIELD(T, m_collectReceived)
        .TORVO_RT_STATIC_FIELD(T, s_settings, rt::FieldAttr::Private)
        .constructor<&T::Ctor>()
        .TORVO_RT_METHOD(T, Get, St)
        .TORVO_RT_METHOD(T, get_TokenFormat)
        .TORVO_RT_METHOD(T, set_TokenFormat)
        .TORVO_RT_METHOD(T, get_RegisterForRemote)
        .TORVO_RT_METHOD(T, set_RegisterForRemote);
}

// The remote-notification bridge.

namespace
{
// The plug-in hands the text over for good: it is copied into a managed string, passed on and then
// freed. A null text reaches the listeners as an empty one, and free accepts null.
void TokenTrampoline(char* text)
{
    PlatformServices::OnDeviceToken(rt::StringNew(text != nullptr ? text : ""));
    std::free(text);
}

// Follows the same ownership rule as TokenTrampoline.
void PayloadTrampoline(char* text)
{
    PlatformServices::OnRemoteNotification(rt::StringNew(text != nullptr ? text : ""));
    std::free(text);
}
} // namespace

void PlatformServices::InitializeStatics()
{
    if (s_initialized)
        return;
    // Set before the native call, so a callback made from inside the registration that comes back
    // here does not register twice.
    s_initialized = true;
    if (TazelNotificationsRegister != nullptr)
        TazelNotificationsRegister(&TokenTrampoline, &PayloadTrampoline);
}

void PlatformServices::add_DeviceTokenReceived(TextHandler* h)
{
    // Adding a listener also starts the native registration, unless an earlier call did.
    InitializeStatics();
    rt::EventAdd(s_deviceTokenReceived, h);
}

void PlatformServices::add_RemoteNotificationReceived(TextHandler* h)
{
    InitializeStatics();
    rt::EventAdd(s_remoteNotificationReceived, h);
}

// Null both where the plug-in is not linked and where it has no token to give, so callers have to
// test the result.
rt::String* PlatformServices::GetDeviceToken()
{
    InitializeStatics();
    if (TazelNotificationsGetDeviceToken == nullptr)
        return nullptr;
    char* token = TazelNotificationsGetDeviceToken();
    if (token == nullptr)
        return nullptr;
    rt::String* text = rt::StringNew(token);
    std::free(token);
    return text;
}

void PlatformServices::OnDeviceToken(rt::String* text)
{
    // Reads the event once into a local, so the handlers tested are the ones invoked. Without a
    // listener the text is dropped.
    if (TextHandler* handlers = s_deviceTokenReceived)
        handlers->Invoke(text);
}

void PlatformServices::OnRemoteNotification(rt::String* text)
{
    if (TextHandler* handlers = s_remoteNotificationReceived)
        handlers->Invoke(text);
}

int32_t ScriptUtil::SecondsBetween(rt::DateTime date, rt::DateTime now)
{
    // Both dates go to UTC first, so a local date and a UTC one can be compared.
    const int64_t ticks = date.ToUniversalTime().get_Ticks() - now.ToUniversalTime().get_Ticks();
    // A tick is 100 ns, ten million to the second: 15999999 ticks give 1 and -15999999 give -1. A
    // date already past thus yields a negative number, or 0 within the last second.
    const int64_t seconds = ticks / 10000000; // truncated towards zero
    // Clamped because the full date range does not fit: 32 bits of seconds reach about 68 years,
    // and a farther date would otherwise wrap.
    return int32_t(seconds < INT32_MIN ? INT32_MIN : seconds > INT32_MAX ? INT32_MAX : seconds);
}

int32_t ScriptUtil::SecondsUntil(rt::DateTime date)
{
    return SecondsBetween(date, rt::DateTime::get_Now());
}

void LocalNotifications::RegisterClass(rt::Image* image)
{
    using T = LocalNotifications;
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    // These fields hold state of the running game, so they are marked as not serialized.
    constexpr uint32_t Pv = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::RegisterDelegate<DeviceTokenHandler>(image, game::kGameNamespace, "DeviceTokenHandler");
    rt::RegisterDelegate<LaunchNotificationHandler>(image, game::kGameNamespace, "LaunchNotificationHandler");
    rt::RegisterDelegate<NotificationsReceivedHandler>(image, game::kGameNamespace, "NotificationsReceivedHandler");
    rt::ClassBuilder<ReceivedNotification>(image, game::kGameNamespace, "ReceivedNotification", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(ReceivedNotification, m_title, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(ReceivedNotification, m_body, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(ReceivedNotification, m_id, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(ReceivedNotification, m_userInfo, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(ReceivedNotification, m_sound, rt::FieldAttr::Public)
        .constructor<&ReceivedNotification::Ctor>();
    // Registered as abstract; the component that gets created is the iOS class derived from it.
    rt::ClassBuilder<T, TE::MonoBehaviour>(image, game::kGameNamespace, "LocalNotifications",
                                           rt::TypeAttr::Public | rt::TypeAttr::Abstract)
        .TORVO_RT_FIELD(T, m_deviceTokenReceived, Pv)
        .TORVO_RT_FIELD(T, m_launchNotification, Pv)
        .TORVO_RT_FIELD(T, m_notificationsReceived, Pv)
        .TORVO_RT_FIELD(T, m_collectReceived, Pv)
        .TORVO_RT_FIELD(T, m_awaitingToken, Pv)
        .TORVO_RT_FIELD(T, m_nextRemoteId, Pv)
        .TORVO_RT_FIELD(T, m_countRemoteIds, Pv)
        .TORVO_RT_FIELD(T, m_enabled, Pv)
        .TORVO_RT_FIELD(T, m_pending, Pv)
        .TORVO_RT_STATIC_FIELD(T, s_instance, rt::FieldAttr::Private)
        .constructor<&T::Ctor>()
        .TORVO_RT_METHOD(T, Instance, St)
        .TORVO_RT_METHOD(T, OnDestroy)
        .TORVO_RT_METHOD(T, Initialize)
        .TORVO_RT_METHOD(T, IsEnabled)
        .TORVO_RT_METHOD(T, SetEnabled)
        .TORVO_RT_METHOD(T, Cancel)
        .TORVO_RT_METHOD(T, DismissReceived)
        .TORVO_RT_METHOD(T, CancelAll)
        .TORVO_RT_METHOD(T, ClearReceived)
        .TORVO_RT_METHOD(T, GetBadge)
        .TORVO_RT_METHOD(T, SetBadge);
}

// Update is listed here and not with the base class, so it belongs to the class that
// EnsureInstance adds to its holder.
void LocalNotificationsIOS::RegisterClass(rt::Image* image)
{
    using T = LocalNotificationsIOS;
    rt::ClassBuilder<T, LocalNotifications>(image, game::kGameNamespace, "LocalNotificationsIOS", rt::TypeAttr::Public)
        .constructor<&T::Ctor>()
        .TORVO_RT_METHOD(T, Update);
}

void PlatformServices::RegisterClass(rt::Image* image)
{
    using T = PlatformServices;
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::RegisterDelegate<TextHandler>(image, game::kGameNamespace, "TextHandler");
    rt::ClassBuilder<T>(image, game::kGameNamespace, "PlatformServices", rt::TypeAttr::Public)
        .TORVO_RT_STATIC_FIELD(T, s_deviceTokenReceived, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(T, s_remoteNotificationReceived, rt::FieldAttr::Private)
        .TORVO_RT_METHOD(T, GetDeviceToken, St)
        .TORVO_RT_METHOD(T, OnDeviceToken, St)
        .TORVO_RT_METHOD(T, OnRemoteNotification, St);
}

void ScriptUtil::RegisterClass(rt::Image* image)
{
    using T = ScriptUtil;
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<T>(image, game::kGameNamespace, "ScriptUtil", rt::TypeAttr::Public)
        .TORVO_RT_METHOD(T, SecondsUntil, St)
        .TORVO_RT_METHOD(T, MinutesToSeconds, St)
        .TORVO_RT_METHOD(T, HoursToSeconds, St)
        .TORVO_RT_METHOD(T, DaysToSeconds, St)
        .TORVO_RT_METHOD(T, WeeksToSeconds, St);
}
