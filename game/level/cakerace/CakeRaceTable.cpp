#include "game/level/cakerace/CakeRaceTable.h"

#include <string>
#include <vector>

#include "engine/scripting/api/core/Logging.h"
#include "game/core/GameConstants.h"
#include "game/level/cakerace/CakeRaceInfo.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"

namespace TE = TorvoEngine;

namespace cake_race_table
{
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
} // namespace cake_race_table

void CakeRaceTable::OnEnable()
{
    if (m_races == nullptr)
        m_races = rt::NewObject<rt::List<CakeRaceInfo*>>();
    DropUnreachableRaces();
}

int32_t CakeRaceTable::DropUnreachableRaces()
{
    if (m_races == nullptr)
        return 0;
    int32_t dropped = 0;
    for (int32_t i = m_races->get_Count() - 1; i >= 0; --i)
    {
        CakeRaceInfo* info = m_races->get_Item(i);
        if (info == nullptr)
        {
            m_races->RemoveAt(i);
            ++dropped;
            continue;
        }
        if (info->get_IsEpisodeRace())
            continue;
        const std::string name = rt::StringToUtf8(info->m_levelName);
        if (name.find('-') != std::string::npos)
            continue;
        TE::Debug::LogWarning(rt::StringNew(("CakeRaceTable: the named race \"" + name + "\" (track " +
                                             std::to_string(info->m_trackIndex) +
                                             ") has no '-' in its name, so no identifier can find it; dropped")
                                                .c_str()));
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
    if (headPieces.size() >= 2 && ParseInt(headPieces[0], &first) && ParseInt(headPieces[1], &second))
    {
        episode = first;
        level = second;
        head.clear();
    }
    if (!ParseInt(trackPart, &track))
        return false;
    if (!head.empty())
        return FindByName(rt::StringNew(head.c_str()), track, result);
    if (episode >= 0 && level >= 0)
        return FindByEpisode(episode, level, track, result);
    return false;
}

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
        .field("m_races", &T::m_races)
        .method<&T::OnEnable>("OnEnable")
        .method<&T::CountEpisodeTracks>("CountEpisodeTracks")
        .method<&T::CountNamedTracks>("CountNamedTracks");
}
