// One cake-race track and the two small values inside it: a prefab placed at a position and rotation
// (`ObjectLocation`) and the shape and position of the construction grid (`ConstructionAreaInfo`). A
// track is an episode race (episode and level indices, no level name) or a named race (a level name);
// its identifier text ("1-3_2", "Forest-2_1") is what records and the season lists name it by.
#pragma once

#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/math/Vector3.h"
#include "platform/runtime/List.h"
#include "platform/runtime/Runtime.h"

namespace TorvoEngine
{
struct Object;
struct GameObject;
} // namespace TorvoEngine
struct PartCount;

struct ObjectLocation : rt::Object
{
    TorvoEngine::Vector3 m_position;
    TorvoEngine::Quaternion m_rotation;
    TorvoEngine::Object* m_prefab;

    void Ctor() { m_rotation = TorvoEngine::Quaternion{0, 0, 0, 1}; }
    void Ctor(TorvoEngine::Vector3 position, TorvoEngine::Quaternion rotation, TorvoEngine::Object* prefab)
    {
        m_position = position;
        m_rotation = rotation;
        m_prefab = prefab;
    }
    TorvoEngine::Vector3 get_Position() { return m_position; }
    TorvoEngine::Quaternion get_Rotation() { return m_rotation; }
    TorvoEngine::Object* get_Prefab() { return m_prefab; }
    static void RegisterClass(rt::Image* image);
};

struct ConstructionAreaInfo : rt::Object
{
    TorvoEngine::Vector3 m_origin;
    // One bit mask per grid row: bit n set marks column n usable (bits 0 to 30).
    rt::List<int32_t>* m_rows;

    void Ctor() {}
    TorvoEngine::Vector3 get_Origin() { return m_origin; }
    // A new list holding a copy of the rows, in order (empty without rows).
    rt::List<int32_t>* get_RowList();
    // The width (highest used bit + 1 over the rows) and the number of rows that mark any cell.
    void GetSize(int32_t* width, int32_t* rows);
    static void RegisterClass(rt::Image* image);
};

struct CakeRaceInfo : rt::Object
{
    static constexpr int32_t kDefaultTimeLimit = 10;

    int32_t m_episodeIndex;
    int32_t m_levelIndex;
    rt::String* m_levelName;
    int32_t m_trackIndex;
    int32_t m_timeLimit;
    rt::List<ObjectLocation*>* m_cakeLocations;
    rt::List<PartCount*>* m_partAllowances;
    ConstructionAreaInfo* m_constructionArea;
    rt::String* m_referenceRecord;
    rt::Object* m_cameraArea;
    rt::List<ObjectLocation*>* m_extraObjects;
    TorvoEngine::Object* m_levelEntry;
    TorvoEngine::GameObject* m_gridCellPrefab;
    rt::List<float>* m_cameraZooms;

    // An episode race.
    void Ctor(int32_t episode, int32_t level, int32_t track);
    // A named race.
    void Ctor(rt::String* name, int32_t track);
    // The scene's blank entry: an episode race of episode, level and track 0 until its fields are set.
    void Ctor() { Ctor(0, 0, 0); }

    bool get_IsEpisodeRace();
    bool get_IsNamedRace() { return !get_IsEpisodeRace(); }
    // "episode-level_track" for an episode race, "name_track" for a named race.
    rt::String* get_Identifier();
    // Identity only: episode, level, level name (ordinal) and track.
    bool Equals(CakeRaceInfo* other);
    bool EqualsObject(rt::Object* other);
    // episode × level × track × hash(name) × 23877197, wrapping in 32 bits.
    int32_t GetHashCode();
    // A copy that shares the lists (the values are never changed after construction).
    CakeRaceInfo* Copy();

    static void RegisterClass(rt::Image* image);

private:
    void SetDefaults();
};
