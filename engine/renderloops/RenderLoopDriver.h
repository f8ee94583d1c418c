#pragma once
// The per-camera render-loop sequence: the context's two lists of RenderObjectEntry records built from
// the visible render nodes, the opaque objects by the camera's rendering path, the skybox, motion
// vectors, the opaque image effects and the transparent forward pass.
#include <cstdint>

#include "engine/core/utilities/DynamicArray.h"
#include "engine/renderloops/RenderLoopContext.h"

class Camera;
class CameraCullingData;
class RenderNodeQueue;
class Shader;
class ShadowMapCache;

// Render queues below this are opaque.
constexpr int32_t kFirstTransparentQueue = 2501;

void RenderLoopDriver(RenderLoop& holder, int32_t renderingPath, CameraCullingData& cullingOutput,
                      ShadowMapCache* shadowCache);
// World-to-camera matrix, camera position, render rectangle, orthographic-sort flag; clears the
// built-in render-texture table.
void SetupRenderLoopCamera(RenderLoopContext& context);
// Fills the context's opaque and transparent lists from its node queue, in queue order.
void BuildRenderObjectLists(RenderLoopContext& context, const ReplacementSettings& replacement);
void RenderLeftoverForward(int32_t renderingPath, RenderLoopContext& context,
                           CameraCullingData& cullingOutput,
                           const dynamic_array<RenderObjectEntry>& leftovers);
void RenderOpaqueImageEffects(RenderLoop& holder, int32_t targetTextureID, bool opaque);
