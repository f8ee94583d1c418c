/*
 * Loads two remote JSON texts into lookup tables and answers which challenge type a slot has on a
 * date. The constructor starts both loads; each callback parses its text, records whether that
 * worked and resets its loader. Both parsers share one path: decode the text, replace the table,
 * then convert and add the members one by one. GetType asks the per-date table first and falls
 * back to the weekday table, and it can be called before the loads end.
 */
#include "game/liveops/ChallengeSchedule.h"

#include <charconv>
#include <string>

#include "engine/scripting/api/core/Logging.h"
#include "game/core/GameConstants.h"
#include "game/core/JsonParser.h"
#include "game/core/WeightTables.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/ui/RemoteContentLoader.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
// The member name as a whole decimal integer of type T; anything else is a format error.
template <class T> T ParseKey(rt::String* name)
{
    // The whole text must be used up: "12a" stops at the "a" and is refused, as are an empty name,
    // a leading space or plus sign, and a number too large for T. A minus sign is accepted for
    // signed types, so a caller must check the range itself.
    const std::string text = rt::StringToUtf8(name);
    T value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        rt::RaiseFormatException("The schedule key \"%s\" is not an integer.", text.c_str());
    return value;
}

// Converts one member's array in order, so an element's index is its slot. An empty array is valid
// and gives a row without slots.
rt::Array<int32_t>* ReadTypes(rt::Object* value, rt::String* name)
{
    auto* list = rt::As<rt::ArrayList>(value);
    if (list == nullptr)
        rt::RaiseFormatException("The schedule entry \"%s\" is not an array.", rt::StringToUtf8(name).c_str());
    auto* types = rt::NewArray<int32_t>(list->get_Count());
    for (int32_t i = 0; i < list->get_Count(); ++i)
        types->Data()[i] = game::ConfigToInt32(list->get_Item(i));
    return types;
}

// Reads every member into the table through `add`; the first damage logs one line and stops.
template <class Add> bool ReadMembers(rt::Hashtable* root, const char* what, Add add)
{
    try
    {
        // A text can be valid JSON and still not be an object; TryParseJson then succeeds with a
        // null dictionary, which is reported here.
        if (root == nullptr)
            rt::RaiseFormatException("The %s schedule is not a JSON object.", what);
        rt::ArrayList* names = root->get_Keys();
        for (int32_t i = 0; i < names->get_Count(); ++i)
        {
            auto* name = rt::As<rt::String>(names->get_Item(i));
            // The types are converted before `add` runs, so a member with a bad array never
            // reaches the table, while those added before it stay.
            add(name, ReadTypes(root->get_Item(name), name));
        }
        return true;
    }
    catch (const rt::ManagedException& e)
    {
        TorvoEngine::Debug::LogError(
            rt::StringNew(("ChallengeSchedule: the " + std::string(what) + " schedule was not loaded: " + e.Message())
                              .c_str()));
        return false;
    }
}
} // namespace

void ChallengeSchedule::Ctor()
{
    // The tables must exist before the loads start, because GetType reads them without a null
    // check.
    m_dateTable = rt::NewObject<rt::Dictionary<int64_t, rt::Array<int32_t>*>>();
    m_weekdayTable = rt::NewObject<rt::Dictionary<int32_t, rt::Array<int32_t>*>>();
    m_datesLoader = rt::NewObject<RemoteContentLoader>(rt::StringNew(kDatesFile), rt::StringNew(kDatesKeyText));
    m_weekdaysLoader =
        rt::NewObject<RemoteContentLoader>(rt::StringNew(kWeekdaysFile), rt::StringNew(kWeekdaysKeyText));
    m_datesLoader->Load(rt::NewDelegate<RemoteContentCallback, &ChallengeSchedule::OnDatesLoaded>(this),
                        rt::NewDelegate<GameAction, &ChallengeSchedule::OnDatesFailed>(this));
    m_weekdaysLoader->Load(rt::NewDelegate<RemoteContentCallback, &ChallengeSchedule::OnWeekdaysLoaded>(this),
                           rt::NewDelegate<GameAction, &ChallengeSchedule::OnWeekdaysFailed>(this));
}

void ChallengeSchedule::OnDatesLoaded(rt::String* text)
{
    // A text that fails to parse leaves the flag false, and IsLoaded with it, even though the
    // download succeeded.
    m_datesLoaded = ParseDates(text);
    m_datesLoader->Reset();
}

// The flag stays as it was and the table is kept, so GetType goes on with what it has, such as the
// weekday table.
void ChallengeSchedule::OnDatesFailed()
{
    m_datesLoader->Reset();
}

void ChallengeSchedule::OnWeekdaysLoaded(rt::String* text)
{
    m_weekdaysLoaded = ParseWeekdays(text);
    m_weekdaysLoader->Reset();
}

void ChallengeSchedule::OnWeekdaysFailed()
{
    m_weekdaysLoader->Reset();
}

// True means only that the text was valid JSON. For an array or a plain value the result is still
// true, with `dictionary` null.
bool ChallengeSchedule::TryParseJson(rt::String* text, rt::Hashtable** dictionary)
{
    *dictionary = nullptr;
    rt::Object* value = JsonParser::Decode(text);
    // The error position is a static field of the parser, so it has to be read before anything
    // else is decoded.
    if (text == nullptr || JsonParser::s_errorPosition >= 0)
        return false;
    *dictionary = rt::As<rt::Hashtable>(value);
    return true;
}

bool ChallengeSchedule::ParseDates(rt::String* text)
{
    // An empty text is a valid schedule without special dates: it counts as loaded and leaves the
    // table alone. The weekday text has no such exception.
    if (rt::StringLength(text) == 0)
        return true;
    rt::Hashtable* root = nullptr;
    if (!TryParseJson(text, &root))
    {
        TorvoEngine::Debug::LogError(rt::StringNew("ChallengeSchedule: the per-date schedule is not JSON."));
        return false;
    }
    // The old table is dropped only once the text has proved to be JSON; a text that does not
    // decode leaves it in use.
    m_dateTable = rt::NewObject<rt::Dictionary<int64_t, rt::Array<int32_t>*>>();
    return ReadMembers(root, "per-date",
                       [this](rt::String* name, rt::Array<int32_t>* types)
                       {
                           const int64_t ticks = ParseKey<int64_t>(name);
                           // Keeps the keys within the tick counts a date-time value can have, as
                           // GetType looks them up by such a value.
                           if (ticks < 0 || ticks > rt::kMaxDateTicks)
                               rt::RaiseFormatException("The schedule date \"%s\" is out of range.",
                                                        rt::StringToUtf8(name).c_str());
                           m_dateTable->Add(ticks, types);
                       });
}

bool ChallengeSchedule::ParseWeekdays(rt::String* text)
{
    rt::Hashtable* root = nullptr;
    if (!TryParseJson(text, &root))
    {
        TorvoEngine::Debug::LogError(rt::StringNew("ChallengeSchedule: the per-weekday schedule is not JSON."));
        return false;
    }
    m_weekdayTable = rt::NewObject<rt::Dictionary<int32_t, rt::Array<int32_t>*>>();
    // The key is not limited to 0 to 6 here; one outside that range is stored but matches no day
    // of the week.
    return ReadMembers(root, "per-weekday", [this](rt::String* name, rt::Array<int32_t>* types)
                       { m_weekdayTable->Add(ParseKey<int32_t>(name), types); });
}

// The date must equal a key to the tick, so a value with another time of day misses its per-date
// row. A row too short for the slot also falls through: with date row [3, 5] and weekday row [1,
// 1, 4], slot 1 gives 5 and slot 2 gives 4. A negative slot, or one in neither row, gives 0.
int32_t ChallengeSchedule::GetType(rt::DateTime date, int32_t slot)
{
    rt::Array<int32_t>* types = nullptr;
    if (slot >= 0 && m_dateTable->TryGetValue(date.get_Ticks(), &types) && slot < types->Length())
        return types->Data()[slot];
    if (slot >= 0 && m_weekdayTable->TryGetValue(static_cast<int32_t>(date.get_DayOfWeek()), &types))
        return slot < types->Length() ? types->Data()[slot] : 0;
    return 0;
}

void ChallengeSchedule::RegisterClass(rt::Image* image)
{
    using C = ChallengeSchedule;
    constexpr uint32_t Priv = rt::FieldAttr::Private;
    rt::ClassBuilder<C>(image, game::kGameNamespace, "ChallengeSchedule", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(C, m_datesLoader, Priv)
        .TORVO_RT_FIELD(C, m_weekdaysLoader, Priv)
        .TORVO_RT_FIELD(C, m_dateTable, Priv)
        .TORVO_RT_FIELD(C, m_weekdayTable, Priv)
        .TORVO_RT_FIELD(C, m_datesLoaded, Priv)
        .TORVO_RT_FIELD(C, m_weekdaysLoaded, Priv)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, IsLoaded)
        .TORVO_RT_METHOD(C, OnDatesLoaded)
        .TORVO_RT_METHOD(C, OnDatesFailed)
        .TORVO_RT_METHOD(C, OnWeekdaysLoaded)
        .TORVO_RT_METHOD(C, OnWeekdaysFailed)
        .TORVO_RT_METHOD(C, ParseDates)
        .TORVO_RT_METHOD(C, ParseWeekdays)
        .TORVO_RT_METHOD(C, GetType);
}
