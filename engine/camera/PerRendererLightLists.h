#pragma once
// Per-renderer light lists: for every render node that may be drawn with forward lighting, the active
// lights touching it with their importance, most important first. Built by parallel jobs when a
// camera's shared renderer scene is made; the forward loop reads them after the scene's light-list
// fence.
#include <cstdint>

#include "engine/camera/ActiveLights.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/core/utilities/DynamicArray.h"

class LightmapSettings;
class RenderNodeQueue;
struct RenderNode;

struct LightListEntry
{
    int32_t lightIndex; // into the camera's ActiveLights
    float importance;
};

// The top bit of a node's offset: its list holds off-screen lights.
constexpr uint32_t kLightListOffscreenBit = 0x80000000u;

struct PerRendererLightLists
{
    dynamic_array<LightListEntry> m_LightEntries{kMemTempJobAlloc};
    // node count + 1 entries: node i's list starts at the low 31 bits of entry i; the last is the total.
    dynamic_array<uint32_t> m_LightOffsets = dynamic_array<uint32_t>(kMemTempJobAlloc);
    JobFence fence;
};

struct LightListFlags
{
    bool hasLightProbeTetrahedra = false;
    bool hasLightProbes = false;
};

// The flags as the active lightmap settings give them (none without settings): a dynamic object lit
// by light probes takes Mixed lights from the probes, not from its list.
LightListFlags GetLightListFlags(const LightmapSettings* settings);

// Returns at once (with empty lists) when there are no nodes or no lights; otherwise the results are
// ready once output.fence is done.
void StartPerRendererLightLists(int32_t renderingPath, const RenderNode* nodes, int32_t nodeCount,
                                const ActiveLights& lights, const LightListFlags& flags,
                                PerRendererLightLists& output);

// The importance of one light for a node whose bounds centre is at centre.
float GetLightImportance(const ActiveLight& light, const Vector3f& centre);
