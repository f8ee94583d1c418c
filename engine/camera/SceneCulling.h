#pragma once
// The parallel culling of the five renderer lists against a camera's parameters, and the per-node tests
// (layer mask, level of detail, planes, per-layer distance) that shadow-caster culling reuses.
#include "engine/camera/CullingTypes.h"

struct JobRange;
struct SceneNode;

constexpr int32_t kMinimumNodesPerCullJob = 256;
constexpr int32_t kMinimumEntriesPerPostCullJob = 500;

// Layer bit in the culling mask, a renderer, not pending removal, and a LOD mask of 0 or one that shares
// a bit with its group's current mask (a group or data set outside the results is culled).
bool IsNodeVisible(const SceneNode& node, const CullingParameters& parameters);
bool PassesLayerCullDistance(const AABB& bounds, const SceneNode& node, const CullingParameters& parameters);
bool IsNodeVisibleWithinDistance(const AABB& bounds, const SceneNode& node,
                                 const CullingParameters& parameters);
// Compacts indices[0, count) in place to the nodes whose bounds are inside all planes; answers the count.
int32_t CullNodeRangeByPlanes(const AABB* bounds, int32_t* indices, int32_t count,
                              const CullingParameters& parameters);

// Moves the indices each range kept (at its start, rangeCounts[r] of them) down behind those of the
// ranges before it; answers the total.
int32_t CompactRangeIndices(int32_t* indices, const JobRange* ranges, const int32_t* rangeCounts,
                            int32_t rangeCount);

// Schedules the culling of every non-empty list; the visible lists are filled when the fence is done.
void ScheduleSceneCullingJobs(JobFence& fence, CameraCullingData& data, const CullingParameters& parameters);
// Frees the job records of the scene culling (after its fence).
void FreeSceneCullingJobs(CameraCullingData& data);
