#pragma once
// LightmapSettings: the per-scene manager (context slot 25) of the baked lightmaps, the light-probe asset,
// the global-illumination settings and the realtime-lighting scene mapping. With scenes loaded additively
// the active manager holds every loaded scene's lightmap slots one scene after the other; unloading a scene
// takes its slots out and moves the later renderers' indices down. Render loops read a reference-counted
// snapshot of the texture IDs (SharedLightmapSettingsData) that the manager copies before changing whenever
// a render job still holds it.
#include <cstdint>
#include <vector>

#include "engine/camera/EnlightenSceneMapping.h"
#include "engine/camera/SharedLightmapSettingsData.h"
#include "engine/core/math/Vector4.h"
#include "engine/gfx/PluginInterfaces.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/PPtr.h"

class AwakeFromLoadQueue;
class BaseRenderer;
class LightProbes;
class Scene;

// One lightmap slot: the lightmap and its indirect companion (Texture2D references).
struct LightmapData
{
    PPtr<Object> m_Lightmap;
    PPtr<Object> m_IndirectLightmap;
};

// The slots (or realtime systems) one loaded scene brought.
struct LightmapSceneRange
{
    int32_t scene = 0;
    int32_t firstIndex = 0;
    int32_t count = 0;
};

// How renderer indices must move after a scene's slots were taken out: those from `start` on move down by
// `count`; `moves` false means nothing moves.
struct LightmapIndexShift
{
    bool moves = false;
    int32_t start = 0;
    int32_t count = 0;
};

// The realtime global-illumination runtime's part in scene loading; null until a runtime installs it.
struct LightmapRealtimeGIHooks
{
    // Loads the scene's realtime data after its objects were integrated.
    void (*loadSceneData)(int32_t sceneHandle) = nullptr;
    // Reloads the runtime's data from the folder named (empty after an unload).
    void (*reloadData)(const char* folder) = nullptr;
};
void SetLightmapRealtimeGIHooks(const LightmapRealtimeGIHooks& hooks);

// The renderer part of an object, or null for objects that are no renderers. The renderer classes sit above
// this module and install the lookup when they are registered.
using LightmapRendererLookup = BaseRenderer* (*)(Object& object);
void SetLightmapRendererLookup(LightmapRendererLookup lookup);
// The installed lookup's answer (null without one).
BaseRenderer* LookUpLightmapRenderer(Object& object);

class LightmapSettings : public LevelGameManager
{
    TORVO_DECLARE_CLASS(LightmapSettings, LevelGameManager, 157)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    // The most slots all loaded scenes may bring together.
    static constexpr int32_t kMaxLightmaps = 65533;

    LightmapSettings(MemoryLabel label, CreationRegistration mode);
    ~LightmapSettings() override;

    void Reset() override;
    void CheckConsistency() override {}
    void AfterLoad(int32_t awakeMode) override;

    // A new reference to the snapshot; the holder releases it when its frame is done.
    SharedLightmapSettingsData* AcquireSharedData();
    // The snapshot itself, without a reference (main thread).
    const SharedLightmapSettingsData& GetSharedData() const { return *m_SharedData; }

    LightProbes* GetLightProbes() const;
    int32_t GetLightProbesID() const { return m_LightProbes.GetInstanceID(); }
    void SetLightProbesID(int32_t instanceID) { m_LightProbes.SetInstanceID(instanceID); }
    // The asset resolves and holds probes (tetrahedra).
    bool HasLightProbes() const;
    bool HasLightProbeTetrahedra() const;

    EnlightenSceneMapping& GetEnlightenSceneMapping() { return m_EnlightenSceneMapping; }
    const GISettings& GetGISettings() const { return m_GISettings; }
    GISettings& GetGISettings() { return m_GISettings; }
    int32_t GetRuntimeCPUUsage() const { return m_RuntimeCPUUsage; }
    // The realtime GI's share of the processors in percent (its solver threads follow at the next frame).
    void SetRuntimeCPUUsage(int32_t percent) { m_RuntimeCPUUsage = percent; }
    int32_t GetLightmapsMode() const { return m_SharedData->GetLightmapsMode(); }
    void SetLightmapsMode(int32_t mode);

    const std::vector<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    // Replaces the slots (the scene's own, as a bundle sets them) and rebuilds the texture IDs.
    void SetLightmaps(const std::vector<LightmapData>& lightmaps);
    const std::vector<LightmapSceneRange>& GetSceneLightmapRanges() const { return m_SceneLightmapRanges; }

    // Replaces the realtime lightmap triples (empty for a count of 0).
    void SetRealtimeLightmapTextures(const SharedLightmapSettingsData::RealtimeLightmapTextures* textures,
                                     int32_t count);
    // The HDR decode vector of slot 0's lightmap, else that of a plain texture.
    Vector4f GetLightmapDecodeValues() const;
    static Vector4f GetRealtimeLightmapDecodeValues();
    void RebuildLightmapTextures();

    // Appends a scene's slots after the existing ones; refused with an error past kMaxLightmaps.
    bool AppendLightmaps(int32_t sceneHandle, const std::vector<LightmapData>& lightmaps);
    LightmapIndexShift RemoveSceneLightmaps(int32_t sceneHandle);
    // The additive load's merge of the loaded scene's manager into this (the active) one.
    void MergeAdditiveScene(int32_t sceneHandle, AwakeFromLoadQueue& loadedObjects);

    // Scene events, registered on the global callbacks by the class.
    static void OnSceneLoaded(Scene* scene, AwakeFromLoadQueue& loadedObjects, int32_t loadMode);
    static void OnSceneUnloaded(Scene* scene);
    static void OnActiveSceneChanged(Scene* previousScene, Scene* newScene);

    // Copies the snapshot when anybody else holds it, so that a change never reaches a render job.
    void MakeSharedDataUnique();

private:
    // The new scene's manager takes over the merged state of the previous one.
    void TakeOverFrom(LightmapSettings& previous);

    EnlightenSceneMapping m_EnlightenSceneMapping;
    PPtr<Object> m_LightProbes;
    std::vector<LightmapData> m_Lightmaps;
    std::vector<LightmapSceneRange> m_SceneLightmapRanges;
    GISettings m_GISettings;
    int32_t m_RuntimeCPUUsage = 25;
    SharedLightmapSettingsData* m_SharedData = nullptr;
};

// The manager of context slot 25 (GetLightmapSettings requires it to exist), or null.
LightmapSettings& GetLightmapSettings();
LightmapSettings* GetLightmapSettingsPtr();

// The device texture ID of a texture (by instance ID), or that of the built-in black texture for none.
uint32_t GetTextureIDOrBlack(int32_t textureInstanceID);

void RegisterLightmapSettingsClassCallbacks();
