#pragma once
// What the deferred shading loop and the legacy light pre-pass share (private to the render loops): the
// loop record over the sorted opaque objects with a classification byte each, the ranges the device draws
// one pass kind of them in, the lights drawn into a light buffer, and the camera-target helpers.
#include <cstdint>
#include <limits>

#include "engine/camera/Light.h"
#include "engine/core/math/AABB.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3.h"
#include "engine/core/math/Vector4.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/renderloops/DeferredRenderLoop.h"
#include "engine/renderloops/RenderLoopRecord.h"
#include "engine/shaders/ShaderTags.h"

struct ActiveLight;
class Camera;
class CameraCullingData;
class Material;
class Mesh;
class ShadowMapCache;
class ShadowMapJobHeader;
class RenderTexture;
struct RenderNode;
struct RenderSurface;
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
    // The sort and classification jobs BeginDeferredLoop schedules (the classification after the sort):
    // until WaitForDeferredClassification returns nobody else touches the objects, the classification,
    // the receiver bounds, the forward list or the render nodes they read.
    JobFence m_ClassifyFence;
    dynamic_array<RenderObjectEntry>* m_Forward = nullptr;
    float m_ShadowDistance = 0.0f;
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
// The opening both loops share: the loop's built-in shader material (`builtinShader` of the graphics
// settings, at least two passes, kept across frames by instance ID in `materialID`) and the record over
// the caller's opaque objects with the layer stencil table; jobs sort the objects in the G-buffer order and
// classify them, appending those without a sub-shader for `renderPathSlot` to `forward` (neither the
// objects nor `forward` nor the camera's render nodes may be touched before WaitForDeferredClassification).
// Empty (nothing made) without the graphics settings, the pool, the device, the camera or the material.
struct DeferredLoopStart
{
    Material* material = nullptr;
    DeferredRenderLoopRecord* loop = nullptr;
    // The forward list's size before the loop's objects were added.
    size_t forwardBefore = 0;
};
DeferredLoopStart BeginDeferredLoop(RenderLoopContext& context, int32_t builtinShader, int32_t& materialID,
                                    int32_t renderPathSlot, const dynamic_array<RenderObjectEntry>& opaque,
                                    dynamic_array<RenderObjectEntry>& forward);
// Waits for the loop's sort and classification jobs (nothing when they are done).
void WaitForDeferredClassification(DeferredRenderLoopRecord& loop);
// Without a target of the loop (after the classification): every opaque object goes to the forward list instead (those classified
// forward already are not added twice). Answers how many there are.
uint32_t HandEverythingForward(const DeferredLoopStart& start, dynamic_array<RenderObjectEntry>& forward);

// The lights a loop draws, each with the shadow-map job started for it (null when it draws no shadows
// this frame), the main light apart; the receivers' box the jobs read lives here.
struct ShadowedLightEntry
{
    const ActiveLight* light = nullptr;
    ShadowMapJobHeader* job = nullptr;
};
struct ShadowedLightList
{
    dynamic_array<ShadowedLightEntry> entries{kMemTempJobAlloc};
    ShadowedLightEntry main;
    MinMaxAABB receivers;
};
// Starts the shadow-map jobs of the shadowed lights over the loop's receivers' box grown by 0.01 on every
// side (when the quality level has shadows and the box is not empty).
void BuildShadowedLightList(ShadowedLightList& list, CameraCullingData& cullingOutput,
                            const DeferredRenderLoopRecord& loop);
void ReleaseShadowedLightList(ShadowedLightList& list);

// How a light is drawn: as its screen rectangle (directional lights, lights crossing both clip planes,
// and lights whose mesh is missing), and whether its volume is marked in the stencil first (spot and
// point lights clear of both planes, not mixed) or drawn from inside (crossing the near plane only: far
// faces, depth test greater).
struct LightShapeKind
{
    bool asRectangle = true;
    bool marksVolume = false;
    bool insideVolume = false;
};
LightShapeKind ChooseLightShape(LightType type, bool intersectsNear, bool intersectsFar, bool mixed,
                                bool haveMesh);
// The stencil of the volume mark (bit 16 inverted where a face fails the depth test; compared not-equal
// against the light's layer bits when it has some) and of the light's pass (equal over `readMask`; with a
// marked volume also bit 16, which the pass clears).
GfxStencilState LightVolumeMarkStencil(uint32_t compareBits);
GfxStencilState LightPassStencil(uint32_t readMask, bool marksVolume);
// Finds the light shapes' meshes among the built-in resources (those found are kept).
void LoadLightShapeMeshes();

// One light of a light pass with what its draws read worked out before the pass draws any light: the
// shape it is drawn as (its mesh and the mesh's world matrix), its pass's values and keyword, and the
// stencil states of its volume mark and of its pass.
struct PreparedDeferredLight
{
    const ShadowedLightEntry* entry = nullptr;
    LightShapeKind shape;
    bool mixed = false;
    Mesh* mesh = nullptr;
    Matrix4x4f shapeMatrix;
    Matrix4x4f worldToLight;
    float position[4] = {};
    float direction[4] = {};
    float color[4] = {};
    int32_t keyword = -1;
    uint32_t reference = 128;
    uint32_t layerBits = 0;
    const DeviceStencilState* markStencil = nullptr;
    const DeviceStencilState* passStencil = nullptr;
};
// The lights of a list in the order the pass draws them (every light but the main one, then the main
// light; area lights and lights without their shared data left out), and the light-type keywords.
struct PreparedDeferredLights
{
    dynamic_array<PreparedDeferredLight> lights{kMemTempJobAlloc};
    int32_t typeKeywords[5] = {-1, -1, -1, -1, -1};
};
// Works out the list's lights for RenderDeferredLights, without a draw or a change of the device's state:
// a loop does it before its depth copy, so that it overlaps the device's drawing of the G-buffer.
void PrepareDeferredLights(PreparedDeferredLights& prepared, const ShadowedLightList& list,
                           const LightLayerStencilTable& layers);

// Every light of the list into `lightBuffer`, the main light last, kept by the stencil to the pixels of
// opaque objects on the layers the light includes and inside its volume; a shadowed light draws its
// shadow map first. The deferred material blends by "_SrcBlend" and "_DstBlend" with its pass 0; the
// legacy one (`legacy`) draws with pass 1 in HDR and 0 otherwise, and the light buffer is made for its
// first light (left null when no light draws). `fade` is the shadow fade of the camera. With `keep` the
// lights' maps go into that cache instead of back to the pool (for the forward pass's receivers). The
// lights come from `prepared` (PrepareDeferredLights of the same list and layers) when given.
void RenderDeferredLights(RenderLoopContext& context, Camera& camera, Material& material,
                          ShadowedLightList& list, RenderTexture*& lightBuffer, RenderTexture* cameraTarget,
                          bool hdr, const LightLayerStencilTable& layers, const Vector4f& fade, bool legacy,
                          ShadowMapCache* keep = nullptr, const PreparedDeferredLights* prepared = nullptr);
// The shadow fade of the camera's shadow distance (_LightShadowData at full strength), with the fade
// centre written to the device.
Vector4f PrepareShadowFade(CameraCullingData& cullingOutput, const Camera& camera);
RenderTexture* CameraTarget(const Camera& camera);
// A camera-sized temporary of the loops (point filtering, anti-aliasing 1) under its name, created; null
// (and given back) when the pool has none or it cannot be created.
RenderTexture* TakeLoopTarget(int32_t depthFormat, int32_t colorFormat, uint32_t flags, int32_t readWrite,
                              const char* name);
// Binds the camera's target (the back buffer when it has none) with the camera's viewport.
void ActivateCameraTarget(Camera& camera);
// The camera's depth-normals texture combined from the normals of the G-buffer or the pre-pass (slot 4).
RenderTexture* RenderCombinedDepthNormals(RenderLoopContext& context);

// The depth the deferred paths hand on: the target through which later passes add objects to the depth
// texture, and whether it is a copy of the depth buffer (then it is made active alone and is the texture
// the shaders read, else it is a colour target bound over the camera target's depth).
struct DeferredDepth
{
    RenderTexture* target = nullptr;
    bool copied = false;
};
// Whether a renderer samples a copy of the depth buffer after a deferred path: OpenGL ES at API levels 2
// and up, and Metal; OpenGL ES at level 1 renders a base-pass depth texture instead.
bool RendererCopiesDeferredDepth(int32_t renderer);
// On the renderers that take one, copies the active depth buffer into a camera-sized "Deferred Depth" of
// `depthFormat` (built-in slot 5), which becomes the depth's target and texture; others leave it as it is.
void CopyDeferredDepth(RenderLoopContext& context, int32_t depthFormat, DeferredDepth& depth);
// Adds the objects the deferred path left to the forward loop to the depth buffer `depth`, bound with
// `target`'s colour surface (alone when `depth` is null: a depth-only target): all of them with
// `wholeList`, else those that receive shadows and have a forward sub-shader (nothing drawn, nothing
// bound, when none is left). With the device's depth-bias flag the pass runs with a global depth bias of 1.
void RenderForwardObjectsDepth(RenderLoopContext& context, const dynamic_array<RenderObjectEntry>& objects,
                               RenderTexture& target, RenderSurface* depth, bool wholeList);
// Whether the forward objects' depth joins a deferred path's depth: with native depth textures, when the
// camera asks for a depth texture or the main light is a directional light with shadows. `wholeList` is
// the camera's ask.
bool WantsForwardObjectsDepth(const Camera& camera, const CameraCullingData& cullingOutput, bool& wholeList);
// Makes the depth's texture the shaders' "_CameraDepthTexture" and "_LastCameraDepthTexture": the copy, or
// the camera target's depth buffer where the device exposes it as a texture (else the camera's own depth
// texture stays).
void SetDeferredDepthTexture(const DeferredDepth& depth, const RenderTexture* cameraTarget);
} // namespace deferred_share
