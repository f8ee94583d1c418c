#pragma once
// The realtime global-illumination runtime as the rest of the engine reaches it (GetEnlightenModule):
// material and emission changes of renderers, and the scene loads and unloads that change which
// precomputed GI data is in use. Declared below the engine's modules; engine/gi implements it.
#include <cstdint>
#include <string>

class BaseRenderer;
class Camera;

class IEnlighten
{
public:
    virtual ~IEnlighten() = default;
    // True when the renderer's system was updated with the emissive colour (four floats).
    virtual bool UpdateRendererEmission(BaseRenderer& renderer, const float (&colour)[4]) = 0;
    // True when the renderer belongs to a realtime-GI system (its albedo is recomputed next frame).
    virtual bool QueueRendererMaterialUpdate(int32_t rendererInstanceID) = 0;
    virtual void OnSceneLoaded(int32_t sceneHandle) = 0;
    // Loads what the scenes' GI mapping names from the folder (empty: loads nothing) and brings the kit
    // in step with it.
    virtual void SyncSceneData(const std::string& folder) = 0;
    virtual void QueueAllMaterialUpdates() = 0;
    // The step after a camera that renders has drawn its scene.
    virtual void PostRenderCamera(Camera& camera) = 0;
};
