#pragma once
// The deferred shading loop of one camera (rendering path 3): the opaque objects' surface attributes go
// into four G-buffer targets (the fourth is the light buffer, which the G-buffer draws start with the
// objects' ambient and emission), with a stencil value per pixel that says what covers it; the light
// buffer then becomes the camera's image through the deferred shading material's second pass. Objects
// without a deferred pass are handed back for the forward loop.
#include <cstdint>

#include "engine/core/utilities/DynamicArray.h"
#include "engine/renderloops/RenderLoopContext.h"

class CameraCullingData;
class RenderNodeQueue;
class RenderTexture;

// Classification bits of one object.
enum DeferredObjectBits : uint8_t
{
    kDeferredInsideShadowDistance = 1,
    kDeferredHandedToForward = 2,
};

// G-buffer stencil bits: covered by an opaque deferred object, neither lightmapped nor probe-lit, beyond
// the shadow distance; bit 4 is kept for light and probe volumes (never written), bits 0 to 3 are the
// light-layer bits.
enum DeferredStencilBits : uint32_t
{
    kDeferredStencilNonBackground = 128,
    kDeferredStencilNotLightmapped = 64,
    kDeferredStencilBeyondShadows = 32,
    kDeferredStencilReserved = 16,
    kDeferredStencilWriteMask = 239,
};

// The deferred sub-shader of an entry: its own index, or the shader's deferred one when it holds -1;
// -1 when the shader has no sub-shader with a deferred pass.
int32_t DeferredSubShaderIndex(const RenderObjectEntry& entry);

// True when a is drawn before b in the opaque G-buffer order: sorting key, queue, (coarse distance
// buckets), lightmap indices, static batch descending, material, mesh key descending, distance
// descending, then the objects' indices, so the order is total and every worker count gives one image.
bool DeferredOpaqueLess(const RenderNodeQueue& nodes, bool distanceBuckets, const RenderObjectEntry& a,
                        uint32_t indexA, const RenderObjectEntry& b, uint32_t indexB);
// Sorts `objects` in place in that order (the indices are their places before the sort).
void SortDeferredObjects(dynamic_array<RenderObjectEntry>& objects, const RenderNodeQueue& nodes,
                         bool distanceBuckets);

// Up to four layers that some light excludes get a stencil bit each, so that a light can skip their
// pixels: scanning layers 0 to 31, the first excluded layer gets bit 3, the next bit 2, then 1 and 0;
// further excluded layers get none (every light lights them).
struct LightLayerStencilTable
{
    uint32_t excludedLayers = 0;
    int32_t bitOfLayer[32];
    int32_t excludedCount = 0;
};
// The complement of the AND of the culling masks of the registered lights (lights with mask 0 skipped;
// no lights: 0).
uint32_t GetLayersExcludedByLights();
void AssignLightLayerStencilBits(LightLayerStencilTable& table, uint32_t excludedLayers);
// The stencil bits of the layers a light's culling mask leaves out (0 for a mask of all layers).
uint32_t GetLightLayerStencilBits(uint32_t cullingMask, const LightLayerStencilTable& table);

// The stencil reference of one G-buffer draw (before the device's global stencil bits are added).
uint32_t GBufferStencilReference(bool notLightmapped, bool insideShadowDistance, uint32_t layerBits);

class Camera;
class GfxDevice;
// One quad over a rectangle in viewport units (x, y, width, height) for the unit orthographic projection;
// each corner carries, in its normal, the camera-space point of that viewport corner at `distance`.
void DrawViewportRectangle(GfxDevice& device, Camera& camera, const float rect[4], float distance);

// What RunDeferredRenderLoop leaves for the passes after it.
struct DeferredLoopOutputs
{
    // Whether the loop ran (false without a usable deferred shading material: the caller draws the
    // opaque objects forward instead).
    bool ran = false;
    // The G-buffer's first target, through which later passes may add objects to the depth texture.
    RenderTexture* depthTarget = nullptr;
    RenderTexture* depthNormals = nullptr;
    bool depthCopied = false;
    // How many objects the G-buffer drew and how many went to the forward list.
    uint32_t deferredObjects = 0;
    uint32_t forwardObjects = 0;
};

// Draws the camera's opaque objects deferred. `forward` receives the objects the forward loop must draw
// (those without a deferred pass). On return the camera's target is active and the device's view matrix
// is the camera's.
DeferredLoopOutputs RunDeferredRenderLoop(RenderLoopContext& context,
                                          const dynamic_array<RenderObjectEntry>& opaque,
                                          dynamic_array<RenderObjectEntry>& forward,
                                          CameraCullingData& cullingOutput);
