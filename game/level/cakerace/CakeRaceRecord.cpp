/*
 * Turns a run's record into JSON text and back, and computes its score. Writing goes through one
 * shared builder, so the compact and the readable form differ only in their line breaks. Reading
 * collects what it can into a fresh record and settles validity at the end, so a caller has to
 * check the flag before relying on the fields. Scoring rates each stored time on its own and then
 * adds the results up within the int range.
 */
#include "game/level/cakerace/CakeRaceRecord.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

#include "game/core/GameConstants.h"
#include "game/core/JsonParser.h"
#include "game/ui/GameConfiguration.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"

namespace cake_race_record
{
// Works on UTF-8 bytes: bytes of 0x80 and above pass through unchanged, so names in other scripts
// stay readable in the output.
std::string Escaped(rt::String* text)
{
    std::string out;
    for (char c : rt::StringToUtf8(text))
    {
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += c;
        }
        else if (static_cast<unsigned char>(c) < 0x20)
        {
            // Eight bytes hold the backslash, the u, four hex digits and the terminator, seven in
            // all. The branch admits only values below 0x20, so the cast cannot widen a negative
            // char into more digits.
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(c));
            out += code;
        }
        else
            out += c;
    }
    return out;
}

bool ParseInt(rt::String* text, int32_t* value)
{
    return text != nullptr && rt::Int32TryParse(text, value, true);
}

// The member's value as text: false when absent; a value that is no JSON string fails the reading.
struct ReadFailure
{
};

rt::String* TextMember(rt::Hashtable* table, const char* name, bool* present)
{
    rt::String* key = rt::StringNew(name);
    *present = table->ContainsKey(key);
    if (!*present)
        return nullptr;
    auto* text = rt::As<rt::String>(table->get_Item(key));
    // A bare JSON number such as "level":2 ends up here too, because this format keeps its values
    // as strings.
    if (text == nullptr)
        throw ReadFailure{};
    return text;
}

std::string Document(CakeRaceRecord* record, const char* open, const char* separator, const char* close)
{
    std::string json = open;
    // The values are inserted as given, so free text must go through Escaped first; numbers need
    // no escaping.
    auto member = [&](const char* name, const std::string& value, bool last) {
        json += std::string("\"") + name + "\":\"" + value + "\"";
        if (!last)
            json += separator;
    };
    member(CakeRaceRecord::kIdentifierMember, Escaped(record->m_raceIdentifier), false);
    member(CakeRaceRecord::kNameMember, Escaped(record->m_playerName), false);
    member(CakeRaceRecord::kLevelMember, std::to_string(record->m_playerLevel), false);
    member(CakeRaceRecord::kBonusMember, record->m_bonus ? "1" : "0", false);
    json += std::string("\"") + CakeRaceRecord::kCakesMember + "\":{";
    bool first = true;
    // Without a map the member is still written, as an empty object, because FromJson treats a
    // missing cakes member as invalid.
    if (record->m_cakeTimes != nullptr)
        for (auto entry : *record->m_cakeTimes)
        {
            if (!first)
                json += ",";
            first = false;
            json += "\"" + std::to_string(entry.Key) + "\":\"" + std::to_string(entry.Value) + "\"";
        }
    json += "}";
    json += close;
    return json;
}
} // namespace cake_race_record

void CakeRaceRecord::Ctor(rt::String* identifier, rt::String* name, int32_t level, bool bonus,
                          rt::Dictionary<int32_t, int32_t>* cakeTimes)
{
    m_raceIdentifier = identifier;
    m_playerName = name;
    m_playerLevel = level;
    m_bonus = bonus;
    m_cakeTimes = cakeTimes;
    m_isValid = true;
}

// Members are read in a fixed order, and a ReadFailure stops at the first bad one. What was read
// before it stays in the record, so an invalid record can be partly filled.
CakeRaceRecord* CakeRaceRecord::FromJson(rt::String* text)
{
    using namespace cake_race_record;
    auto* record = rt::NewObject<CakeRaceRecord>();
    rt::Hashtable* table = text == nullptr ? nullptr : rt::As<rt::Hashtable>(JsonParser::Decode(text));
    if (table == nullptr)
        return record;
    bool valid = true;
    try
    {
        bool present = false;
        rt::String* identifier = TextMember(table, kIdentifierMember, &present);
        if (present)
            record->m_raceIdentifier = identifier;
        else
            valid = false;
        rt::String* name = TextMember(table, kNameMember, &present);
        if (present)
            record->m_playerName = name;
        else
            valid = false;
        rt::String* level = TextMember(table, kLevelMember, &present);
        if (!present)
            valid = false;
        else if (!ParseInt(level, &record->m_playerLevel))
            record->m_playerLevel = 0;
        rt::String* bonus = TextMember(table, kBonusMember, &present);
        int32_t bonusValue = 0;
        // The bonus is the one optional member: absent or unreadable text leaves the flag unset
        // and the record valid.
        if (present && ParseInt(bonus, &bonusValue))
            record->m_bonus = bonusValue != 0;
        record->m_cakeTimes = rt::NewObject<rt::Dictionary<int32_t, int32_t>>();
        rt::String* cakesKey = rt::StringNew(kCakesMember);
        auto* cakes = table->ContainsKey(cakesKey) ? rt::As<rt::Hashtable>(table->get_Item(cakesKey)) : nullptr;
        if (cakes == nullptr)
            valid = false;
        else
        {
            rt::ArrayList* keys = cakes->get_Keys();
            for (int32_t i = 0; i < keys->get_Count(); ++i)
            {
                auto* memberName = rt::As<rt::String>(keys->get_Item(i));
                auto* value = rt::As<rt::String>(cakes->get_Item(keys->get_Item(i)));
                if (value == nullptr)
                    throw ReadFailure{};
                int32_t key = 0;
                int32_t time = 0;
                // An entry whose name or value is no integer is skipped, and the other entries
                // still count.
                if (!ParseInt(memberName, &key) || !ParseInt(value, &time))
                    continue;
                // Different member names can parse to the same number, as "1" and "01" do; such a
                // document is refused instead of letting one time win.
                if (record->m_cakeTimes->ContainsKey(key))
                    throw ReadFailure{};
                record->m_cakeTimes->Add(key, time);
            }
        }
    }
    catch (const ReadFailure&)
    {
        valid = false;
    }
    record->m_isValid = valid;
    return record;
}

rt::String* CakeRaceRecord::get_DisplayName()
{
    const std::string name = rt::StringToUtf8(m_playerName);
    if (name.empty())
        return rt::StringNew(kDefaultName);
    const size_t bar = name.find('|');
    if (bar == std::string::npos)
        return m_playerName;
    return rt::StringNew(name.substr(0, bar).c_str());
}

int32_t CakeRaceRecord::get_EntryCount()
{
    return m_cakeTimes == nullptr ? 0 : m_cakeTimes->get_Count();
}

// Leaves out the end entry. With the keys 0, 1 and -1 stored, get_EntryCount gives 3 and this
// gives 2.
int32_t CakeRaceRecord::get_CollectedCakeCount()
{
    int32_t count = 0;
    if (m_cakeTimes != nullptr)
        for (auto entry : *m_cakeTimes)
            if (IsCakeKey(entry.Key))
                ++count;
    return count;
}

int32_t CakeRaceRecord::GetTime(int32_t key)
{
    int32_t value = -1;
    if (m_cakeTimes != nullptr && m_cakeTimes->TryGetValue(key, &value))
        return value;
    return -1;
}

// Replaces an earlier time for the same key. The map may still be null after construction, so the
// first write creates it.
void CakeRaceRecord::SetTime(int32_t key, int32_t value)
{
    if (m_cakeTimes == nullptr)
        m_cakeTimes = rt::NewObject<rt::Dictionary<int32_t, int32_t>>();
    m_cakeTimes->set_Item(key, value);
}

int32_t CakeRaceRecord::EntryScore(bool negativeKey, int32_t value, int32_t level, bool bonus)
{
    float factor = GameConfiguration::GetValue<float>(rt::StringNew(kConfigSection), rt::StringNew(kBonusFactorKey));
    // Written as a negated comparison so that NaN also falls back to 1.
    if (!(factor >= 1.0f))
        factor = 1.0f;
    // An infinite factor would turn a value of 0 into NaN in the product below.
    if (factor > FLT_MAX)
        factor = FLT_MAX;
    const float entryFactor = negativeKey ? 0.1f : 1.0f;
    const float levelFactor = static_cast<float>(level < 1 ? 1 : (level > kMaxLevel ? kMaxLevel : level));
    // With value 700, level 2 and no bonus this gives 1400; an end entry of 250 at level 2 gives
    // 0.1 × 250 × 2 = 50.
    float product = entryFactor * static_cast<float>(value);
    product = product * levelFactor;
    product = product * (bonus ? factor : 1.0f);
    const float floored = std::floor(product);
    if (std::isnan(floored))
        return 0;
    // The bound is 2 to the 31st, which a float holds exactly while INT32_MAX it does not. Casting
    // a float outside the int range is undefined, hence both checks before the cast.
    if (floored >= 2147483648.0f)
        return INT32_MAX;
    if (floored < -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(floored);
}

int32_t CakeRaceRecord::TotalScore(CakeRaceRecord* record)
{
    if (record == nullptr || record->m_cakeTimes == nullptr)
        return 0;
    // Summed in 64 bits, since several saturated entries would overflow an int. Each entry is
    // floored before the addition: 700, 300 and an end time of 250 at level 2 without bonus give
    // 1400 + 600 + 50 = 2050.
    int64_t total = 0;
    for (auto entry : *record->m_cakeTimes)
        total += EntryScore(entry.Key < 0, entry.Value, record->m_playerLevel, record->m_bonus);
    if (total > INT32_MAX)
        return INT32_MAX;
    if (total < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(total);
}

rt::String* CakeRaceRecord::ToJson()
{
    return rt::StringNew(cake_race_record::Document(this, "{", ",", "}").c_str());
}

rt::String* CakeRaceRecord::ToReadableJson()
{
    return rt::StringNew(cake_race_record::Document(this, "{\n", ",\n", "\n}").c_str());
}

void CakeRaceRecord::RegisterClass(rt::Image* image)
{
    using R = CakeRaceRecord;
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    // The cast at the constructor picks the parameterless Ctor from the two overloads. The time
    // map is marked as not serialized; it travels through the JSON form.
    rt::ClassBuilder<R>(image, game::kGameNamespace, "CakeRaceRecord", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(R, m_raceIdentifier)
        .TORVO_RT_FIELD(R, m_playerName)
        .TORVO_RT_FIELD(R, m_playerLevel)
        .TORVO_RT_FIELD(R, m_bonus)
        .TORVO_RT_FIELD(R, m_cakeTimes, rt::FieldAttr::Public | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(R, m_isValid)
        .constructor<static_cast<void (R::*)()>(&R::Ctor)>()
        .TORVO_RT_METHOD(R, FromJson, St)
        .TORVO_RT_METHOD(R, ToJson)
        .TORVO_RT_METHOD(R, get_DisplayName)
        .TORVO_RT_METHOD(R, EntryScore, St)
        .TORVO_RT_METHOD(R, TotalScore, St);
}
