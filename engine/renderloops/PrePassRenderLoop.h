#pragma once
// The legacy light pre-pass of one camera (rendering path 2): the opaque objects' "PREPASSBASE" passes
// write their normals and specular power into "Deferred NormalsSpec", every light is then accumulated
// into the "Light Buffer" from those normals and the camera's depth, and the objects' "PREPASSFINAL"
// passes turn that buffer into their final colour. Objects without a pre-pass sub-shader are handed back
// for the forward loop.
#include <cstdint>

#include "engine/core/utilities/DynamicArray.h"
#include "engine/renderloops/RenderLoopContext.h"

class CameraCullingData;
class RenderTexture;

// What RunLightPrepassRenderLoop leaves for the passes after it.
struct PrepassLoopOutputs
{
    // Whether the loop ran (false without a usable pre-pass lighting material or target: the caller
    // draws the opaque objects forward instead).
    bool ran = false;
    RenderTexture* depthTarget = nullptr;
    RenderTexture* depthNormals = nullptr;
    bool depthCopied = false;
    // The light buffer the final passes read: the real one, or the 16 by 16 fake one when no light drew.
    RenderTexture* lightBuffer = nullptr;
    bool fakeLightBuffer = false;
    uint32_t prepassObjects = 0;
    uint32_t forwardObjects = 0;
};

// Draws the camera's opaque objects through the pre-pass. `forward` receives the objects the forward
// loop must draw (those without a pre-pass sub-shader). On return the camera's target is active and the
// device's view matrix is the camera's.
PrepassLoopOutputs RunLightPrepassRenderLoop(RenderLoopContext& context,
                                             const dynamic_array<RenderObjectEntry>& opaque,
                                             dynamic_array<RenderObjectEntry>& forward,
                                             CameraCullingData& cullingOutput);
