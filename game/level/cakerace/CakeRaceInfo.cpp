/*
 * Implements the value types that describe a cake-race track and its construction grid. A track
 * gets its identity from one of the constructors, SetDefaults fills the rest, and
 * get_IsEpisodeRace then decides from the level name alone which identifier text is built. Equals
 * and GetHashCode work on the same four identity fields, so tracks can serve as keys. Copy
 * duplicates only the outer object. The grid's size is worked out from its row bit masks, and the
 * two RegisterClass methods publish the fields to the runtime.
 */
#include "game/level/cakerace/CakeRaceInfo.h"

#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/GameConstants.h"
#include "game/level/LevelManager.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace cake_race_info
{
// The index of the highest set bit of the value among bits 30 to 0, or -1 without one.
int32_t HighestBit(int32_t value)
{
    // Bit 31 is left out because it is the sign bit of an int32_t. For 5 (binary 101) the loop
    // stops at bit 2; for 0 it runs out and gives -1.
    for (int32_t bit = 30; bit >= 0; --bit)
        if ((value & (1 << bit)) != 0)
            return bit;
    return -1;
}

// The product is taken in unsigned arithmetic, where overflow wraps modulo 2^32; the same overflow
// on signed integers would be undefined behaviour.
uint32_t Wrap(uint32_t a, int32_t b)
{
    return a * static_cast<uint32_t>(b);
}
} // namespace cake_race_info

rt::List<int32_t>* ConstructionAreaInfo::get_RowList()
{
    auto* list = rt::NewObject<rt::List<int32_t>>();
    if (m_rows != nullptr)
        for (int32_t i = 0; i < m_rows->get_Count(); ++i)
            list->Add(m_rows->get_Item(i));
    return list;
}

// Rows of 7, 0 and 16 give width 5 and rows 2: 7 reaches bit 2 (width 3), 0 is skipped, and 16
// reaches bit 4 (width 5). Empty and negative masks count for neither result, so rows is the
// number of marked rows and not the length of the list.
void ConstructionAreaInfo::GetSize(int32_t* width, int32_t* rows)
{
    *width = 0;
    *rows = 0;
    if (m_rows == nullptr)
        return;
    for (int32_t i = 0; i < m_rows->get_Count(); ++i)
    {
        const int32_t value = m_rows->get_Item(i);
        if (value < 1)
            continue;
        *rows += 1;
        const int32_t used = cake_race_info::HighestBit(value) + 1;
        if (used > *width)
            *width = used;
    }
}

// Leaves the four identity fields alone, so the constructors may set those first. The lists and
// the construction area start empty but present; the camera area, level entry and grid cell prefab
// start as null.
void CakeRaceInfo::SetDefaults()
{
    m_timeLimit = kDefaultTimeLimit;
    m_cakeLocations = rt::NewObject<rt::List<ObjectLocation*>>();
    m_partAllowances = rt::NewObject<rt::List<PartCount*>>();
    m_extraObjects = rt::NewObject<rt::List<ObjectLocation*>>();
    m_cameraZooms = rt::NewObject<rt::List<float>>();
    m_constructionArea = rt::NewObject<ConstructionAreaInfo>();
    m_referenceRecord = rt::StringNew("");
    m_cameraArea = nullptr;
    m_levelEntry = nullptr;
    m_gridCellPrefab = nullptr;
}

void CakeRaceInfo::Ctor(int32_t episode, int32_t level, int32_t track)
{
    m_episodeIndex = episode;
    m_levelIndex = level;
    m_levelName = rt::StringNew("");
    m_trackIndex = track;
    SetDefaults();
}

void CakeRaceInfo::Ctor(rt::String* name, int32_t track)
{
    // Named races carry -1 for both indices, so two of them compare equal on name and track alone.
    m_episodeIndex = -1;
    m_levelIndex = -1;
    m_levelName = name == nullptr ? rt::StringNew("") : name;
    m_trackIndex = track;
    SetDefaults();
}

bool CakeRaceInfo::get_IsEpisodeRace()
{
    return m_levelName == nullptr || rt::StringToUtf8(m_levelName).empty();
}

rt::String* CakeRaceInfo::get_Identifier()
{
    std::string text;
    if (get_IsEpisodeRace())
        text = std::to_string(m_episodeIndex) + "-" + std::to_string(m_levelIndex);
    else
        text = rt::StringToUtf8(m_levelName);
    text += "_" + std::to_string(m_trackIndex);
    return rt::StringNew(text.c_str());
}

bool CakeRaceInfo::Equals(CakeRaceInfo* other)
{
    if (other == nullptr)
        return false;
    // A null name matches only another null name, and StringEquals is reached only when both names
    // are present.
    const bool sameName = (m_levelName == nullptr && other->m_levelName == nullptr) ||
                          (m_levelName != nullptr && other->m_levelName != nullptr &&
                           rt::StringEquals(m_levelName, other->m_levelName));
    return m_episodeIndex == other->m_episodeIndex && m_levelIndex == other->m_levelIndex && sameName &&
           m_trackIndex == other->m_trackIndex;
}

bool CakeRaceInfo::EqualsObject(rt::Object* other)
{
    auto* info = rt::As<CakeRaceInfo>(other);
    return info != nullptr && Equals(info);
}

int32_t CakeRaceInfo::GetHashCode()
{
    using cake_race_info::Wrap;
    // Multiplies exactly the fields that Equals compares, so equal tracks get equal hashes. A
    // field added to one method has to be added to the other.
    uint32_t h = static_cast<uint32_t>(m_episodeIndex);
    h = Wrap(h, m_levelIndex);
    h = Wrap(h, m_trackIndex);
    h = Wrap(h, m_levelName == nullptr ? 0 : rt::StringHash(m_levelName));
    h = Wrap(h, 23877197);
    return static_cast<int32_t>(h);
}

CakeRaceInfo* CakeRaceInfo::Copy()
{
    // Each field is carried over by hand, so a new field needs its own line here or copies will
    // lack it. Lists and the construction area are shared: a change made to them through the copy
    // shows in the source too.
    auto* copy = rt::New<CakeRaceInfo>();
    copy->m_episodeIndex = m_episodeIndex;
    copy->m_levelIndex = m_levelIndex;
    copy->m_levelName = m_levelName;
    copy->m_trackIndex = m_trackIndex;
    copy->m_timeLimit = m_timeLimit;
    copy->m_cakeLocations = m_cakeLocations;
    copy->m_partAllowances = m_partAllowances;
    copy->m_constructionArea = m_constructionArea;
    copy->m_referenceRecord = m_referenceRecord;
    copy->m_cameraArea = m_cameraArea;
    copy->m_extraObjects = m_extraObjects;
    copy->m_levelEntry = m_levelEntry;
    copy->m_gridCellPrefab = m_gridCellPrefab;
    copy->m_cameraZooms = m_cameraZooms;
    return copy;
}

void ObjectLocation::RegisterClass(rt::Image* image)
{
    using O = ObjectLocation;
    // Registers both small value types in one call. The cast selects the parameterless Ctor, since
    // ObjectLocation has two overloads.
    rt::ClassBuilder<O>(image, game::kGameNamespace, "ObjectLocation", rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(O, m_position)
        .TORVO_RT_FIELD(O, m_rotation)
        .TORVO_RT_FIELD(O, m_prefab)
        .constructor<static_cast<void (O::*)()>(&O::Ctor)>();
    using A = ConstructionAreaInfo;
    rt::ClassBuilder<A>(image, game::kGameNamespace, "ConstructionAreaInfo", rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(A, m_origin)
        .TORVO_RT_FIELD(A, m_rows)
        .constructor<&A::Ctor>();
}

void CakeRaceInfo::RegisterClass(rt::Image* image)
{
    using C = CakeRaceInfo;
    // The cast picks the blank constructor out of the three overloads.
    rt::ClassBuilder<C>(image, game::kGameNamespace, "CakeRaceInfo", rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(C, m_episodeIndex)
        .TORVO_RT_FIELD(C, m_levelIndex)
        .TORVO_RT_FIELD(C, m_levelName)
        .TORVO_RT_FIELD(C, m_trackIndex)
        .TORVO_RT_FIELD(C, m_timeLimit)
        .TORVO_RT_FIELD(C, m_cakeLocations)
        .TORVO_RT_FIELD(C, m_partAllowances)
        .TORVO_RT_FIELD(C, m_constructionArea)
        .TORVO_RT_FIELD(C, m_referenceRecord)
        .TORVO_RT_FIELD(C, m_cameraArea)
        .TORVO_RT_FIELD(C, m_extraObjects)
        .TORVO_RT_FIELD(C, m_levelEntry)
        .TORVO_RT_FIELD(C, m_gridCellPrefab)
        .TORVO_RT_FIELD(C, m_cameraZooms)
        .constructor<static_cast<void (C::*)()>(&C::Ctor)>()
        .TORVO_RT_METHOD(C, get_Identifier);
}
