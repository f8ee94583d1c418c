// The level scene's loader: in its wake-up it reads the level's binary file from the level asset,
// builds the groups and prefab instances it records, fills their terrain meshes, materials, edge styles
// and colliders, applies their component-data text, then unloads the asset and deactivates itself.
#pragma once

#include <cstdint>
#include <map>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Vector2.h"
#include "platform/runtime/List.h"

struct BundleAssetReference;
struct TerrainMeshBuilder;
namespace TorvoEngine
{
struct TextAsset;
}
namespace levelfile
{
struct TerrainRecord;
}

struct LevelDataLoader : TorvoEngine::MonoBehaviour
{
    TorvoEngine::Object* m_reference;
    TorvoEngine::GameObject* m_startPrefab;
    rt::List<TorvoEngine::GameObject*>* m_prefabs;
    rt::List<TorvoEngine::Object*>* m_references;
    BundleAssetReference* m_levelAsset;
    // The objects built by the current read, addressed by the reader's handles.
    rt::List<TorvoEngine::GameObject*>* m_built;

    static inline bool s_isLoading = false;
    // The items the level data marks, by level set (bit n: item n). The level file carries no item
    // marks and no other record is described as marking them, so only SetLevelItemFlag fills it.
    static inline std::map<int32_t, uint64_t> s_itemFlags;

    void Ctor();
    void Awake();
    static bool get_IsLoading() { return s_isLoading; }
    // Whether the level data marks item `item` (from 0) of level set `levelSet`; items outside 0 to 63
    // are never marked.
    static bool IsLevelItemFlagged(int32_t levelSet, int32_t item)
    {
        const auto found = s_itemFlags.find(levelSet);
        return found != s_itemFlags.end() && item >= 0 && item < 64 && (found->second >> item & 1u) != 0;
    }
    static void SetLevelItemFlag(int32_t levelSet, int32_t item, bool on)
    {
        if (item < 0 || item >= 64)
            return;
        const uint64_t bit = uint64_t{1} << item;
        s_itemFlags[levelSet] = on ? s_itemFlags[levelSet] | bit : s_itemFlags[levelSet] & ~bit;
    }

    void AddPrefab(TorvoEngine::GameObject* prefab);
    void ClearPrefabs();
    rt::Object* GetPrefabIndexTable();
    TorvoEngine::Object* get_Reference() { return m_reference; }
    TorvoEngine::Object* get_ReferenceObject() { return m_reference; }
    void set_Reference(TorvoEngine::Object* value) { m_reference = value; }
    void set_StartPrefab(TorvoEngine::GameObject* value) { m_startPrefab = value; }
    void set_References(rt::List<TorvoEngine::Object*>* value) { m_references = value; }
    rt::List<TorvoEngine::GameObject*>* get_Prefabs() { return m_prefabs; }
    rt::List<TorvoEngine::Object*>* get_References() { return m_references; }
    BundleAssetReference* get_LevelAsset() { return m_levelAsset; }
    void set_LevelAsset(BundleAssetReference* value) { m_levelAsset = value; }
    rt::String* get_AssetBundleName();

    // Reads the whole file into the scene (the wake-up's step 5). A damaged file stops the read and
    // raises the error of its kind (EndOfStreamException for data that ends early,
    // IndexOutOfRangeException for an index outside its list, FormatException otherwise) with its
    // byte offset; the objects built so far stay.
    bool ReadLevel(rt::Array<uint8_t>* bytes);
    void CreateCollider(TorvoEngine::GameObject* instance, rt::Array<TorvoEngine::Vector3>* vertices);
    static TorvoEngine::Vector2 GetFillUV(TerrainMeshBuilder* terrain, float x, float y);
    void ApplyTerrain(TorvoEngine::GameObject* instance, const levelfile::TerrainRecord& record);

    static void RegisterClass(rt::Image* image);
};
