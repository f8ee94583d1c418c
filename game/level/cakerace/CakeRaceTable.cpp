/*
 * Builds the list of cake races from JSON text and answers lookups over it by indices, by level
 * name or by identifier text. FromJson decodes the document and turns each race object into a
 * CakeRaceInfo through the helpers of the namespace, which replace or skip bad values instead of
 * failing. Both FromJson and OnEnable end in DropUnreachableRaces, which runs each entry through
 * FindByIdentifier, the same route a later lookup takes. FindByIdentifier itself only parses the
 * text and hands over to FindByName or FindByEpisode. The lookups and counts scan m_races from the
 * front and accept a null list as an empty one.
 */
#include "game/level/cakerace/CakeRaceTable.h"

#include <string>
#include <vector>

#include "engine/scripting/api/core/Logging.h"
#include "game/core/GameConstants.h"
#include "game/core/JsonParser.h"
#include "game/level/LevelManager.h"
#include "platform/runtime/lib/Collections.h"
#include "game/level/cakerace/CakeRaceInfo.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"

namespace TE = TorvoEngine;

namespace cake_race_table
{
// Empty pieces are kept and the result holds at least one piece, so a caller may read index 0
// unchecked: "a__b" split at '_' gives "a", "" and "b", and an empty text gives one empty piece.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> pieces(1);
    for (char c : text)
    {
        if (c == separator)
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    return pieces;
}

// A decimal 32-bit int as the class library reads one (sign, surrounding blanks); false otherwise.
bool ParseInt(const std::string& text, int32_t* value)
{
    return rt::Int32TryParse(rt::StringNew(text.c_str()), value, true);
}

// A JSON number as a double; false for anything else.
bool Number(rt::Object* value, double* out)
{
    // The class must match exactly before the value is unboxed. On failure *out keeps its value,
    // so callers set their default beforehand.
    if (value == nullptr || rt::ObjectGetClass(value) != rt::ClassOf<double>())
        return false;
    *out = rt::UnboxValue<double>(value);
    return true;
}

// A missing member, one that is no number and one outside the 32-bit range all give the fallback.
// Fractions are cut towards zero: 3.9 gives 3 and -3.9 gives -3.
int32_t IntMember(rt::Hashtable* race, const char* name, int32_t fallback)
{
    double value = 0;
    // The range is tested as a negated "inside" condition so that NaN, which fails both
    // comparisons, also takes the fallback. Casting such a value to int32_t would be undefined.
    if (!Number(race->get_Item(rt::StringNew(name)), &value) || !(value >= -2147483648.0 && value <= 2147483647.0))
        return fallback;
    return static_cast<int32_t>(value);
}

rt::ArrayList* ListMember(rt::Hashtable* race, const char* name)
{
    return rt::As<rt::ArrayList>(race->get_Item(rt::StringNew(name)));
}

// Reads two or three numbers, with z staying 0 when there are two: [1.5, 2] gives (1.5, 2, 0).
// *out is written only after every element was read, so a bad list leaves the caller's value
// whole.
bool Vector(rt::Object* value, TE::Vector3* out)
{
    auto* list = rt::As<rt::ArrayList>(value);
    double xyz[3] = {0, 0, 0};
    if (list == nullptr || list->get_Count() < 2 || list->get_Count() > 3)
        return false;
    for (int32_t i = 0; i < list->get_Count(); ++i)
        if (!Number(list->get_Item(i), &xyz[i]))
            return false;
    *out = TE::Vector3{static_cast<float>(xyz[0]), static_cast<float>(xyz[1]), static_cast<float>(xyz[2])};
    return true;
}

// Gives a list even when the member is missing, so the race never holds null here. An entry that
// is no position is skipped, which moves later ones up: an index in the result need not be the
// index in the JSON. The objects get the identity rotation.
rt::List<ObjectLocation*>* Locations(rt::ArrayList* list, TE::Object* prefab)
{
    auto* locations = rt::NewObject<rt::List<ObjectLocation*>>();
    for (int32_t i = 0; list != nullptr && i < list->get_Count(); ++i)
    {
        TE::Vector3 at{};
        if (Vector(list->get_Item(i), &at))
            locations->Add(rt::NewObject<ObjectLocation>(at, TE::Quaternion{0, 0, 0, 1}, prefab));
    }
    return locations;
}

CakeRaceInfo* Race(rt::Hashtable* race, TE::Object* cakePrefab, TE::Object* extraPrefab)
{
    auto* name = rt::As<rt::String>(race->get_Item(rt::StringNew("name")));
    const int32_t track = IntMember(race, "track", 0);
    // A non-empty name decides for a named race, and "episode" and "level" are then not read. With
    // "name" missing, empty or no string, the two indices are used, each 0 by default.
    CakeRaceInfo* info = name != nullptr && !rt::StringToUtf8(name).empty()
                             ? rt::NewObject<CakeRaceInfo>(name, track)
                             : rt::NewObject<CakeRaceInfo>(IntMember(race, "episode", 0), IntMember(race, "level", 0), track);
    info->m_timeLimit = IntMember(race, "timeLimit", CakeRaceInfo::kDefaultTimeLimit);
    info->m_cakeLocations = Locations(ListMember(race, "cakes"), cakePrefab);
    info->m_extraObjects = Locations(ListMember(race, "extras"), extraPrefab);
    if (rt::ArrayList* allowances = ListMember(race, "allowances"))
        for (int32_t i = 0; i < allowances->get_Count(); ++i)
        {
            auto* pair = rt::As<rt::ArrayList>(allowances->get_Item(i));
            double type = 0, count = 0;
            // Both numbers are bounded before the casts, and a pair that fails is skipped without
            // ending the loop. [3, 2.7] becomes part type 3 with count 2, while [3, -1] and [3]
            // add nothing.
            if (pair == nullptr || pair->get_Count() != 2 || !Number(pair->get_Item(0), &type) ||
                !Number(pair->get_Item(1), &count) || !(type >= 0 && type < 1e6 && count >= 0 && count < 1e6))
                continue;
            auto* entry = rt::NewObject<PartCount>();
            entry->m_partType = static_cast<int32_t>(type);
            entry->m_count = static_cast<int32_t>(count);
            info->m_partAllowances->Add(entry);
        }
    // The result is ignored on purpose of the default: when "origin" is missing or malformed,
    // Vector does not write and the construction area keeps the origin it was created with.
    Vector(race->get_Item(rt::StringNew("origin")), &info->m_constructionArea->m_origin);
    if (rt::ArrayList* rows = ListMember(race, "rows"))
    {
        // The row list is replaced only when "rows" is an array, so a race without it keeps the
        // area's own rows, while an empty array leaves it with none.
        info->m_constructionArea->m_rows = rt::NewObject<rt::List<int32_t>>();
        for (int32_t i = 0; i < rows->get_Count(); ++i)
        {
            double row = 0;
            // The masks are signed 32-bit values, so one with the top bit set has to be written as
            // a negative number: 2147483648 is skipped, -2147483648 is taken. A skipped row moves
            // the following ones up by one.
            if (Number(rows->get_Item(i), &row) && row >= -2147483648.0 && row <= 2147483647.0)
                info->m_constructionArea->m_rows->Add(static_cast<int32_t>(row));
        }
    }
    // The record is stored as text and is not parsed here.
    if (auto* reference = rt::As<rt::String>(race->get_Item(rt::StringNew("reference"))))
        info->m_referenceRecord = reference;
    if (rt::ArrayList* zooms = ListMember(race, "zooms"))
        for (int32_t i = 0; i < zooms->get_Count(); ++i)
        {
            double zoom = 0;
            if (Number(zooms->get_Item(i), &zoom))
                info->m_cameraZooms->Add(static_cast<float>(zoom));
        }
    return info;
}
} // namespace cake_race_table

CakeRaceTable* CakeRaceTable::FromJson(rt::String* text, TE::Object* cakePrefab, TE::Object* extraPrefab)
{
    auto* table = rt::New<CakeRaceTable>();
    table->m_races = rt::NewObject<rt::List<CakeRaceInfo*>>();
    // Null text, text that does not decode to an object and a missing "races" array all end in a
    // null here, which the loop condition turns into an empty table.
    rt::Hashtable* root = text == nullptr ? nullptr : rt::As<rt::Hashtable>(JsonParser::Decode(text));
    rt::ArrayList* races = root == nullptr ? nullptr : rt::As<rt::ArrayList>(root->get_Item(rt::StringNew("races")));
    for (int32_t i = 0; races != nullptr && i < races->get_Count(); ++i)
        if (auto* race = rt::As<rt::Hashtable>(races->get_Item(i)))
            table->m_races->Add(cake_race_table::Race(race, cakePrefab, extraPrefab));
    // Has to run after the loop, since the check searches the finished list.
    table->DropUnreachableRaces();
    return table;
}

void CakeRaceTable::OnEnable()
{
    // The list may still be null when the table is enabled; from here on it exists, even if empty.
    if (m_races == nullptr)
        m_races = rt::NewObject<rt::List<CakeRaceInfo*>>();
    DropUnreachableRaces();
}

// Tests each race by a round trip: its identifier is looked up in this same table and the find
// must equal the race. Null entries are removed and counted too, but without a log line.
int32_t CakeRaceTable::DropUnreachableRaces()
{
    if (m_races == nullptr)
        return 0;
    int32_t dropped = 0;
    // Runs from the back because RemoveAt shifts only the entries behind i, which have been
    // checked already.
    for (int32_t i = m_races->get_Count() - 1; i >= 0; --i)
    {
        CakeRaceInfo* info = m_races->get_Item(i);
        CakeRaceInfo* found = nullptr;
        // Finding something is not enough, as the identifier may lead to another race: a name such
        // as "1-3" reads as episode 1, level 3 and so ends in FindByEpisode. Equals tells the two
        // apart.
        if (info != nullptr && FindByIdentifier(info->get_Identifier(), &found) && found->Equals(info))
            continue;
        // A race its own identifier does not find (a named race without '-' or whose name reads as an
        // episode and level, a name holding '_', negative indices) could never be raced by identifier.
        if (info != nullptr)
        {
            const std::string name = rt::StringToUtf8(info->m_levelName);
            TE::Debug::LogWarning(rt::StringNew(("CakeRaceTable: the race \"" + name + "\" " +
                                                 rt::StringToUtf8(info->get_Identifier()) +
                                                 " cannot be found by its identifier; dropped")
                                                    .c_str()));
        }
        m_races->RemoveAt(i);
        ++dropped;
    }
    return dropped;
}

bool CakeRaceTable::FindByEpisode(int32_t episode, int32_t level, int32_t track, CakeRaceInfo** result)
{
    *result = nullptr;
    if (m_races == nullptr)
        return false;
    for (int32_t i = 0; i < m_races->get_Count(); ++i)
    {
        CakeRaceInfo* info = m_races->get_Item(i);
        // The kind is tested along with the indices, because a named race has the index fields as
        // well and could match by their values alone.
        if (info != nullptr && info->m_episodeIndex == episode && info->m_levelIndex == level &&
            info->m_trackIndex == track && info->get_IsEpisodeRace())
        {
            *result = info->Copy();
            return true;
        }
    }
    return false;
}

bool CakeRaceTable::FindByName(rt::String* name, int32_t track, CakeRaceInfo** result)
{
    *result = nullptr;
    // An empty name is refused before the scan, so it cannot match a race whose level name is
    // empty.
    if (name == nullptr || rt::StringToUtf8(name).empty() || m_races == nullptr)
        return false;
    for (int32_t i = 0; i < m_races->get_Count(); ++i)
    {
        CakeRaceInfo* info = m_races->get_Item(i);
        if (info != nullptr && info->get_IsNamedRace() && info->m_trackIndex == track &&
            rt::StringEquals(info->m_levelName, name))
        {
            *result = info->Copy();
            return true;
        }
    }
    return false;
}

// "1-3_2" splits into head "1-3" and track "2"; both head pieces parse, so the head is cleared and
// FindByEpisode(1, 3, 2) answers. In "Name-2_1" the piece "Name" does not parse, so the head stays
// and FindByName gets "Name-2" with track 1.
bool CakeRaceTable::FindByIdentifier(rt::String* text, CakeRaceInfo** result)
{
    using namespace cake_race_table;
    *result = nullptr;
    if (text == nullptr)
        return false;
    const std::string identifier = rt::StringToUtf8(text);
    if (identifier.empty() || identifier.find('_') == std::string::npos ||
        identifier.find('-') == std::string::npos)
        return false;
    const std::vector<std::string> pieces = Split(identifier, '_');
    std::string head = pieces[0];
    const std::string trackPart = pieces.size() > 1 ? pieces[1] : std::string();
    int32_t episode = -1;
    int32_t level = -1;
    int32_t track = -1;
    const std::vector<std::string> headPieces = Split(head, '-');
    int32_t first = 0;
    int32_t second = 0;
    // Only the first two pieces are read, so "1-3-5_2" also means episode 1, level 3. Splitting at
    // '-' takes away any minus sign: "-1-3" begins with an empty piece, does not parse and is
    // treated as a name.
    if (headPieces.size() >= 2 && ParseInt(headPieces[0], &first) && ParseInt(headPieces[1], &second))
    {
        episode = first;
        level = second;
        head.clear();
    }
    // The track must be a number for both kinds of race; "Name-2_x" finds nothing.
    if (!ParseInt(trackPart, &track))
        return false;
    if (!head.empty())
        return FindByName(rt::StringNew(head.c_str()), track, result);
    // Reached with the indices still at -1 when the text has nothing before the '_', as in "_-1".
    if (episode >= 0 && level >= 0)
        return FindByEpisode(episode, level, track, result);
    return false;
}

// Counts entries, not distinct track indices: two entries with the same track count as two.
int32_t CakeRaceTable::CountEpisodeTracks(int32_t episode, int32_t level)
{
    int32_t count = 0;
    if (m_races != nullptr)
        for (int32_t i = 0; i < m_races->get_Count(); ++i)
        {
            CakeRaceInfo* info = m_races->get_Item(i);
            if (info != nullptr && info->get_IsEpisodeRace() && info->m_episodeIndex == episode &&
                info->m_levelIndex == level)
                ++count;
        }
    return count;
}

int32_t CakeRaceTable::CountNamedTracks(rt::String* name)
{
    // Null and empty names count as 0, matching FindByName, which refuses them.
    if (name == nullptr || rt::StringToUtf8(name).empty() || m_races == nullptr)
        return 0;
    int32_t count = 0;
    for (int32_t i = 0; i < m_races->get_Count(); ++i)
    {
        CakeRaceInfo* info = m_races->get_Item(i);
        if (info != nullptr && info->get_IsNamedRace() && rt::StringEquals(info->m_levelName, name))
            ++count;
    }
    return count;
}

void CakeRaceTable::RegisterClass(rt::Image* image)
{
    using T = CakeRaceTable;
    rt::ClassBuilder<T, TE::ScriptableObject>(image, game::kGameNamespace, "CakeRaceTable", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(T, m_races)
        .TORVO_RT_METHOD(T, OnEnable)
        .TORVO_RT_METHOD(T, CountEpisodeTracks)
        .TORVO_RT_METHOD(T, CountNamedTracks);
}
