#pragma once
// What the deferred shading loop and the legacy light pre-pass share (private to the render loops): the
// loop record over the sorted opaque objects with a classification byte each, the ranges the device draws
// one pass kind of them in, the lights drawn into a light buffer, and the camera-target helpers.
#include <cstdint>
#include <limits>

#include "engine/core/math/Vector3.h"
#include "engine/renderloops/DeferredRenderLoop.h"
#include "engine/renderloops/RenderLoopRecord.h"
#include "engine/shaders/ShaderTags.h"

class ActiveLights;
class Camera;
class Material;
class RenderTexture;
struct RenderNode;
struct DeviceStencilState;

namespace deferred_share
{
// The loop record the device's draws read: the sorted objects, one classification byte each.
class DeferredRenderLoopRecord : public RenderLoopRecord
{
public:
    using RenderLoopRecord::RenderLoopRecord;

    dynamic_array<uint8_t> m_Classification{kMemTempJobAlloc};
    Vector3f m_ReceiverMin{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::infinity()};
    Vector3f m_ReceiverMax{-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity()};
    bool m_ForwardReceivers = false;
    bool m_DynamicBatching = false;
    LightLayerStencilTable m_LayerTable;
    // The render-path slot of the sub-shader the loop draws (4 deferred, 3 the legacy pre-pass) and the
    // light mode of the passes it applies.
    int32_t m_RenderPathSlot = 4;
    int32_t m_LightMode = Tintwork::kLightModeDeferred;
};

// One range of objects the device draws into the G-buffer, with its own copy of the pass state.
class DeferredRenderLoopScratch : public RenderLoopChunk<DeferredRenderLoopRecord>
{
public:
    using RenderLoopChunk::RenderLoopChunk;

    const DeviceStencilState* m_Stencil = nullptr;
};

// The sub-shader of an entry for a render-path slot: its own index, else the shader's for that slot.
int32_t LoopSubShaderIndex(const RenderObjectEntry& entry, int32_t renderPathSlot);
bool HasLightmap(const RenderNode& node);
// The classification bytes, the receiver bounds and the forward list, over the sorted objects.
void ClassifyDeferredObjects(DeferredRenderLoopRecord& loop, dynamic_array<RenderObjectEntry>& forward,
                             float shadowDistance, bool mainLightMixed);
// Draws the chunk's objects' passes of the record's light mode (a DeferredRenderLoopScratch).
void DrawGBufferRange(GfxDeviceAsyncCommand::Arg* arg, void*);
// Every light of the camera into `lightBuffer`, the main light last, kept by the stencil to the pixels of
// opaque objects on the layers the light includes. The deferred material blends by "_SrcBlend" and
// "_DstBlend" with its pass 0; the legacy one (`legacy`) draws with pass 1 in HDR and 0 otherwise, and the
// light buffer is made for its first light (left null when no light draws).
void RenderDeferredLights(RenderLoopContext& context, Camera& camera, Material& material,
                          const ActiveLights& lights, RenderTexture*& lightBuffer, RenderTexture* cameraTarget,
                          bool hdr, const LightLayerStencilTable& layers, bool legacy);
RenderTexture* CameraTarget(const Camera& camera);
// Binds the camera's target (the back buffer when it has none) with the camera's viewport.
void ActivateCameraTarget(Camera& camera);
// The camera's depth-normals texture combined from the normals of the G-buffer or the pre-pass (slot 4).
RenderTexture* RenderCombinedDepthNormals(RenderLoopContext& context);
} // namespace deferred_share
