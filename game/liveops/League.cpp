/*
 * Works out league tiers, rewards and item slots from stored progress and configuration, and
 * carries leaderboard and player-record queries to a backend client. A request stores its two
 * handlers under a serial number; the client's callbacks hold only that number and fetch the
 * handlers through Release, so a dropped request ends silently. LeagueBackend installs a client in
 * Awake if there is none, fills it from JSON, pumps it every frame and takes it down in OnDestroy.
 * The requests, the player getters and LoadData go through the currently installed client and cope
 * with there being none.
 */
#include "game/liveops/League.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Resources.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/core/JsonParser.h"
#include "game/flow/ConfigData.h"
#include "game/ui/GameConfiguration.h"
#include "platform/backend/GameBackend.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Collections.h"

namespace TE = TorvoEngine;

namespace league
{
rt::String* S(const std::string& text)
{
    // Passed as a C string, so a text with a zero byte inside ends there.
    return rt::StringNew(text.c_str());
}
void Warn(const std::string& text)
{
    TE::Debug::LogWarning(S("League: " + text));
}
std::string Format(const char* format, const std::string& value)
{
    std::string text = format;
    // Replaces the first placeholder only; a format without one comes back unchanged.
    if (const size_t at = text.find("{0}"); at != std::string::npos)
        text.replace(at, 3, value);
    return text;
}
// The backend client of the component, owned by the live component (the first one made).
backend::GameBackend*& Owned()
{
    // Handed out by reference so that Awake and OnDestroy can assign it. It stays null when Awake
    // finds a backend already installed, and then there is nothing here to delete.
    static backend::GameBackend* owned = nullptr;
    return owned;
}
// A number of the JSON tree as a 32-bit integer, held to the range; false when it is not a number.
bool ToInt(rt::Object* value, int32_t* out)
{
    // Only a boxed double counts as a number here; on false the output is left untouched.
    if (value == nullptr || rt::ObjectGetClass(value) != rt::ClassOf<double>())
        return false;
    const double d = rt::UnboxValue<double>(value);
    // NaN would pass both range comparisons below and reach the cast, which is undefined for it.
    // Values outside the range are held for the same reason, and fractions are cut toward zero, so
    // 3.9 gives 3.
    if (std::isnan(d))
        return false;
    *out = d >= 2147483647.0 ? INT32_MAX : d <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(d);
    return true;
}
std::string Text(rt::Object* value)
{
    // A null or a value that is not a string gives an empty text, so callers need one emptiness
    // test for missing and mistyped fields.
    auto* text = rt::As<rt::String>(value);
    return text != nullptr ? rt::StringToUtf8(text) : std::string();
}
rt::Object* Get(rt::Hashtable* table, const char* key)
{
    // A null table is accepted, so a lookup inside a missing parent object simply finds nothing.
    return table != nullptr ? table->get_Item(rt::StringNew(key)) : nullptr;
}

// Cuts a name to the longest shown length (by UTF-8 characters).
std::string CutName(const std::string& name)
{
    int32_t characters = 0;
    // Bytes of the form 10xxxxxx continue a character and are not counted. The cut falls on the
    // first byte of the first character too many, so no character is split: with a limit of 2,
    // "aéb" would be cut to "aé", three bytes.
    for (size_t i = 0; i < name.size(); ++i)
        if ((static_cast<unsigned char>(name[i]) & 0xC0) != 0x80 && ++characters > LeagueBackend::kMaxNameLength)
            return name.substr(0, i);
    return name;
}

// The client's entries as the game's, bad ones skipped, more than `maxCount` dropped.
rt::List<LeagueEntry*>* ToEntries(const std::vector<backend::LeaderboardEntry>& entries, int32_t maxCount)
{
    auto* list = rt::NewObject<rt::List<LeagueEntry*>>();
    int32_t skipped = 0, cut = 0;
    for (const backend::LeaderboardEntry& entry : entries)
    {
        // Checked before the limit, so a bad entry does not use up one of the places, and one past
        // the limit is reported as skipped, not as dropped.
        if (entry.playerId.empty() || entry.position < 0)
        {
            ++skipped;
            continue;
        }
        if (list->get_Count() >= maxCount)
        {
            ++cut;
            continue;
        }
        std::string name = CutName(entry.displayName);
        list->Add(rt::NewObject<LeagueEntry>(S(entry.playerId), S(name), entry.value, entry.position));
    }
    if (skipped > 0)
        Warn(std::to_string(skipped) + " entries without an identifier or with a negative position skipped");
    if (cut > 0)
        Warn(std::to_string(cut) + " entries past the asked " + std::to_string(maxCount) + " dropped");
    return list;
}
} // namespace league

void LeagueEntry::Ctor(rt::String* playerId, rt::String* displayName, int32_t value, int32_t position)
{
    m_playerId = playerId;
    m_displayName = displayName;
    m_value = value;
    m_position = position;
}

int32_t LeagueRules::GetCurrentTier()
{
    const int32_t tier = GameProgress::GetInt(league::S(kTierKey), 1, GameProgress::kLocal, nullptr);
    // A stored value outside the range is held to it, so callers get a tier from 1 to kTierCount.
    return std::clamp(tier, 1, kTierCount);
}

int32_t LeagueRules::ComputeTier()
{
    const int32_t value = GameProgress::GetTotalStars();
    // From the top down, so the highest tier whose threshold is reached wins; a tier without a
    // configured threshold is passed over. With thresholds 0, 50 and 120 for tiers 1 to 3, 90
    // stars fail the third and give tier 2.
    for (int32_t tier = kTierCount; tier >= 1; --tier)
    {
        rt::String* key = league::S(std::to_string(tier));
        if (GameConfiguration::HasValue(RT_STR(kTierThresholdSection), key) &&
            value >= GameConfiguration::GetValue<int32_t>(RT_STR(kTierThresholdSection), key))
            return tier;
    }
    return 1;
}

int32_t LeagueRules::GetLeagueCounter()
{
    return GameProgress::GetInt(league::S(kCounterKey), 0, GameProgress::kLocal, nullptr);
}

int32_t LeagueRules::GetRewardAmount(int32_t tier, int32_t place)
{
    if (place < 1)
        return 0;
    ConfigData* section = GameConfiguration::GetSection(RT_STR(kRewardSection));
    if (section == nullptr)
        return 0;
    // A threshold of -1 means that no row has matched yet; accepted thresholds are above 0.
    int64_t bestThreshold = -1, amount = 0;
    for (int32_t i = 0; i < section->get_Count(); ++i)
    {
        const std::string key = rt::StringToUtf8(section->m_keys->get_Item(i));
        const std::string value = rt::StringToUtf8(section->m_values->get_Item(i));
        char* end = nullptr;
        const long long threshold = std::strtoll(key.c_str(), &end, 10);
        // The whole key has to be a number. Rows that end before the place do not cover it.
        if (end == key.c_str() || *end != '\0' || threshold <= 0 || threshold < place)
            continue;
        // The smallest threshold that covers the place wins, whatever the order of the rows: with
        // keys 10, 1 and 3, place 2 takes the row of 3 and place 11 gets nothing. Of two equal
        // thresholds the first is kept.
        if (bestThreshold < 0 || threshold < bestThreshold)
        {
            bestThreshold = threshold;
            amount = std::strtoll(value.c_str(), nullptr, 10);
        }
    }
    if (bestThreshold < 0)
        return 0;
    int32_t percent = 0;
    // A tier without a bonus entry keeps 0 percent, which pays the plain amount.
    if (rt::String* key = league::S(std::to_string(tier)); GameConfiguration::HasValue(RT_STR(kBonusSection), key))
        percent = GameConfiguration::GetValue<int32_t>(RT_STR(kBonusSection), key);
    const double total = static_cast<double>(amount) + static_cast<double>(amount) * percent / 100.0;
    // In the default rounding mode halves go to the even number: 50 with 25 percent is 62.5 and
    // pays 62, while 150 with 25 percent is 187.5 and pays 188. The result is then held to the
    // 32-bit range before the cast.
    const double rounded = std::nearbyint(total);
    return rounded >= 2147483647.0 ? INT32_MAX : rounded <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(rounded);
}

int32_t LeagueRules::GetRewardKind(int32_t tier, int32_t place)
{
    // Places past the fifth have no kind even where GetRewardAmount still pays an amount; the -1
    // gives a null name in GetRewardKindName.
    if (place < 1 || place > 5)
        return -1;
    rt::String* key = league::S(std::to_string(tier));
    if (!GameConfiguration::HasValue(RT_STR(kKindSection), key))
        return -1;
    return GameConfiguration::GetValue<int32_t>(RT_STR(kKindSection), key);
}

bool LeagueRules::IsItemForSlot(int32_t slot, rt::String* descriptor, bool)
{
    if (descriptor == nullptr || slot < 0 || slot >= LeagueBackend::kItemSlots)
        return false;
    const std::string text = rt::StringToUtf8(descriptor);
    // The first letter alone decides, from a capital 'A' for slot 0 upward, one letter per slot.
    // The unnamed last parameter has no effect.
    return !text.empty() && text[0] == static_cast<char>('A' + slot);
}

rt::String* LeagueRules::GetRewardKindName(int32_t kind)
{
    return kind >= 0 && kind < kRewardKindCount ? league::S(kRewardKindNames[kind]) : nullptr;
}

void LeagueItem::Ctor(rt::String* text)
{
    // Set to the invalid state first, so each early return below leaves an empty descriptor, level
    // 0 and the invalid mark.
    m_descriptor = league::S("");
    m_level = 0;
    m_valid = false;
    const std::string stored = text != nullptr ? rt::StringToUtf8(text) : "";
    const size_t colon = stored.find(':');
    // Without a colon the position is npos and the whole text is the descriptor: "A12:7" gives
    // "A12" with level 7, and "A12" alone gives level 0.
    const std::string descriptor = stored.substr(0, colon);
    if (descriptor.empty() || descriptor.size() > static_cast<size_t>(kMaxDescriptor))
        return;
    for (const char c : descriptor)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            return;
    int32_t level = 0;
    if (colon != std::string::npos)
    {
        const std::string digits = stored.substr(colon + 1);
        // A colon must be followed by one to three digits, so "A12:" and "A12:1000" are both
        // invalid. The limit keeps the level at 999 or less, and the sum below cannot overflow.
        if (digits.empty() || digits.size() > 3)
            return;
        for (const char c : digits)
        {
            if (c < '0' || c > '9')
                return;
            level = level * 10 + (c - '0');
        }
    }
    // Written only after all checks have passed, so a descriptor and its level are taken together
    // or not at all.
    m_descriptor = league::S(descriptor);
    m_level = level;
    m_valid = true;
}

rt::String* LeagueRules::GetTierName(int32_t tier)
{
    // Any tier out of range takes entry 0. The table therefore needs kTierCount + 1 entries, with
    // the tier as the index.
    return league::S(kTierNames[tier >= 0 && tier <= kTierCount ? tier : 0]);
}

rt::String* LeagueBackend::GetStatisticName(int32_t tier, bool flag)
{
    const std::string name = rt::StringToUtf8(LeagueRules::GetTierName(tier));
    if (tier < 1 || tier > LeagueRules::kTierCount)
        return league::S(name);
    // The parity of the counter decides which of two names the flag picks, so they trade places
    // each time the counter goes up by one. With counter 4, true gives the weekly form and false
    // the plain name; with counter 5 it is the other way round.
    const bool even = LeagueRules::GetLeagueCounter() % 2 == 0;
    return league::S(even == flag ? league::Format(kWeeklyFormat, name) : name);
}

rt::String* LeagueBackend::GetRecordKey(int32_t slot)
{
    return league::S(league::Format(kRecordKeyFormat, std::to_string(slot)));
}

namespace league
{
// The live requests: their serials in s_live order (the list roots the handlers).
std::vector<int32_t>& Serials()
{
    // The serial at index i belongs to the answer at 2i and the failure at 2i + 1 in s_live. Both
    // lists have to change together or requests get each other's handlers.
    static std::vector<int32_t> serials;
    return serials;
}
int32_t Keep(rt::Object* answer, rt::Object* failure)
{
    if (LeagueBackend::s_live == nullptr)
        LeagueBackend::s_live = rt::NewObject<rt::List<rt::Object*>>();
    // The counter goes on after DropRequests, so a late callback of a dropped request does not
    // match a newer one.
    const int32_t serial = ++LeagueBackend::s_nextRequest;
    // Null handlers are stored as well, since leaving one out would break the pairing by index.
    LeagueBackend::s_live->Add(answer);
    LeagueBackend::s_live->Add(failure);
    Serials().push_back(serial);
    return serial;
}
// The handlers of a live request, which then leaves the list; false when it was dropped.
bool Release(int32_t serial, rt::Object** answer, rt::Object** failure)
{
    std::vector<int32_t>& serials = Serials();
    const auto at = std::find(serials.begin(), serials.end(), serial);
    if (at == serials.end() || LeagueBackend::s_live == nullptr)
        return false;
    const int32_t index = static_cast<int32_t>(at - serials.begin());
    *answer = LeagueBackend::s_live->get_Item(2 * index);
    *failure = LeagueBackend::s_live->get_Item(2 * index + 1);
    // The same index twice: after the first removal the failure handler has moved into the place
    // of the answer.
    LeagueBackend::s_live->RemoveAt(2 * index);
    LeagueBackend::s_live->RemoveAt(2 * index);
    serials.erase(at);
    return true;
}
void Fail(rt::Object* failure)
{
    // The cast is unchecked and relies on the handler coming from the failure half of a pair. A
    // caller may pass no failure handler.
    if (auto* f = static_cast<LeagueFailure*>(failure))
        f->Invoke();
}
backend::GameBackend::Failure FailureOf(int32_t serial)
{
    // Captures the serial and not the handlers. Whichever callback comes first releases the
    // request, so a second one finds nothing, calls no handler and logs no warning.
    return [serial](int code, const std::string& message)
    {
        rt::Object *answer = nullptr, *failure = nullptr;
        if (!Release(serial, &answer, &failure))
            return;
        Warn("query failed: " + std::to_string(code) + " " + message);
        Fail(failure);
    };
}
void QueryEntries(int32_t tier, bool flag, int32_t first, int32_t maxCount, bool around, LeagueEntriesAnswer* answer,
                  LeagueFailure* failure)
{
    const int32_t serial = Keep(answer, failure);
    backend::GameBackend* client = backend::CurrentBackend();
    // The failure handler runs here, before the request call has returned, so callers must be
    // ready for it at that point.
    if (client == nullptr)
    {
        rt::Object *a = nullptr, *f = nullptr;
        Release(serial, &a, &f);
        Warn("no game backend");
        Fail(f);
        return;
    }
    // An asked count of 0 or less still queries one entry. The same count limits the list in
    // ToEntries, in case the client returns more.
    const int32_t count = std::clamp(maxCount, 1, LeagueBackend::kMaxEntries);
    auto onEntries = [serial, count](const std::vector<backend::LeaderboardEntry>& entries)
    {
        rt::Object *a = nullptr, *f = nullptr;
        if (!Release(serial, &a, &f))
            return;
        if (auto* handler = static_cast<LeagueEntriesAnswer*>(a))
            handler->Invoke(ToEntries(entries, count));
    };
    const std::string statistic = rt::StringToUtf8(LeagueBackend::GetStatisticName(tier, flag));
    // A query around the player takes no starting position, so `first` matters only in the other
    // branch, where a negative one becomes 0.
    if (around)
        client->QueryAroundPlayer(statistic, count, onEntries, FailureOf(serial));
    else
        client->QueryLeaderboard(statistic, std::max(first, 0), count, onEntries, FailureOf(serial));
}
} // namespace league

void LeagueBackend::RequestLeaderboard(int32_t tier, LeagueEntriesAnswer* answer, LeagueFailure* failure, bool flag,
                                       int32_t first, int32_t maxCount)
{
    league::QueryEntries(tier, flag, first, maxCount, false, answer, failure);
}

void LeagueBackend::RequestLeaderboardAroundPlayer(int32_t tier, LeagueEntriesAnswer* answer, LeagueFailure* failure,
                                                   bool flag, int32_t maxCount)
{
    league::QueryEntries(tier, flag, 0, maxCount, true, answer, failure);
}

void LeagueBackend::RequestPlayerData(rt::String* playerId, LeagueRecordsAnswer* answer, LeagueFailure* failure)
{
    const int32_t serial = league::Keep(answer, failure);
    backend::GameBackend* client = backend::CurrentBackend();
    // A missing player identifier takes the same path as a missing client: the request is released
    // and its failure handler called at once.
    if (client == nullptr || playerId == nullptr)
    {
        rt::Object *a = nullptr, *f = nullptr;
        league::Release(serial, &a, &f);
        league::Fail(f);
        return;
    }
    std::vector<std::string> keys;
    // One record is asked for per item slot, all in a single query.
    for (int32_t i = 0; i < kItemSlots; ++i)
        keys.push_back(rt::StringToUtf8(GetRecordKey(i)));
    client->QueryPlayerData(
        rt::StringToUtf8(playerId), keys,
        [serial](const std::map<std::string, std::string>& found)
        {
            rt::Object *a = nullptr, *f = nullptr;
            if (!league::Release(serial, &a, &f))
                return;
            // Holds just what the client found; a slot without a record has no key here, and the
            // handler has to expect that.
            auto* records = rt::NewObject<rt::Dictionary<rt::String*, rt::String*>>();
            for (const auto& [key, value] : found)
                records->set_Item(league::S(key), league::S(value));
            if (auto* handler = static_cast<LeagueRecordsAnswer*>(a))
                handler->Invoke(records);
        },
        league::FailureOf(serial));
}

void LeagueBackend::DropRequests()
{
    // Cleared together to keep the two lists matched. Callbacks still held by the client find no
    // serial and do nothing; Keep makes a new list at the next request.
    league::Serials().clear();
    s_live = nullptr;
}

rt::String* LeagueBackend::get_PlayerId()
{
    // The managed copy is kept while the client's identifier stays the same (the standings ask for it
    // once per row).
    static std::string s_text;
    static uint32_t s_handle = 0;
    backend::GameBackend* client = backend::CurrentBackend();
    // Static, so that the reference below has a lasting string to bind to when there is no client.
    static const std::string kNone;
    const std::string& id = client != nullptr ? client->PlayerId() : kNone;
    // The zero handle covers the first call, when the remembered text may already equal the
    // identifier but no managed string has been made.
    if (s_handle == 0 || id != s_text)
    {
        // The handle keeps the string alive for the garbage collector; without freeing the old
        // one, each change of identifier would leave a string behind for good.
        if (s_handle != 0)
            rt::GCHandleFree(s_handle);
        s_text = id;
        s_handle = rt::GCHandleNew(league::S(id));
    }
    return static_cast<rt::String*>(rt::GCHandleGetTarget(s_handle));
}

rt::String* LeagueBackend::get_PlayerName()
{
    backend::GameBackend* client = backend::CurrentBackend();
    return league::S(client != nullptr ? client->PlayerName() : std::string());
}

rt::String* LeagueBackend::NeutraliseMarkup(rt::String* name)
{
    if (name == nullptr)
        return league::S("");
    std::string text = rt::StringToUtf8(name), out;
    // A name without angle brackets is returned as the same object, with nothing allocated beyond
    // the UTF-8 copy.
    if (text.find_first_of("<>") == std::string::npos)
        return name;
    // Going byte by byte is enough, since in UTF-8 the bytes of a longer character are all above
    // 127 and cannot equal a bracket. "<b>Al" becomes "‹b›Al".
    for (char c : text)
        out += c == '<' ? "\u2039" : c == '>' ? "\u203A" : std::string(1, c);
    return league::S(out);
}

bool LeagueBackend::LoadData(rt::String* json)
{
    backend::GameBackend* client = backend::CurrentBackend();
    rt::Hashtable* root = json != nullptr ? JsonParser::DecodeTable(json) : nullptr;
    // The only failure reported to the caller; the warning is the same for a missing client.
    // Everything below skips or empties bad parts and still returns true.
    if (client == nullptr || root == nullptr)
    {
        league::Warn("the backend data is no JSON object");
        return false;
    }
    auto* player = rt::As<rt::Hashtable>(league::Get(root, "player"));
    // Runs even without a "player" object, which sets empty texts. The name is cut here because
    // get_PlayerName returns it as stored, while the names of board rows are cut in ToEntries.
    client->SetPlayer(league::Text(league::Get(player, "id")), league::CutName(league::Text(league::Get(player, "name"))));
    if (auto* boards = rt::As<rt::Hashtable>(league::Get(root, "leaderboards")))
    {
        rt::ArrayList* statistics = boards->get_Keys();
        for (int32_t i = 0; i < statistics->get_Count(); ++i)
        {
            rt::Object* statistic = statistics->get_Item(i);
            // A statistic whose value is not an array gives a null list and is stored as an empty
            // leaderboard.
            auto* list = rt::As<rt::ArrayList>(boards->get_Item(statistic));
            std::vector<backend::LeaderboardEntry> entries;
            int32_t bad = 0;
            for (int32_t k = 0; list != nullptr && k < list->get_Count(); ++k)
            {
                auto* row = rt::As<rt::Hashtable>(list->get_Item(k));
                backend::LeaderboardEntry entry;
                entry.playerId = league::Text(league::Get(row, "id"));
                entry.displayName = league::Text(league::Get(row, "name"));
                const bool numbers = league::ToInt(league::Get(row, "value"), &entry.value) &&
                                     league::ToInt(league::Get(row, "position"), &entry.position);
                // A row that is no object has already produced empty texts and no numbers, so it
                // is counted as bad here like a row with missing fields. A missing name alone does
                // not reject a row.
                if (row == nullptr || entry.playerId.empty() || !numbers || entry.position < 0)
                {
                    ++bad;
                    continue;
                }
                entries.push_back(std::move(entry));
            }
            if (bad > 0)
                league::Warn(std::to_string(bad) + " bad entries of " + league::Text(statistic) + " skipped");
            client->SetLeaderboard(league::Text(statistic), std::move(entries));
        }
    }
    if (auto* players = rt::As<rt::Hashtable>(league::Get(root, "players")))
    {
        rt::ArrayList* ids = players->get_Keys();
        for (int32_t i = 0; i < ids->get_Count(); ++i)
        {
            auto* records = rt::As<rt::Hashtable>(players->get_Item(ids->get_Item(i)));
            std::map<std::string, std::string> values;
            rt::ArrayList* keys = records != nullptr ? records->get_Keys() : nullptr;
            // Records that are not strings are stored as empty texts, and a player whose value is
            // no object gets an empty set.
            for (int32_t k = 0; keys != nullptr && k < keys->get_Count(); ++k)
                values[league::Text(keys->get_Item(k))] = league::Text(records->get_Item(keys->get_Item(k)));
            client->SetPlayerData(league::Text(ids->get_Item(i)), std::move(values));
        }
    }
    return true;
}

void LeagueBackend::Awake()
{
    SetAsPersistentInstance();
    // Must come before LoadData, which needs an installed client. An existing backend is kept and
    // not recorded as owned, so OnDestroy leaves it alone.
    if (backend::CurrentBackend() == nullptr)
    {
        league::Owned() = new backend::GameBackend();
        backend::InstallBackend(league::Owned());
    }
    TE::TextAsset* data = m_dataFile;
    // An asset assigned to the component wins; the resource path is tried only without one. With
    // neither, the client is left as it is.
    if (TE::Object::RtIsNull(data) && m_dataResource != nullptr)
        data = rt::Cast<TE::TextAsset>(TE::Resources::Load(m_dataResource));
    if (!TE::Object::RtIsNull(data))
        LoadData(data->get_text());
}

void LeagueBackend::Update()
{
    if (backend::GameBackend* client = backend::CurrentBackend())
        client->Pump();
}

void LeagueBackend::OnDestroy()
{
    // A component that is not the current instance leaves here, so its end does not take the
    // client away from the live one.
    if (s_instance != this)
        return;
    s_instance = nullptr;
    // Uninstalled before the delete, so CurrentBackend does not go on returning a freed client. A
    // backend that has since replaced the owned one stays installed.
    if (league::Owned() != nullptr && backend::CurrentBackend() == league::Owned())
        backend::InstallBackend(nullptr);
    delete league::Owned();
    league::Owned() = nullptr;
    // Lets go of the handlers still waiting, which would otherwise stay rooted with no owned
    // client left to answer them.
    DropRequests();
}

void LeagueRules::RegisterClass(rt::Image* image)
{
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    constexpr uint32_t P = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    // This one call registers the delegates, the entry, the item and the backend too, not the
    // rules alone.
    rt::RegisterDelegate<LeagueEntriesAnswer>(image, game::kGameNamespace, "LeagueEntriesAnswer");
    rt::RegisterDelegate<LeagueRecordsAnswer>(image, game::kGameNamespace, "LeagueRecordsAnswer");
    rt::RegisterDelegate<LeagueFailure>(image, game::kGameNamespace, "LeagueFailure");
    using E = LeagueEntry;
    rt::ClassBuilder<E>(image, game::kGameNamespace, "LeagueEntry", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(E, m_playerId, P)
        .TORVO_RT_FIELD(E, m_displayName, P)
        .TORVO_RT_FIELD(E, m_value, P)
        .TORVO_RT_FIELD(E, m_position, P)
        .constructor<&E::Ctor>()
        .TORVO_RT_METHOD(E, get_PlayerId)
        .TORVO_RT_METHOD(E, get_DisplayName)
        .TORVO_RT_METHOD(E, get_Value)
        .TORVO_RT_METHOD(E, get_Position);
    using R = LeagueRules;
    rt::ClassBuilder<R>(image, game::kGameNamespace, "LeagueRules", rt::TypeAttr::Public)
        .TORVO_RT_METHOD(R, GetCurrentTier, St)
        .TORVO_RT_METHOD(R, GetLeagueCounter, St)
        .TORVO_RT_METHOD(R, GetRewardAmount, St)
        .TORVO_RT_METHOD(R, GetRewardKind, St)
        .TORVO_RT_METHOD(R, IsItemForSlot, St)
        .TORVO_RT_METHOD(R, GetTierName, St)
        .TORVO_RT_METHOD(R, GetRewardKindName, St);
    using I = LeagueItem;
    rt::ClassBuilder<I>(image, game::kGameNamespace, "LeagueItem", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(I, m_descriptor, P)
        .TORVO_RT_FIELD(I, m_level, P)
        .TORVO_RT_FIELD(I, m_valid, P)
        .constructor<&I::Ctor>()
        .TORVO_RT_METHOD(I, get_Descriptor)
        .TORVO_RT_METHOD(I, get_Level)
        .TORVO_RT_METHOD(I, get_IsValid);
    using B = LeagueBackend;
    // The singleton base is asked for before the builder that names it as the parent class.
    rt::ClassOf<Singleton<B>>();
    rt::ClassBuilder<B, Singleton<B>>(image, game::kGameNamespace, "LeagueBackend",
                                      rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(B, m_dataFile, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(B, m_dataResource, rt::FieldAttr::Public)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, Awake)
        .TORVO_RT_METHOD(B, Update)
        .TORVO_RT_METHOD(B, OnDestroy)
        .TORVO_RT_METHOD(B, LoadData, St)
        .TORVO_RT_METHOD(B, GetStatisticName, St)
        .TORVO_RT_METHOD(B, RequestLeaderboard, St)
        .TORVO_RT_METHOD(B, RequestLeaderboardAroundPlayer, St)
        .TORVO_RT_METHOD(B, RequestPlayerData, St)
        .TORVO_RT_METHOD(B, DropRequests, St)
        .TORVO_RT_METHOD(B, get_PlayerId, St)
        .TORVO_RT_METHOD(B, get_PlayerName, St)
        .TORVO_RT_METHOD(B, NeutraliseMarkup, St);
}
