/*
 * Finds pack references and named entries by identifier, derives a pack's level name from its
 * asset path, and registers the four data types with the runtime. The list components own no
 * index: each lookup walks its list from the start, skips null entries and stops at the first
 * match. LevelTable::Find goes through IndexOf, so position and reference agree. The level name is
 * worked out on the first request and then kept in the entry itself.
 */
#include "game/ui/menus/LevelPackData.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

void LevelPackEntry::Ctor()
{
    m_id = nullptr;
    m_count = 0;
    m_assetPath = nullptr;
    m_note = nullptr;
    m_levelName = nullptr;
}

// Fills only what the arguments give; the level name is left to get_LevelName, which derives it
// from the path set here.
LevelPackEntry* LevelPackEntry::Make(const char* id, int32_t count, const char* assetPath)
{
    auto* entry = rt::NewObject<LevelPackEntry>();
    entry->m_id = rt::StringNew(id);
    entry->m_count = count;
    entry->m_assetPath = rt::StringNew(assetPath);
    return entry;
}

// The cached name wins over the path, so changing m_assetPath after the first call does not change
// the result. For "Packs/Ice_2_Pack.asset" the slash is at 5, which leaves "Ice_2_Pack.asset"; its
// last '_' is at 5 too, which leaves "Ice_2".
rt::String* LevelPackEntry::get_LevelName()
{
    if (!rt::StringIsNullOrEmpty(m_levelName))
        return m_levelName;
    rt::String* name = m_assetPath != nullptr ? m_assetPath : rt::StringNew("");
    // The folder part has to go before the underscore is searched: for "My_Packs/Desert.asset" a
    // search in the whole path would stop at the folder's '_' and give "My".
    const int32_t slash = rt::StringLastIndexOfChar(name, u'/');
    if (slash >= 0)
        name = rt::StringSubstring(name, slash + 1);
    // A file name without '_' keeps its whole text, the same text later calls return from the cache.
    const int32_t underscore = rt::StringLastIndexOfChar(name, u'_');
    // A file name whose only '_' comes first gives an empty name, which the check at the top
    // treats as not cached, so it is derived again on each call.
    if (underscore >= 0)
        name = rt::StringSubstring(name, 0, underscore);
    m_levelName = name;
    return name;
}

void LevelPackEntry::RegisterClass(rt::Image* image)
{
    using E = LevelPackEntry;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    // The runtime knows this type as LevelReferenceCopyEntry, not by its C++ name. The derived
    // level name is marked NotSerialized, so it stays out of the saved data and is rebuilt from
    // the path.
    rt::ClassBuilder<E>(image, game::kGameNamespace, "LevelReferenceCopyEntry",
                        rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(E, m_id, Pub)
        .TORVO_RT_FIELD(E, m_count, Pub)
        .TORVO_RT_FIELD(E, m_assetPath, Pub)
        .TORVO_RT_FIELD(E, m_note, Pub)
        .TORVO_RT_FIELD(E, m_levelName, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&E::Ctor>()
        .TORVO_RT_METHOD(E, get_LevelName);
}

// Starts with an empty list, so get_Data gives a list, not null, until m_entries is replaced.
void LevelReferenceCopy::Ctor()
{
    MonoBehaviour::Ctor();
    m_entries = rt::NewObject<rt::List<LevelPackEntry*>>();
}

LevelPackEntry* LevelReferenceCopy::FindById(rt::String* id)
{
    for (int32_t i = 0; m_entries != nullptr && i < m_entries->get_Count(); ++i)
    {
        LevelPackEntry* entry = m_entries->get_Item(i);
        if (entry != nullptr && rt::StringEquals(entry->m_id, id))
            return entry;
    }
    return nullptr;
}

void LevelReferenceCopy::RegisterClass(rt::Image* image)
{
    using C = LevelReferenceCopy;
    rt::ClassBuilder<C, TE::MonoBehaviour>(image, game::kGameNamespace, "LevelReferenceCopy",
                                           rt::TypeAttr::Public)
        .TORVO_RT_FIELD(C, m_entries, rt::FieldAttr::Public)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, get_Data)
        .TORVO_RT_METHOD(C, FindById);
}

void LevelTableEntry::RegisterClass(rt::Image* image)
{
    using E = LevelTableEntry;
    rt::ClassBuilder<E>(image, game::kGameNamespace, "LevelTableEntry",
                        rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(E, m_id, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(E, m_value, rt::FieldAttr::Public)
        .constructor<&E::Ctor>();
}

void LevelTable::Ctor()
{
    MonoBehaviour::Ctor();
    m_first = nullptr;
    m_second = nullptr;
    m_third = nullptr;
    m_levels = rt::NewObject<rt::List<LevelPackEntry*>>();
    m_namedEntries = rt::NewObject<rt::List<LevelTableEntry*>>();
}

// Null entries are passed over but still counted, so the result is a true position in m_levels and
// can be given to get_Item.
int32_t LevelTable::IndexOf(rt::String* id)
{
    for (int32_t i = 0; m_levels != nullptr && i < m_levels->get_Count(); ++i)
        if (LevelPackEntry* entry = m_levels->get_Item(i);
            entry != nullptr && rt::StringEquals(entry->m_id, id))
            return i;
    return -1;
}

LevelPackEntry* LevelTable::Find(rt::String* id)
{
    // An index of 0 or more means IndexOf has read m_levels, so the list needs no null check of
    // its own here.
    const int32_t index = IndexOf(id);
    return index >= 0 ? m_levels->get_Item(index) : nullptr;
}

// Searches only m_namedEntries; an identifier found here need not exist in m_levels, and the other
// way round.
LevelTableEntry* LevelTable::FindNamedEntry(rt::String* id)
{
    for (int32_t i = 0; m_namedEntries != nullptr && i < m_namedEntries->get_Count(); ++i)
        if (LevelTableEntry* entry = m_namedEntries->get_Item(i);
            entry != nullptr && rt::StringEquals(entry->m_id, id))
            return entry;
    return nullptr;
}

void LevelTable::RegisterClass(rt::Image* image)
{
    using T = LevelTable;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<T, TE::MonoBehaviour>(image, game::kGameNamespace, "LevelTable", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(T, m_first, Pub)
        .TORVO_RT_FIELD(T, m_second, Pub)
        .TORVO_RT_FIELD(T, m_third, Pub)
        .TORVO_RT_FIELD(T, m_levels, Pub)
        .TORVO_RT_FIELD(T, m_namedEntries, Pub)
        .constructor<&T::Ctor>()
        .TORVO_RT_METHOD(T, get_First)
        .TORVO_RT_METHOD(T, get_Second)
        .TORVO_RT_METHOD(T, get_Third)
        .TORVO_RT_METHOD(T, get_Levels)
        .TORVO_RT_METHOD(T, GetNamedEntries)
        .TORVO_RT_METHOD(T, IndexOf)
        .TORVO_RT_METHOD(T, Find)
        .TORVO_RT_METHOD(T, FindNamedEntry);
}

// Each entry type is registered ahead of the component whose list holds it. A new data type of
// this file has to be added here to be registered with the others.
void RegisterLevelPackDataClasses(rt::Image* image)
{
    LevelPackEntry::RegisterClass(image);
    LevelReferenceCopy::RegisterClass(image);
    LevelTableEntry::RegisterClass(image);
    LevelTable::RegisterClass(image);
}
