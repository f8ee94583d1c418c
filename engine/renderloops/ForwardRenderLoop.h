#pragma once
// The forward render loop: one list of visible objects of one camera drawn with shader passes chosen by
// light mode. The list becomes pass entries, the entries are sorted in one total order (a job on the
// worker queue), cut into chunks and drawn by the device's asynchronous execution through the draw
// batcher and the per-draw state caches. The opaque pass first draws the shadow maps of the camera's
// shadowed lights, which its lit passes then receive.
#include <cstdint>

#include "engine/core/utilities/DynamicArray.h"
#include "engine/renderloops/RenderLoopContext.h"

struct GlobalShaderState;

class CameraCullingData;
class RenderNodeQueue;
namespace Tintwork
{
class Pass;
}

enum ForwardPassKeyBits : uint32_t
{
    kPassKeyPassIndexMask = 0xFFu,
    kPassKeyLightModeShift = 8,
    kPassKeyLightModeMask = 0xFF00u,
    kPassKeyFirstPass = 1u << 24,
    kPassKeyMultiPass = 1u << 25,
    kPassKeyGrab = 1u << 26,
};

struct RenderPassEntry
{
    Tintwork::Pass* pass = nullptr;
    uint32_t objectIndex = 0;
    uint32_t passKey = 0;
};

// What the two orders compare: the loop's object copy and the camera's nodes.
struct ForwardSortData
{
    const RenderObjectEntry* objects = nullptr;
    const RenderNodeQueue* nodes = nullptr;
    bool distanceBuckets = false;
};

// True when a is drawn first. Both end at the object index (then the pass index), so they are total.
bool ForwardOpaqueLess(const ForwardSortData& data, const RenderPassEntry& a, const RenderPassEntry& b);
bool ForwardTransparentLess(const ForwardSortData& data, const RenderPassEntry& a, const RenderPassEntry& b);
void SortForwardPassEntries(const ForwardSortData& data, RenderPassEntry* entries, uint32_t count,
                            bool opaque);

// Chunk size max(128, N / w + 1) for N entries and w threads (w < 1 counts as 1); at least one chunk,
// also for N = 0.
uint32_t ComputeForwardChunkSize(uint32_t entryCount, int32_t threads);
uint32_t ComputeForwardChunkCount(uint32_t entryCount, int32_t threads);

// Whether a pass of `lightMode` is drawn for an object; `hasAdditionalLights` tells whether the object
// has per-pixel lights beyond the main one (never, while lights are not part of the loop).
bool IsForwardPassUsable(bool softVegetation, uint32_t passFlags, int32_t lightMode, bool lightmapped,
                         bool rgbm, bool vertexLit, bool hasAdditionalLights);

// Dynamic batching of a pass: only with the build setting on, not for leftovers, not in multi-threaded
// mode.
bool ForwardDynamicBatchingAllowed(bool buildSetting, bool leftover, bool multiThreaded);

// What one RenderForward call did, for statistics and tests.
struct ForwardPassStats
{
    uint32_t passEntries = 0;
    uint32_t chunks = 0;
    bool dynamicBatching = false;
};

// Draws `objects` of the context's camera. `opaque` chooses the opaque order and queue range; leftovers
// come from a deferred path (no dynamic batching); `clearCamera` clears the camera's target first.
ForwardPassStats RenderForward(RenderLoopContext& context, const dynamic_array<RenderObjectEntry>& objects,
                               CameraCullingData& cullingOutput, bool opaque, bool leftover, bool clearCamera,
                               uint32_t cameraSetupFlags);

struct ActiveLight;
struct ShadowedLightMap;

// The shadow of one light for a draw: the light's map, keywords and receiver values when the light has
// a map this render and the object receives shadows, else no shadow keywords. `maps` holds one entry
// per shadowed light (may be null).
void ApplyForwardLightShadow(GlobalShaderState& passState, const ActiveLight* light, bool receives,
                             const ShadowedLightMap* maps, int32_t mapCount, float farClip);
