#pragma once
// The precomputed GI data of the loaded scenes, keyed by the data hash that names it on disk: per system a
// RadiosityData record (the six files and the material buffers built from them on first use), per probe
// set its core and positions. The store remembers which hashes are loaded and which were loaded since the
// runtime manager last took them over, and unloads what a new scene no longer names. Main thread only.
#include <cstdint>
#include <map>
#include <string>

#include "engine/gi/GIDataReaders.h"
#include "engine/gi/SortedHashSet.h"

class Scene;

namespace gi
{
struct RadiosityData
{
    Enlighten::InputWorkspace* inputWorkspace = nullptr;
    VisibilityData* visibility = nullptr;
    Enlighten::RadSystemCore* systemCore = nullptr;
    Enlighten::ClusterAlbedoWorkspaceMaterialData* materialData = nullptr;
    Geo::GeoRGBXTexture* rgbxTexture = nullptr;
    GIChartMap* chartMap = nullptr;
    uint8_t* albedoTextureData = nullptr;
    uint8_t* emissionTextureData = nullptr;
    void* dynamicMaterialWorkspace = nullptr;
    void* albedoBuffer = nullptr;
    void* emissionBuffer = nullptr;

    // False without a system core.
    bool GetTextureSize(int32_t& width, int32_t& height) const;
    // Built once on first use; null when the build fails (system core, material data or input workspace
    // missing).
    uint8_t* GetAlbedoTextureData();
    uint8_t* GetEmissionTextureData();
    void* GetAlbedoBuffer();
    void* GetEmissionBuffer();
    void* GetDynamicMaterialWorkspace();
    // Frees every field (files, then workspace, buffers and texture data) and sets it null.
    void Release();

private:
    bool BuildWorkspaces();
};

struct ProbeSetData
{
    Enlighten::RadProbeSetCore* core = nullptr;
    ProbeSetPositions* positions = nullptr;
};

class RadiosityDataStore
{
public:
    RadiosityDataStore() = default;
    ~RadiosityDataStore();
    RadiosityDataStore(const RadiosityDataStore&) = delete;
    RadiosityDataStore& operator=(const RadiosityDataStore&) = delete;

    bool LoadInputWorkspace(const std::string& folder, const Hash128& hash);
    bool LoadVisibilityData(const std::string& folder, const Hash128& hash);
    // "rsc", then "rgb" and, when that worked, "ecm"; a failed "rgb" or "ecm" unloads the whole system.
    bool LoadSystemCore(const std::string& folder, const Hash128& hash);
    bool LoadClusterAlbedoWorkspace(const std::string& folder, const Hash128& hash);
    // "rpc", then "pos"; a failed "pos" unloads the probe set.
    bool LoadProbeSet(const std::string& folder, const Hash128& hash);

    void UnloadSystem(const Hash128& hash);
    void UnloadProbeSet(const Hash128& hash);
    void CommitPending();
    void UnloadSystemsNotIn(const SortedHashSet& desired);
    void UnloadProbeSetsNotIn(const SortedHashSet& desired);

    RadiosityData* FindSystem(const Hash128& hash);
    ProbeSetData* FindProbeSet(const Hash128& hash);

    const SortedHashSet& GetLoadedSystems() const { return m_LoadedSystems; }
    const SortedHashSet& GetPendingSystems() const { return m_PendingSystems; }
    const SortedHashSet& GetLoadedProbeSets() const { return m_LoadedProbeSets; }
    const SortedHashSet& GetPendingProbeSets() const { return m_PendingProbeSets; }

private:
    SortedHashSet m_LoadedSystems;
    SortedHashSet m_PendingSystems;
    std::map<Hash128, RadiosityData> m_Systems;
    SortedHashSet m_LoadedProbeSets;
    SortedHashSet m_PendingProbeSets;
    std::map<Hash128, ProbeSetData> m_ProbeSets;
};

// The hash as 32 lower-case hex digits, byte by byte in memory order.
std::string Hash128ToString(const Hash128& hash);

// "<scene path without its last component>/GI/<scene file name without extension>".
std::string GetSceneGIFolderOfPath(const std::string& scenePath);
// The scene's build index: -1 takes the scene's own path, otherwise the build settings' scene at it.
std::string GetSceneGIFolder(const Scene& scene);

// For each wanted hash in sorted order that the store does not hold yet: iws, vis, rsc (rgb, ecm), caw,
// all four even when one fails, then "Failed loading Enlighten system data for hash: 0x%s" when any did.
void LoadSystemData(RadiosityDataStore& store, const std::string& folder, const SortedHashSet& wanted);
// For each wanted hash the store does not hold: rpc, then pos.
void LoadProbeSetData(RadiosityDataStore& store, const std::string& folder, const SortedHashSet& wanted);
} // namespace gi
