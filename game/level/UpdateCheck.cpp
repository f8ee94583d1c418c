/*
 * Reads an update policy of key and value pairs and turns it, together with the app's own version,
 * into one state number. A check starts in StartCheck, which runs a timeout coroutine beside the
 * load of the policy asset; whichever answers first goes through Finish to the waiting callback. A
 * loaded file goes to Evaluate, which has ParseConfig fill the static settings and set the grace
 * end before the versions are compared. The settings are shared by the whole class and outlive a
 * single check, so a key left out of a later policy keeps its earlier value. Progress store access
 * in these helpers and methods is guarded by ProgressOpen.
 */
#include "game/level/UpdateCheck.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/input/Time.h"
#include "game/services/Assets.h"
#include "game/services/OnlineServicesManager.h"

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Logging.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/BuildConfig.h"
#include "game/liveops/DeviceInfo.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace update_check
{
// Text of nothing but white space gives an empty string. Once a first character is found, the
// search for the last one must succeed too, so the length needs no check of its own.
std::string Trim(const std::string& text)
{
    const char* space = " \t\r\n\f\v";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// Empty pieces are kept, so the number of parts is the number of separators plus one: "1..2" gives
// "1", "" and "2", and empty text gives one empty part. Callers rely on this when they test for an
// exact count.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;)
    {
        const size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

// An int's text (white space around it allowed, as the runtime's int reading allows).
bool ReadInt(const std::string& text, int64_t* value)
{
    // On failure the target is left as it was; ParseVersion depends on this to count an unreadable
    // part as 0.
    const std::string trimmed = Trim(text);
    if (trimmed.empty())
        return false;
    const char* begin = trimmed.data();
    const char* end = begin + trimmed.size();
    // from_chars accepts a minus sign but no plus sign, so a leading plus is stepped over here.
    if (*begin == '+')
        ++begin;
    // Parsing into 32 bits makes a number outside the int range an error instead of a wrapped
    // value.
    int32_t parsed = 0;
    const auto result = std::from_chars(begin, end, parsed);
    // The number must use up the whole text: "12x" stops before the x and is refused.
    if (result.ec != std::errc() || result.ptr != end)
        return false;
    *value = parsed;
    return true;
}

// Letters are folded by hand for ASCII, so the locale plays no part. " True " reads as true, while
// "1" or "yes" fails and leaves the target untouched.
bool ReadBool(const std::string& text, bool* value)
{
    std::string lower;
    for (char c : Trim(text))
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lower == "true" || lower == "false")
    {
        *value = lower == "true";
        return true;
    }
    return false;
}

void Warn(const std::string& value)
{
    TE::Debug::LogWarning(
        rt::StringNew((std::string(UpdateCheck::kValueWarning) + value + UpdateCheck::kValueWarningEnd).c_str()));
}

rt::String* Key(const char* key)
{
    return rt::StringNew(key);
}

bool Editor()
{
    return TE::Application::get_isEditor();
}

// Null means either no config object or a config without data, so callers test the pointer before
// they read an option.
BuildConfigData* Options()
{
    BuildConfig* config = Singleton<BuildConfig>::get_Instance();
    return TE::Object::RtIsNull(config) ? nullptr : config->m_data;
}

// The check can run before the progress store is open; reads and writes are then skipped and the
// decision rests on the static settings.
bool ProgressOpen()
{
    return GameProgress::s_store != nullptr;
}

// now + seconds, kept within the dates the clock can hold.
rt::DateTime ClampedAfterNow(double seconds)
{
    const rt::DateTime now = rt::DateTime::get_UtcNow();
    // The sum is made in double because a large interval in ticks could overflow a 64-bit integer
    // before the limits below are applied.
    const double ticks = static_cast<double>(now.get_Ticks()) + seconds * static_cast<double>(rt::kTicksPerSecond);
    // Written as a negated comparison so that a NaN also lands here and not in the cast further
    // down.
    if (!(ticks > 0.0))
        return rt::DateTime::FromTicks(0, now.get_Kind());
    // The upper limit must be tested before the cast, since converting a double beyond the int64
    // range is undefined.
    if (ticks >= static_cast<double>(rt::kMaxDateTicks))
        return rt::DateTime::FromTicks(rt::kMaxDateTicks, now.get_Kind());
    return rt::DateTime::FromTicks(static_cast<int64_t>(ticks), now.get_Kind());
}

// The end is stored as decimal tick text, the form ParseConfig reads back. With the store closed
// it lives in s_nextPromptTime for this run alone.
void StoreNextPrompt()
{
    if (!ProgressOpen())
        return;
    GameProgress::SetString(Key(UpdateCheck::kNextPromptKey),
                            rt::StringNew(std::to_string(UpdateCheck::s_nextPromptTime.get_Ticks()).c_str()),
                            UpdateCheck::kLocalStore);
}
} // namespace update_check

// "1.12.3" gives 10000 + 1200 + 3 = 11203. The order of versions holds while the second and third
// parts stay below 100, because "1.100.0" and "2.0.0" both give 20000.
int32_t UpdateCheck::ParseVersion(const std::string& text)
{
    const std::vector<std::string> parts = update_check::Split(text, '.');
    if (parts.size() != 3)
        return 0;
    // a * 10000 + b * 100 + c, computed wide and kept within the int range.
    int64_t a = 0, b = 0, c = 0;
    // The results of ReadInt are ignored on purpose: a failed read leaves the 0 set above.
    update_check::ReadInt(parts[0], &a);
    update_check::ReadInt(parts[1], &b);
    update_check::ReadInt(parts[2], &c);
    // Each part fits 32 bits, so the products and their sum fit 64 bits and can be clamped
    // afterwards.
    const int64_t number = a * 10000 + b * 100 + c;
    if (number > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (number < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(number);
}

// Null becomes empty text, which splits into one part and so gives 0, the value Evaluate treats as
// unreadable.
int32_t UpdateCheck::ParseVersionText(rt::String* text)
{
    return ParseVersion(text == nullptr ? std::string() : rt::StringToUtf8(text));
}

int32_t UpdateCheck::GetRemainingSeconds()
{
    const int64_t ticks = s_nextPromptTime.get_Ticks() - rt::DateTime::get_UtcNow().get_Ticks();
    // The division drops the fraction, so 0.9 seconds left counts as 0. Evaluate (at least 1 is
    // running) and Update (0 is over) share this border.
    const int64_t seconds = ticks / rt::kTicksPerSecond;
    if (seconds <= 0)
        return 0;
    return seconds > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                          : static_cast<int32_t>(seconds);
}

// Takes the version behind the marker in the system text and compares it as a number: "iOS 15.2"
// leaves "15.2", is padded to "15.2.0" and gives 150200. A required version without exactly three
// parts counts as 0, which a device number of 0 or more meets.
bool UpdateCheck::IsOsAtLeast(rt::String* version)
{
    rt::String* os = TE::SystemInfo::get_operatingSystem();
    const std::string text = os == nullptr ? std::string() : rt::StringToUtf8(os);
    const size_t marker = text.find(kOsMarker);
    // The 3 covers the two marker letters and the space. Without the length test, substr would
    // throw when the text ends right after the marker.
    if (marker == std::string::npos || marker + 3 > text.size())
        return false;
    std::vector<std::string> parts = update_check::Split(text.substr(marker + 3), '.');
    parts.resize(3, kOsFiller);
    for (std::string& part : parts)
        if (part.empty())
            part = std::string(kOsFiller); // moved in: GCC 12 reports a false overlap for the copy here
    const std::string device = parts[0] + "." + parts[1] + "." + parts[2];
    return ParseVersion(device) >= ParseVersionText(version);
}

void UpdateCheck::ParseConfig(const std::string& text)
{
    namespace uc = update_check;
    // Cleared first, so the early returns here and in Evaluate report unknown and not the decision
    // of an earlier check.
    s_state = -1;
    const size_t open = text.find('{');
    const size_t close = text.find('}');
    if (open == std::string::npos || close == std::string::npos || close < open)
    {
        TE::Debug::LogWarning(rt::StringNew(kObjectWarning));
        return;
    }
    // A plain split at commas and colons: keys must stand without quotes, and a value can hold
    // neither sign. An empty object yields one empty pair, which the count test below skips.
    for (const std::string& pair : uc::Split(text.substr(open + 1, close - open - 1), ','))
    {
        const std::vector<std::string> parts = uc::Split(pair, ':');
        if (parts.size() != 2)
            continue;
        const std::string key = uc::Trim(parts[0]);
        const std::string value = uc::Trim(parts[1]);
        bool flag = false;
        int64_t number = 0;
        if (key == kSecondFlagKey || key == kFirstFlagKey || key == kEnabledKey)
        {
            // A value that does not read is logged and passed over; the remaining pairs are still
            // applied.
            if (!uc::ReadBool(value, &flag))
            {
                uc::Warn(value);
                continue;
            }
            (key == kSecondFlagKey ? s_secondFlag : key == kFirstFlagKey ? s_firstFlag : s_enabled) = flag;
        }
        else if (key == kGraceKey)
        {
            if (!uc::ReadInt(value, &number))
            {
                uc::Warn(value);
                continue;
            }
            s_graceInterval = static_cast<int32_t>(number);
        }
        else if (key == kLatestKey)
            s_latestVersion = value;
        else if (key == kMinimumKey)
            s_minimumVersion = value;
        else if (key == kMinOs0Key)
            s_minOs0 = value;
        else if (key == kMinOs1Key)
            s_minOs1 = value;
    }
    // No grace period is started or restored in the editor, for a disabled policy or without a
    // store.
    if (uc::Editor() || !s_enabled || !uc::ProgressOpen())
        return;
    rt::String* key = uc::Key(kNextPromptKey);
    // An end stored by an earlier run is taken over and not renewed, otherwise restarting the app
    // would prolong the grace period.
    if (GameProgress::HasKey(key, kLocalStore, nullptr))
    {
        int64_t ticks = 0;
        const std::string stored = rt::StringToUtf8(GameProgress::GetString(key, rt::StringNew(""), kLocalStore, nullptr));
        const auto result = std::from_chars(stored.data(), stored.data() + stored.size(), ticks);
        // The text must be a whole number within the clock's range before it becomes a date;
        // otherwise s_nextPromptTime stays as it was.
        if (result.ec == std::errc() && result.ptr == stored.data() + stored.size() && ticks >= 0 &&
            ticks <= rt::kMaxDateTicks)
            s_nextPromptTime = rt::DateTime::FromTicks(ticks, rt::DateTime::get_UtcNow().get_Kind());
        return;
    }
    BuildConfigData* options = uc::Options();
    // The interval counts hours, or seconds when m_option12 is set: 48 means 172800 seconds in the
    // first case and 48 in the second.
    const double unit = options != nullptr && options->m_option12 ? 1.0 : 3600.0;
    // The grace end stays within the dates the clock holds, however large the policy's interval.
    s_nextPromptTime = uc::ClampedAfterNow(static_cast<double>(s_graceInterval) * unit);
    uc::StoreNextPrompt();
}

// With latest 1.3.0 (10300) and minimum 1.2.0 (10200), app 1.3.0 gives 0, app 1.2.5 (10205) gives
// 1, and app 1.1.0 (10100) gives 2 or 3 depending on the time left.
int32_t UpdateCheck::Evaluate(rt::String* text)
{
    namespace uc = update_check;
    if (text == nullptr || rt::StringToUtf8(text).empty())
    {
        s_state = -1;
        return s_state;
    }
    BuildConfig* config = Singleton<BuildConfig>::get_Instance();
    rt::String* appVersion = TE::Object::RtIsNull(config) || config->m_data == nullptr
                                 ? rt::StringNew(kDefaultAppVersion)
                                 : config->get_AppVersion();
    // Must run before the settings are read below; it also sets the state to -1, which the next
    // two early returns hand back.
    ParseConfig(rt::StringToUtf8(text));
    if (!s_enabled)
        return s_state;
    const int32_t current = ParseVersionText(appVersion);
    const int32_t latest = ParseVersion(s_latestVersion);
    const int32_t minimum = ParseVersion(s_minimumVersion);
    // 0 is what ParseVersion gives for text it cannot read, so no decision is made from a missing
    // or malformed version.
    if (current <= 0 || latest <= 0 || minimum <= 0)
        return s_state;
    const int32_t platform = DeviceInfo::get_ActivePlatform();
    // Platforms 0 and 1 each have their own minimum system version; another platform number counts
    // as not installable.
    const bool installable = (platform == 0 && IsOsAtLeast(rt::StringNew(s_minOs0.c_str()))) ||
                             (platform == 1 && IsOsAtLeast(rt::StringNew(s_minOs1.c_str())));
    // A device that cannot take the new version is answered as up to date. This return comes
    // before the cleanup at the end, so a stored grace end stays.
    if (!installable)
    {
        s_state = 0;
        return s_state;
    }
    BuildConfigData* options = uc::Options();
    rt::String* debugKey = uc::Key(kDebugStateKey);
    // A forced state works once: the key is deleted after it is read. A value outside 0 to 3
    // leaves the state at -1, and the grace end moves to 60 seconds from now either way.
    if (options != nullptr && options->m_option04 && uc::ProgressOpen() &&
        GameProgress::HasKey(debugKey, kLocalStore, nullptr))
    {
        const int32_t forced = GameProgress::GetInt(debugKey, -1, kLocalStore, nullptr);
        if (forced >= 0 && forced <= 3)
            s_state = forced;
        GameProgress::DeleteKey(debugKey, kLocalStore);
        s_nextPromptTime = uc::ClampedAfterNow(60.0);
        uc::StoreNextPrompt();
    }
    else if (current >= latest)
        s_state = 0;
    else if (current >= minimum)
        s_state = 1;
    else
        s_state = GetRemainingSeconds() >= 1 ? 2 : 3;
    // ParseConfig has stored a grace end before the versions were compared. It is dropped for an
    // app at or above the minimum, so that a later rise of the minimum starts a full period and
    // not the rest of an old one.
    if (!uc::Editor() && (s_state == 0 || s_state == 1) && uc::ProgressOpen())
        GameProgress::DeleteKey(uc::Key(kNextPromptKey), kLocalStore);
    return s_state;
}

// The progress store is not touched: a grace end kept there is restored by the next ParseConfig of
// an enabled policy.
void UpdateCheck::Reset()
{
    s_nextPromptTime = rt::DateTime::get_UtcNow();
    s_enabled = false;
    s_latestVersion.clear();
    s_minimumVersion.clear();
    s_graceInterval = -1;
    s_minOs0.clear();
    s_minOs1.clear();
    s_firstFlag = s_secondFlag = true;
    s_state = -1;
}

// The callback is taken out of the field before it is invoked, so a handler that starts another
// check does not have its new callback wiped, and a late answer finds null.
void UpdateChecker::Finish(int32_t result)
{
    m_result = result;
    m_loading = false;
    UpdateResultCallback* callback = m_resultCallback;
    m_resultCallback = nullptr;
    if (callback != nullptr)
        callback->Invoke(result);
}

// The fields are set before the coroutine and the load, because without a content service the
// answer comes within this very call. The coroutine is not stopped on success; it finds m_loading
// false when it wakes.
void UpdateChecker::StartCheck(UpdateResultCallback* callback)
{
    m_resultCallback = callback;
    m_loading = true;
    m_timedOut = false;
    StartCoroutine(TimeoutAfter(kTimeoutSeconds));
    game::Assets* assets = OnlineServicesManager::get_Assets();
    if (assets == nullptr)
    {
        // No content service: no policy, so no decision.
        OnAssetsLoaded({});
        return;
    }
    // The service answers in a later pump: the checker is held until then, and a checker gone by then
    // hears nothing.
    const uint32_t handle = rt::GCHandleNew(this);
    // The success and failure handlers share one handle, and the first call frees it, so a load
    // must end in exactly one of the two.
    auto answer = [handle](const std::map<std::string, std::string>& files)
    {
        auto* checker = static_cast<UpdateChecker*>(rt::GCHandleGetTarget(handle));
        rt::GCHandleFree(handle);
        // The engine's own test is needed besides the null test, since the object can still exist
        // after its scene object was destroyed.
        if (checker != nullptr && TE::Object::op_Implicit(checker))
            checker->OnAssetsLoaded(files);
    };
    // A failed load is answered with an empty file map, which ends as result -1; progress reports
    // are ignored.
    assets->load({rt::StringToUtf8(m_assetName)}, answer,
                 [answer](const game::Assets::Names&, const game::Assets::Names&) { answer({}); },
                 [](const std::map<std::string, std::string>&, const game::Assets::Names&, double, double) {});
}

void UpdateChecker::OnAssetsLoaded(const std::map<std::string, std::string>& files)
{
    if (m_resultCallback == nullptr)
        return; // the timeout answered already: no second callback
    if (m_timedOut)
    {
        Finish(-1);
        return;
    }
    int32_t result = -1;
    const auto found = files.find(rt::StringToUtf8(m_assetName));
    if (found != files.end())
    {
        // A file that cannot be opened reads as empty text, for which Evaluate gives -1.
        std::ifstream in(found->second, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        result = UpdateCheck::Evaluate(rt::StringNewWithLength(text.data(), text.size()));
    }
    Finish(result);
}

void UpdateChecker::OnTimeout()
{
    Finish(-1);
    m_timedOut = true;
}

// Polls real time once per resume, so a paused or slowed game does not stretch the wait. If an
// answer came in the meantime, m_loading is false and nothing happens.
rt::Iterator UpdateChecker::TimeoutAfter(float seconds)
{
    const float end = TE::Time::get_realtimeSinceStartup() + seconds;
    while (TE::Time::get_realtimeSinceStartup() < end)
        co_yield nullptr;
    if (m_loading)
        OnTimeout();
}

// The date is stored when it splits into three positive numbers at the hyphens; whether such a day
// exists in the calendar is not tested. The answer itself is recorded with or without a usable
// date.
void UpdateChecker::OnAnswerAccepted(rt::String* date)
{
    m_answerPending = false;
    const std::vector<std::string> parts =
        update_check::Split(date == nullptr ? std::string() : rt::StringToUtf8(date), '-');
    int64_t year = 0, month = 0, day = 0;
    if (parts.size() == 3 && update_check::ReadInt(parts[0], &year) && update_check::ReadInt(parts[1], &month) &&
        update_check::ReadInt(parts[2], &day) && year > 0 && month > 0 && day > 0 && update_check::ProgressOpen())
        GameProgress::SetString(update_check::Key(UpdateCheck::kAnswerDateKey), date, UpdateCheck::kLocalStore);
    // The stored answer is 2 for accepted and 1 for declined.
    if (update_check::ProgressOpen())
        GameProgress::SetInt(update_check::Key(UpdateCheck::kAnswerKey), 2, UpdateCheck::kLocalStore);
    if (m_answerCallback != nullptr)
        m_answerCallback->Invoke(true);
}

void UpdateChecker::OnAnswerDeclined()
{
    m_answerPending = false;
    if (update_check::ProgressOpen())
        GameProgress::SetInt(update_check::Key(UpdateCheck::kAnswerKey), 1, UpdateCheck::kLocalStore);
    if (m_answerCallback != nullptr)
        m_answerCallback->Invoke(false);
}

// State 2 is decided with at least one second left, so a remaining time of 0 means the period
// ended while the app was running. A running check or an open answer holds the removal back.
void UpdateChecker::Update()
{
    if (update_check::Editor() || m_loading || m_answerPending)
        return;
    if (UpdateCheck::get_State() == 2 && UpdateCheck::GetRemainingSeconds() == 0)
        TE::Object::Destroy(get_gameObject());
}

void UpdateChecker::RegisterClass(rt::Image* image)
{
    using C = UpdateChecker;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::RegisterDelegate<UpdateResultCallback>(image, game::kGameNamespace, "UpdateResultCallback");
    rt::RegisterDelegate<UpdateAnswerCallback>(image, game::kGameNamespace, "UpdateAnswerCallback");
    rt::ClassBuilder<C, TE::MonoBehaviour>(image, game::kGameNamespace, "UpdateChecker",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(C, m_result, P)
        .TORVO_RT_FIELD(C, m_loading, P)
        .TORVO_RT_FIELD(C, m_timedOut, P)
        .TORVO_RT_FIELD(C, m_answerPending, P)
        .TORVO_RT_FIELD(C, m_value, P)
        .TORVO_RT_FIELD(C, m_assetName, P)
        .TORVO_RT_FIELD(C, m_answerCallback, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(C, m_resultCallback, P)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, StartCheck)
        .TORVO_RT_METHOD(C, OnTimeout)
        .TORVO_RT_METHOD(C, OnAnswerAccepted)
        .TORVO_RT_METHOD(C, OnAnswerDeclined)
        .TORVO_RT_METHOD(C, Update)
        .TORVO_RT_METHOD(C, TimeoutAfter);
}

// ParseVersionText is registered under the name "ParseVersion", because it is the overload that
// takes a runtime string.
void UpdateCheck::RegisterClass(rt::Image* image)
{
    using U = UpdateCheck;
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<U>(image, game::kGameNamespace, "UpdateCheck", rt::TypeAttr::Public)
        .TORVO_RT_STATIC_FIELD(U, s_enabled, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(U, s_graceInterval, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(U, s_state, rt::FieldAttr::Private)
        .TORVO_RT_METHOD(U, get_State, St)
        .TORVO_RT_METHOD(U, SetState, St)
        .TORVO_RT_METHOD(U, get_LatestVersion, St)
        .TORVO_RT_METHOD(U, get_MinimumVersion, St)
        .TORVO_RT_METHOD(U, get_FirstFlag, St)
        .TORVO_RT_METHOD(U, get_NotSecondFlag, St)
        .method<&U::ParseVersionText>("ParseVersion", St)
        .TORVO_RT_METHOD(U, GetRemainingSeconds, St)
        .TORVO_RT_METHOD(U, IsOsAtLeast, St)
        .TORVO_RT_METHOD(U, Evaluate, St);
}
