#pragma once
// The motion-vector pass of one camera: the screen-space motion of every pixel into a temporary texture
// published as "_CameraMotionVectorsTexture". The camera's own motion covers the whole screen first (one
// rectangle at the near plane), then the opaque objects that moved, or that have a motion-vector pass of
// their own, are drawn over it with their previous and current matrices.
#include <cstdint>

#include "engine/renderloops/RenderLoopContext.h"

class RenderTexture;

// True when a is drawn before b: sorting key, queue, coarse distance, mesh key (descending), distance
// (descending), sort index (descending), then the objects' indices.
bool MotionVectorLess(const RenderNodeQueue& nodes, const RenderObjectEntry& a, uint32_t indexA,
                      const RenderObjectEntry& b, uint32_t indexB);

// Renders the camera's motion vectors when its depth texture mode asks for them (depth and motion bits)
// and the graphics settings name a motion-vector shader of at least three passes; answers the motion
// texture (kept by the camera's render-loop holder until the render ends), or null.
RenderTexture* RenderMotionVectors(RenderLoopContext& context);

// How many objects the last call drew in its object pass (tests).
uint32_t GetLastMotionVectorObjectCount();
