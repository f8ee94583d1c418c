#pragma once
// The engine's one realtime GI runtime. It owns the GI kit's update manager, keeps the kit's systems,
// probe sets, lights and environment in step with what the loaded scenes' GI mapping names, sends
// material changes to the kit, and turns the kit's results into atlas textures (handed to the lightmap
// settings as the realtime lightmaps) and light-probe coefficients. Made when the engine starts, reached
// through the IEnlighten pointer, updated once per frame from player-loop hook 36. Main thread only; the
// solving runs on the kit's worker thread.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math/SphericalHarmonicsL2.h"
#include "engine/gi/AtlasTextureRecord.h"
#include "engine/gi/HLRTManager.h"
#include "engine/gi/RadiosityDataStore.h"
#include "engine/gi/SortedHashSet.h"
#include "engine/interfaces/IEnlighten.h"
#include "platform/gikit/UpdateManager.h"

class Light;
class Texture2D;
struct SceneHash128;

namespace gi
{
// A 16-byte value as the kit's GUID and back (memory order: first eight bytes the first word).
Geo::GeoGuid GuidFromBytes(const uint8_t* bytes);
Hash128 HashFromGuid(const Geo::GeoGuid& guid);
Hash128 HashFromScene(const SceneHash128& hash);

// Sorted, without repeats.
class GuidList
{
public:
    void Add(const Geo::GeoGuid& guid);
    void Clear() { m_Guids.clear(); }
    bool Empty() const { return m_Guids.empty(); }
    const std::vector<Geo::GeoGuid>& Items() const { return m_Guids; }

private:
    std::vector<Geo::GeoGuid> m_Guids;
};

// The GI texture kinds of CreateGITexture and the debug fetch.
enum GITextureType : int32_t
{
    kGITextureNone = 0,
    kGITextureAlbedo = 1,
    kGITextureEmission = 2,
    kGITextureOutput0 = 3,
    kGITextureOutput1 = 4,
    kGITextureInputLighting = 7,
};

// The debug texture of n input lighting points: width max(1, int(sqrt(n))), height int(n / width + 1).
void GetInputLightingTextureSize(size_t points, int32_t& width, int32_t& height);

// A Texture2D of width x height RGBA32 texels, zeroed and uploaded, hide flags 61; null when it cannot be
// made.
Texture2D* CreateGITexture(int32_t width, int32_t height, int32_t type, const char* name);

class EnlightenRuntimeManager final : public IEnlighten
{
public:
    EnlightenRuntimeManager();
    ~EnlightenRuntimeManager() override;
    EnlightenRuntimeManager(const EnlightenRuntimeManager&) = delete;
    EnlightenRuntimeManager& operator=(const EnlightenRuntimeManager&) = delete;

    bool UpdateRendererEmission(BaseRenderer& renderer, const float (&colour)[4]) override;
    bool QueueRendererMaterialUpdate(int32_t rendererInstanceID) override;
    void OnSceneLoaded(int32_t sceneHandle) override;
    void SyncSceneData(const std::string& folder) override;
    void QueueAllMaterialUpdates() override;
    // Nothing per camera: the lighting is brought up to date once a frame (Update).
    void PostRenderCamera(Camera&) override {}

    // The per-frame step (player-loop hook 36).
    void Update();
    // Removes everything (data unloaded), runs the removals, releases every atlas record.
    void Clear();

    const float* GetLightFalloffTable();
    // The data hash of an added system or probe set; all zero for a GUID not added.
    Hash128 FindDataHashByGuid(const Geo::GeoGuid& guid) const;
    Texture2D* FindSystemAtlasTexture(const Hash128& systemDataHash, int32_t textureIndex) const;

    // Output targets (the system's first texel in the atlas texture of the kind; null when the mapping
    // does not know the system or the rectangle does not fit the atlas).
    uint8_t* GetSystemOutputTarget(const Geo::GeoGuid& guid, AtlasedSystem& system, int32_t kind);
    int32_t GetAtlasRowBytes(const Geo::GeoGuid& guid) const;
    void PublishRealtimeLightmaps();

    // Debug fetch of one system's GI data as a texture.
    Hash128 ComputeGIDebugTextureKey(const Geo::GeoGuid& guid, int32_t type) const;
    Texture2D* CreateGIDebugTexture(const Geo::GeoGuid& guid, int32_t type);

    // Environment and light change detection (steps 5 and 6 of Update).
    void UpdateGIEnvironment();
    void UpdateGILights();

    // Sends a system's albedo and emission buffers to the worker; false when its data is missing.
    bool SendAlbedo(const Geo::GeoGuid& guid);

    // Read by tests and the debug view.
    int32_t GetAlbedoUpdateCount() const { return m_AlbedoUpdateCount; }
    int32_t GetOutputTextureUpdateCount() const { return m_OutputTextureUpdateCount; }
    uint64_t GetUpdateCount() const { return m_UpdateCount; }
    int32_t GetWorkerThreadCount() const { return m_WorkerThreadCount; }
    HLRTManager* GetUpdateManager() const { return m_UpdateManager; }
    RadiosityDataStore& GetDataStore() { return m_DataStore; }
    const std::vector<SphericalHarmonicsL2>& GetProbeOutput() const { return m_ProbeOutput; }
    const std::map<Hash128, AtlasTextureRecord*>& GetAtlasTextures() const { return m_AtlasTextures; }
    const SortedHashMap<Geo::GeoGuid>& GetSystemSet() const { return m_SystemSet; }
    const SortedHashMap<Geo::GeoGuid>& GetProbeSetSet() const { return m_ProbeSetSet; }
    const SortedHashMap<int32_t>& GetLights() const { return m_Lights; }
    const GuidList& GetPendingMaterialSystems() const { return m_PendingMaterialSystems; }
    const GuidList& GetPendingAlbedoSystems() const { return m_PendingAlbedoSystems; }
    const Enlighten::WorkerProperties& GetWorkerProperties() const { return m_WorkerProperties; }
    std::pair<uint64_t, uint64_t> GetEnvironmentHash() const { return m_EnvironmentHash; }
    static constexpr Geo::GeoGuid kEnvironmentGuid{0, 8};
    // The processor count the worker-count rule reads (the machine's when the manager was made).
    void SetProcessorCount(int32_t count) { m_ProcessorCount = count; }
    int32_t ComputeWorkerThreadCount() const;

private:
    void RecreateUpdateManager();
    void EnsureUpdateManager();
    void SyncSystems(const SortedHashSet& wanted, bool unload);
    void SyncProbeSets(const SortedHashSet& wanted, bool unload);
    void ResyncFromStore();
    void PushGISettings(bool forced);
    void RemoveSystemRecord(const Hash128& dataHash, const Geo::GeoGuid& guid);
    void ReleaseAtlasTextureRecord(AtlasTextureRecord& record);
    bool CopyRGBXIntoStaticTexture(AtlasTextureRecord& record, const Hash128& systemDataHash, int32_t atlasSize,
                                   int32_t offsetX, int32_t offsetY);
    void CollectProbeSetLookup();
    // One system's debug image of type 1, 2 or 7 at its own size (false when the size differs or data is
    // missing).
    bool FillGIDebugImage(const Geo::GeoGuid& guid, int32_t type, int32_t width, int32_t height,
                          std::vector<uint8_t>& image);

    GuidList m_PendingMaterialSystems;
    GuidList m_PendingAlbedoSystems;
    int32_t m_AlbedoUpdateCount = 0;
    int32_t m_OutputTextureUpdateCount = 0;
    RadiosityDataStore m_DataStore;
    int32_t m_WorkerThreadCount = 1;
    HLRTManager* m_UpdateManager = nullptr;
    Enlighten::WorkerProperties m_WorkerProperties;
    std::map<Geo::GeoGuid, Hash128> m_DataHashByGuid;
    std::map<Geo::GeoGuid, AtlasedSystem*> m_SystemsByGuid;
    std::map<Hash128, AtlasTextureRecord*> m_AtlasTextures;
    SortedHashMap<int32_t> m_Lights;
    std::map<Geo::GeoGuid, Enlighten::CpuProbeSet*> m_ProbeSetsByGuid;
    std::vector<SphericalHarmonicsL2> m_ProbeOutput;
    SortedHashMap<Geo::GeoGuid> m_SystemSet;
    SortedHashMap<Geo::GeoGuid> m_ProbeSetSet;
    std::pair<uint64_t, uint64_t> m_EnvironmentHash{0, 0};
    int32_t m_EnvironmentResolution = 8;
    float* m_EnvironmentBuffer = nullptr;
    uint32_t m_EnvironmentBufferSize = 0;
    uint64_t m_UpdateCount = 0;
    int32_t m_ProcessorCount = 1;
    std::unique_ptr<float[]> m_LightFalloffTable;
    // What the worker was last sent per system (see SendAlbedo).
    struct SentAlbedo
    {
        std::vector<float> albedo;
        std::vector<float> emission;
    };
    std::map<Geo::GeoGuid, SentAlbedo> m_SentAlbedo;
    // The light probes' probe-set lookup: (probe-set hash, first probe index).
    std::map<Hash128, int32_t> m_ProbeSetLookup;
    bool m_ProbeOutputLent = false;
};

// The manager the GI module made (null before the engine started and after it shut down).
EnlightenRuntimeManager* GetEnlightenRuntimeManager();
bool EnlightenRuntimeManagerExists();

// The module's start-up and shutdown, run from the engine's init and clean-up callbacks: the kit's
// allocator, the manager as the IEnlighten module, hook 36 and the lightmap settings' scene hooks.
void InitializeEnlightenModule();
void CleanupEnlightenModule();
// Registers the two with the engine's init callbacks (once).
void RegisterEnlightenModule();
} // namespace gi
