// The level packs' references: LevelReferenceCopy, the game data's list of every pack (identifier, the
// total its tile shows, the asset path of the pack's data object, whose file name before its last '_' is
// the pack's level name, the key of its progress); and LevelTable, a screen's ordered list of the same
// references with a list of named entries, found by identifier.
#pragma once

#include <cstdint>
#include <map>

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/List.h"

// One pack (the list entry of LevelReferenceCopy).
struct LevelPackEntry : rt::Object
{
    rt::String* m_id;
    int32_t m_count;
    rt::String* m_assetPath;
    rt::String* m_note;      // designer data nothing reads
    rt::String* m_levelName; // cache

    void Ctor();
    static LevelPackEntry* Make(const char* id, int32_t count, const char* assetPath);
    // The file name of the asset path cut before its last '_' (Packs/Desert_Night_Pack.asset: Desert_Night),
    // cached on first use; a file name without '_' is the level name as it is.
    rt::String* get_LevelName();
    static void RegisterClass(rt::Image* image);
};

struct LevelReferenceCopy : TorvoEngine::MonoBehaviour
{
    rt::List<LevelPackEntry*>* m_entries;

    void Ctor();
    rt::List<LevelPackEntry*>* get_Data() { return m_entries; }
    // The first entry with the identifier (ordinal), null when none.
    LevelPackEntry* FindById(rt::String* id);
    static void RegisterClass(rt::Image* image);
};

// A named entry of a level table (its identifier and a value of the designer's).
struct LevelTableEntry : rt::Object
{
    rt::String* m_id;
    rt::String* m_value;
    void Ctor() {}
    static void RegisterClass(rt::Image* image);
};

struct LevelTable : TorvoEngine::MonoBehaviour
{
    TorvoEngine::Object* m_first;
    TorvoEngine::Object* m_second;
    TorvoEngine::Object* m_third;
    rt::List<LevelPackEntry*>* m_levels;
    rt::List<LevelTableEntry*>* m_namedEntries;

    void Ctor();
    TorvoEngine::Object* get_First() { return m_first; }
    TorvoEngine::Object* get_Second() { return m_second; }
    TorvoEngine::Object* get_Third() { return m_third; }
    rt::List<LevelPackEntry*>* get_Levels() { return m_levels; }
    rt::List<LevelTableEntry*>* GetNamedEntries() { return m_namedEntries; }
    // The first position (−1) or reference (null) with the identifier; the first named entry likewise.
    int32_t IndexOf(rt::String* id);
    LevelPackEntry* Find(rt::String* id);
    LevelTableEntry* FindNamedEntry(rt::String* id);
    static void RegisterClass(rt::Image* image);
};

// Which packs wait behind a gate: per episode (-1: the pack screen's own list), the packs from a position
// on are gated. Nothing is gated until a gate is set.
struct PackGate
{
    static inline std::map<int32_t, int32_t> s_firstGated;

    static bool IsGated(int32_t episode, int32_t index)
    {
        const auto found = s_firstGated.find(episode);
        return found != s_firstGated.end() && index >= found->second;
    }
    static void SetGate(int32_t episode, int32_t firstGatedIndex) { s_firstGated[episode] = firstGatedIndex; }
    static void ClearGates() { s_firstGated.clear(); }
};

void RegisterLevelPackDataClasses(rt::Image* image);
